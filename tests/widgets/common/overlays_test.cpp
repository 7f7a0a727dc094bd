// Bottom sheets, dialogs and the upload progress dialog: their answers, Escape as none, and
// modality.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "support/run_task.h"
#include "widget_test_support.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/video_upload_progress_dialog.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"
#include "widgets/settings/settings_cards.h"

using testing_support::runTask;

namespace {

// Each test gets a new window with one text field, which plays the page that an overlay must
// block. As window is a member, an overlay left open in one test can't turn up as topmost in the
// next.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 500);
    auto* column = new QVBoxLayout(&window);
    page = new QLineEdit(&window);
    page->setAccessibleName(QStringLiteral("page field"));
    column->addWidget(page);
    window.show();
    // The queued show and layout events are handled first, so a test opens its overlay on a window
    // that has its final geometry.
    QApplication::processEvents();
  }
  // Looks only inside the given overlay and only at visible buttons, so the page can't supply a
  // match. The text must be equal to the last letter; null means no such button is showing.
  QPushButton* button(ModalOverlay* overlay, const QString& text) {
    for (auto* b : overlay->findChildren<QPushButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }
  // The key goes where a user's key press would land: to the focused widget, or to the top overlay
  // when nothing has the focus. One of the two must exist, since the key needs a target.
  void escape() {
    QWidget* target =
        QApplication::focusWidget() ? QApplication::focusWidget() : ModalOverlay::topmost(&window);
    QTest::keyClick(target, Qt::Key_Escape);
  }
  QWidget window;
  QLineEdit* page = nullptr;
};

TEST_F(OverlayTest, EscapeAnswersNoneForEveryOverlay) {
  // The overlay is open as soon as the call returns, with its answer still to come in the task.
  // That is why Escape can be sent before runTask waits for the result.
  auto sheet = showModalBottomSheet(&window, new QLabel(QStringLiteral("x")));
  escape();
  EXPECT_EQ(runTask(std::move(sheet)), std::nullopt);

  auto confirm = showConfirmDialog(&window, {QStringLiteral("Smazat?")});
  escape();
  EXPECT_EQ(runTask(std::move(confirm)), std::nullopt);

  TextInputDialogOptions options;
  // The field holds a text that could be confirmed, so none shows that Escape drops the text and
  // doesn't hand it back.
  options.initialText = QStringLiteral("typed");
  auto input = showTextInputDialog(&window, options);
  escape();
  EXPECT_EQ(runTask(std::move(input)), std::nullopt);
  // The three overlays were opened one after another; no topmost one now means that none of them
  // stayed behind.
  EXPECT_EQ(ModalOverlay::topmost(&window), nullptr);
}

TEST_F(OverlayTest, EscapeSentToThePageBeneathStillDismissesAndTypingIsBlocked) {
  auto sheet = showModalBottomSheet(&window, new QLabel(QStringLiteral("x")));
  // The keys are sent to the field itself, whatever has the focus. The empty text therefore shows
  // that the overlay stops them on their way, and doesn't merely hold the focus.
  QTest::keyClicks(page, QStringLiteral("abc"));
  EXPECT_EQ(page->text(), QString());
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(runTask(std::move(sheet)), std::nullopt);
}

TEST_F(OverlayTest, ButtonsAndContentAnswer) {
  auto yes = showConfirmDialog(&window, {QStringLiteral("Smazat?"), {}, QStringLiteral("Smazat")});
  button(ModalOverlay::topmost(&window), QStringLiteral("Smazat"))->click();
  EXPECT_EQ(runTask(std::move(yes)), std::optional<bool>(true));

  auto no = showConfirmDialog(&window, {QStringLiteral("Smazat?")});
  // No label was passed for this button, so it is found by its default Czech text.
  button(ModalOverlay::topmost(&window), QStringLiteral("Zrušit"))->click();
  // Pressing the refusing button is an answer, false, while Escape gives none; a caller can tell
  // the two apart.
  EXPECT_EQ(runTask(std::move(no)), std::optional<bool>(false));

  TextInputDialogOptions options;
  // Two spaces are not an empty string, so the disabled button below shows that blanks alone don't
  // count as text.
  options.initialText = QStringLiteral("  ");
  auto input = showTextInputDialog(&window, options);
  auto* field = ModalOverlay::topmost(&window)->findChild<QLineEdit*>();
  QPushButton* ok = button(ModalOverlay::topmost(&window), QStringLiteral("OK"));
  EXPECT_FALSE(ok->isEnabled()) << "a blank text cannot be confirmed";
  // Return in the field must keep the same rule as the button: with a blank text the dialog stays
  // open, and after "Výlet" is set the same key confirms it.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_NE(ModalOverlay::topmost(&window), nullptr);
  field->setText(QStringLiteral("Výlet"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(runTask(std::move(input)), std::optional<QString>(QStringLiteral("Výlet")));

  auto* content = new QWidget();
  auto* pick = new QPushButton(QStringLiteral("pick"), content);
  // The content closes its sheet by passing a widget of its own, so it needs no pointer to the
  // sheet. The 7 comes out of the sheet's task as the answer.
  QObject::connect(pick, &QPushButton::clicked, pick, [pick] { BottomSheet::close(pick, 7); });
  auto sheet = showModalBottomSheet(&window, content);
  pick->click();
  const auto answer = runTask(std::move(sheet));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->toInt(), 7);
}

// Return or Space on whatever has the focus when a dialog opens never takes the step that loses
// data: the focus starts on the harmless answer.
TEST_F(OverlayTest, ADestructiveAnswerIsNeverWhereTheFocusStarts) {
  // One dialog under test. open shows a fresh dialog at each call and turns its answer into a
  // bool, where true stands for the step that loses data; harmless is the text of the button that
  // must have the focus.
  struct Case {
    const char* name;
    std::function<QCoro::Task<std::optional<bool>>()> open;
    QString harmless;
  };
  // Some of these lambdas are coroutines, whose captures live in the lambda object and not in the
  // coroutine's frame. The array keeps the lambdas alive until each task has been run to its end.
  const Case cases[] = {
      {"destructive confirmation",
       [&] {
         ConfirmDialogOptions options{
             QStringLiteral("Smazat táborníka?"), {}, QStringLiteral("Smazat")};
         options.destructive = true;
         return showConfirmDialog(&window, options);
       },
       QStringLiteral("Zrušit")},
      {"sign-out with unsent changes",
       [&] { return showDashboardLogoutConfirmationDialog(&window, 3); }, QStringLiteral("Zrušit")},
      {"a user switch that would delete the previous user's changes",
       [&]() -> QCoro::Task<std::optional<bool>> {
         QCoro::Task<std::optional<DashboardUserSwitchAction>> asking =
             showDashboardUserSwitchPendingChangesDialog(&window, 2, QStringLiteral("Petra"),
                                                         QStringLiteral("Karel"));
         const std::optional<DashboardUserSwitchAction> action = co_await std::move(asking);
         if (!action) co_return std::nullopt;
         // This dialog answers with an action, not a bool. Only clear counts as losing data;
         // another action becomes false, and a dismissal has already been passed on as none.
         co_return *action == DashboardUserSwitchAction::clear;
       },
       QStringLiteral("Odhlásit se")},
      {"a server change with queued changes",
       [&]() -> QCoro::Task<std::optional<bool>> {
         // A plain bool has no room for none, so a dismissal can't be told from a refusal here.
         // The check at the end accepts either.
         QCoro::Task<bool> asking =
             askSettingsServerChange(QPointer<QWidget>(&window), AccountItemCounts{.changes = 2});
         const bool leaving = co_await std::move(asking);
         co_return leaving;
       },
       QStringLiteral("Zrušit")},
      {"a dialog whose last button is a danger one",
       [&]() -> QCoro::Task<std::optional<bool>> {
         // Built by hand, with no destructive option: the "danger" kind of the second button is
         // all that marks it. It comes last, so the focus must not simply go to the last button.
         auto* dialog = new DialogOverlay(&window);
         QPointer<DialogOverlay> guard(dialog);
         dialog->addButton(QStringLiteral("Ponechat"), QStringLiteral("text"),
                           [guard] { guard->finish(false); });
         dialog->addButton(QStringLiteral("Smazat"), QStringLiteral("danger"),
                           [guard] { guard->finish(true); });
         dialog->open();
         const auto answer = co_await dialog->result();
         if (!answer) co_return std::nullopt;
         co_return answer->toBool();
       },
       QStringLiteral("Ponechat")},
  };
  for (const Case& c : cases) {
    // Qt may treat the two keys differently on a button, so each dialog is opened once for each
    // key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
      SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Space ? " space" : " return"));
      auto answer = c.open();
      // Opening may move the focus through queued events, so these are handled before the focus is
      // read.
      QApplication::processEvents();
      auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(focused->text(), c.harmless);
      QTest::keyClick(focused, key);
      // If the key left the dialog open, Escape ends it; otherwise runTask would wait for an
      // answer that nobody gives.
      if (ModalOverlay::topmost(&window)) escape();
      // Both false and none keep the data, so the check only rules out true.
      EXPECT_NE(runTask(std::move(answer)), std::optional<bool>(true));
    }
  }
}

TEST_F(OverlayTest, ClosingTheWindowAnswersNone) {
  // The fixture's window is a member and can't be deleted by a test, so this one gets a window of
  // its own.
  auto* other = new QWidget();
  other->resize(300, 300);
  other->show();
  auto confirm = showConfirmDialog(other, {QStringLiteral("?")});
  // The dialog is still unanswered here. Its task must end with none when the window goes, or a
  // caller would wait for ever.
  delete other;
  EXPECT_EQ(runTask(std::move(confirm)), std::nullopt);
}

TEST_F(OverlayTest, SheetHeightStaysWithinItsFractionsAndADeepDragDismisses) {
  // The fractions are the initial, the smallest and the largest one. 0.95 is cut to 0.8, and the
  // 0.1 set below is raised to 0.6.
  auto task = showModalBottomSheet(&window, new QLabel(QStringLiteral("x")), {0.95, 0.6, 0.8});
  auto* sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
  ASSERT_NE(sheet, nullptr);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.8) << "the initial fraction is held within the maximum";
  sheet->setFraction(0.1);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.6);
  // The panel slides to its new height.
  widget_test::waitFor([&] { return sheet->panelGeometry().height() == 300; });
  // 0.6 of the window's 500 pixels is 300. The result of the wait isn't used, so this check is
  // what reports a height that was never reached.
  EXPECT_EQ(sheet->panelGeometry().height(), 300);

  // Clicking the scrim dismisses; here a drag of the handle far below the minimum does.
  QWidget* handle = sheet->focusWidget();
  ASSERT_NE(handle, nullptr);
  widget_test::sendMouse(handle, QEvent::MouseButtonPress, QPointF(10, 10));
  // The handle is pulled down by 250 pixels, which would leave 50 of the panel's 300.
  widget_test::sendMouse(handle, QEvent::MouseMove, QPointF(10, 260));
  widget_test::sendMouse(handle, QEvent::MouseButtonRelease, QPointF(10, 260), Qt::LeftButton,
                         Qt::NoButton);
  EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

// A sheet of a few entries is as tall as they are: two rows are not stretched over half the window.
// A long one stops at the maximum fraction; a short drag lets a fitted sheet spring back.
TEST_F(OverlayTest, ASheetWithoutFractionsFitsItsEntries) {
  // The height sets the limit for the long sheet: nine tenths of 800 is 720.
  window.resize(600, 800);
  QApplication::processEvents();
  for (const int entries : {2, 40}) {
    SCOPED_TRACE(entries);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    QList<QPushButton*> rows;
    for (int i = 0; i < entries; ++i) {
      rows << new QPushButton(QStringLiteral("Položka %1").arg(i), content);
      column->addWidget(rows.last());
    }
    auto task = showModalBottomSheet(&window, content);
    auto* sheet = qobject_cast<BottomSheet*>(ModalOverlay::topmost(&window));
    ASSERT_NE(sheet, nullptr);
    // The panel slides in from below and has arrived when it touches the last pixel row.
    // QRect::bottom() is top plus height minus 1, hence 799 for a window of 800.
    widget_test::waitFor([&] { return sheet->panelGeometry().bottom() == window.height() - 1; });
    const int height = sheet->panelGeometry().height();
    if (entries == 2) {
      EXPECT_LT(height, 200);
      for (QPushButton* row : rows) EXPECT_EQ(row->height(), row->sizeHint().height());
      QWidget* handle = nullptr;
      // The rows are buttons and can take the focus themselves, so the handle is found by its
      // accessible name and not through focusWidget.
      for (QWidget* w : sheet->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("Změnit výšku panelu")) handle = w;
      ASSERT_NE(handle, nullptr);
      widget_test::sendMouse(handle, QEvent::MouseButtonPress, QPointF(10, 10));
      widget_test::sendMouse(handle, QEvent::MouseMove, QPointF(10, 30));
      widget_test::sendMouse(handle, QEvent::MouseButtonRelease, QPointF(10, 30), Qt::LeftButton,
                             Qt::NoButton);
      EXPECT_EQ(sheet->panelGeometry().height(), height) << "a short drag springs back";
    } else {
      EXPECT_EQ(height, 720) << "at most nine tenths of the window";
    }
    // The sheet must be gone before the next round, where topmost has to find the new one.
    escape();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
  }
}

TEST_F(OverlayTest, UploadProgressFollowsItsValueIgnoresEscapeAndHidesOnlyItself) {
  // The dialog is given a pointer and follows later changes, so the value has to live as long as
  // the dialog shows it.
  UploadProgressValue progress;
  auto* dialog = showAttachmentVideoUploadProgress(&window, &progress);
  QPointer<VideoUploadProgressDialog> guard(dialog);
  EXPECT_EQ(dialog->title(), QStringLiteral("Nahrávání videa"));
  EXPECT_EQ(dialog->percentText(), QStringLiteral("0 %"));
  progress.setValue(0.425);
  // 0.425 is 42.5 percent, which the text rounds up to 43. The bar counts in thousandths and keeps
  // the exact 425.
  EXPECT_EQ(dialog->percentText(), QStringLiteral("43 %"));
  EXPECT_EQ(dialog->barValue(), 425);
  escape();
  // The point lies in the corner of the overlay, outside the centred panel, so the press hits the
  // scrim.
  widget_test::sendMouse(dialog, QEvent::MouseButtonPress, QPointF(2, 2));
  EXPECT_FALSE(dialog->isFinished()) << "neither Escape nor the scrim ends the upload's dialog";

  // A confirm dialog opened above it must survive hiding the progress dialog.
  auto confirm = showConfirmDialog(&window, {QStringLiteral("?")});
  // The call names the window, not the dialog. It must pick out the progress dialog even though
  // the confirm dialog now lies on top.
  hideAttachmentVideoUploadProgress(&window);
  EXPECT_TRUE(dialog->isFinished());
  EXPECT_NE(ModalOverlay::topmost(&window), nullptr);
  // Hiding again, with the dialog gone, closes nothing else.
  hideAttachmentVideoUploadProgress(&window);
  EXPECT_NE(ModalOverlay::topmost(&window), nullptr);
  escape();
  EXPECT_EQ(runTask(std::move(confirm)), std::nullopt);
}

TEST(UploadPercentText, RoundsToAWholeNumber) {
  // Halves go up: 0.125 is exactly 12.5 percent and gives 13, while 0.004 is 0.4 and gives 0.
  // Values outside 0 to 1 are held to the nearer end, and not-a-number reads as 0.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0 %"},   {0.004, "0 %"}, {0.125, "13 %"}, {0.42, "42 %"},        {0.999, "100 %"},
      {1.0, "100 %"}, {1.7, "100 %"}, {-0.2, "0 %"},   {std::nan(""), "0 %"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(uploadPercentText(value), QString::fromUtf8(text)) << value;
  }
}

}  // namespace
