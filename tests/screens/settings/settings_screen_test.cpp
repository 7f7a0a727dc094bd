// The settings screen in the whole application: its thirteen sections in both layouts, the year
// change and its message, the e-mail switch's request and its failure, and the two data-losing
// actions, which warn of the queued changes and leave nothing of the old server behind.

#include "screens/settings/settings_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "providers/diary/data_provider.h"
#include "providers/notification_provider.h"
#include "screens/dashboard/dashboard_app_env.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/user_wheel.h"
#include "widgets/common/app_style.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/settings/settings_adaptive_layout.h"

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Signs in to the whole application against a scripted server, opens the settings page and works
// its controls by their object names. The results are read from the snack bar, the open dialog,
// the stored preferences, the keyring and the requests the server recorded. openSettings() waits
// until the first synchronisation is over, so that later counts of requests start from a quiet
// state. The layout tests in between need no application: they build a SettingsAdaptiveLayout
// alone and check its sizes and pixels. Theme and language are shared by the whole process, so
// tests that change them put them back.
class SettingsScreenTest : public dashboard_test::DashboardAppEnv {
 protected:
  // Uses EXPECT because a function that returns a value cannot hold an ASSERT. It may therefore
  // return null after a failure, and callers have to check the pointer themselves.
  SettingsScreen* openSettings() {
    DashboardScreen* dashboard = signIn();
    EXPECT_NE(dashboard, nullptr);
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), dashboard_test::kMe) == 1; }));
    // A synchronisation still running from the sign-in would add requests in the middle of a test
    // and spoil its before-and-after counts.
    EXPECT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
    app.window->router()->push(QStringLiteral("/home/settings"));
    auto* screen = app.waitForPage<SettingsScreen>();
    EXPECT_TRUE(screen != nullptr);
    if (screen) {
      // Until the progress has gone the cards may not be built, and the look-ups by object name
      // would find nothing.
      EXPECT_TRUE(waitUntil([&] { return !screen->showsProgress(); }));
    }
    QApplication::processEvents();
    return screen;
  }
  // Empty both when the window has no host and when no bar is showing, so waiting for a text can
  // start before the bar appears.
  QString snackText() const {
    SnackBarHost* host = SnackBarHost::of(app.window.get());
    return host && host->current() ? host->current()->text() : QString();
  }
  // Matches the whole text, and answers null without an open dialog, so it also serves as the
  // condition to wait for the dialog.
  QLabel* dialogLabel(const QString& text) const {
    DialogOverlay* dialog = openDialog();
    if (!dialog) return nullptr;
    for (auto* label : dialog->findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    return nullptr;
  }
};

TEST_F(SettingsScreenTest, ThirteenSectionsListedBesideOneInLandscapeAllInPortrait) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  app.window->resize(1024, 700);
  SettingsAdaptiveLayout* layout = screen->layoutView();
  QStringList titles;
  for (const SettingsSection& section : layout->sections()) titles << section.title;
  EXPECT_EQ(titles,
            (QStringList{"Přihlášení", "Vzhled", "Jazyk", "Rok táboru", "Notifikace",
                         "Rychlé akce na dashboardu", "QR Stopovaná", "Tiskárny", "Údržba dat",
                         "Server", "Podpora", "O aplikaci", "Otevírání odkazů"}));
  // The layout follows the window's new size with a delay, so the switch is awaited and not read
  // straight after the resize.
  ASSERT_TRUE(waitUntil([&] { return layout->isWide(); }));
  EXPECT_TRUE(layout->picker()->isVisibleTo(layout));
  EXPECT_EQ(layout->picker()->width(), 248);
  // In the wide layout a single section is shown beside the list, at first the topmost.
  EXPECT_EQ(layout->shownChildren(), QList<QWidget*>{layout->sections()[0].child});
  // Choosing a row is what a user does in the list; the selected index and the shown section must
  // follow it without a wait.
  layout->picker()->setCurrentRow(5);
  EXPECT_EQ(layout->selectedIndex(), 5);
  EXPECT_EQ(layout->shownChildren(), QList<QWidget*>{layout->sections()[5].child});

  app.window->resize(480, 820);
  ASSERT_TRUE(waitUntil([&] { return !layout->isWide(); }));
  EXPECT_FALSE(layout->picker()->isVisibleTo(layout));
  // The narrow layout shows all sections at once, whichever was selected.
  EXPECT_EQ(layout->shownChildren().size(), 13);
  EXPECT_EQ(layout->selectedIndex(), 5);  // kept for the next wide layout
  app.window->resize(1024, 700);
  ASSERT_TRUE(waitUntil([&] { return layout->isWide(); }));
  EXPECT_EQ(layout->shownChildren(), QList<QWidget*>{layout->sections()[5].child});
  // The desktop has no settings page of an application's links: no button offers to open one.
  EXPECT_EQ(layout->sections().last().child->findChildren<QPushButton*>(), QList<QPushButton*>());
}

// No section's title is cut in the list beside the sections, the longest ("Rychlé akce na
// dashboardu") included: a title too long for one line takes two.
TEST_F(SettingsScreenTest, TheSectionListShowsEveryTitleWhole) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  app.window->resize(1280, 800);
  SettingsAdaptiveLayout* layout = screen->layoutView();
  ASSERT_TRUE(waitUntil([&] { return layout->isWide(); }));
  // The lines are joined with a space and compared with the title. A title broken at a word
  // boundary passes, while one cut short with an ellipsis does not.
  for (int i = 0; i < layout->sections().size(); ++i) {
    const QString title = layout->sections()[i].title;
    EXPECT_EQ(layout->pickerLines(i).join(QLatin1Char(' ')), title) << title.toStdString();
  }
}

TEST(SettingsAdaptiveLayoutTest, ATitleTakesOneLineTwoOrIsElided) {
  // Widths and heights are derived from the font in use, so the test holds with whatever font the
  // machine has.
  const QFontMetrics metrics(QApplication::font());
  const QString title = QStringLiteral("Rychlé akce na dashboardu");
  const int whole = metrics.horizontalAdvance(title);
  const int tall = 2 * metrics.lineSpacing();
  EXPECT_EQ(settingsPickerLines(title, metrics, {whole, tall}), QStringList{title});
  // Two thirds of the full width are too narrow for the whole title but enough for either half of
  // it, and the height allows exactly two lines.
  const QStringList two = settingsPickerLines(title, metrics, {whole * 2 / 3, tall});
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two.join(QLatin1Char(' ')), title);
  // One pixel less in height leaves no room for a second line, so the title stays on one and ends
  // in an ellipsis (U+2026).
  const QStringList low = settingsPickerLines(title, metrics, {whole * 2 / 3, tall - 1});
  ASSERT_EQ(low.size(), 1);
  EXPECT_TRUE(low[0].endsWith(QChar(0x2026))) << low[0].toStdString();
}

TEST(SettingsAdaptiveLayoutTest, AnIndexPastTheEndSelectsTheLastAndNoSectionsShowNothing) {
  // An index is brought into the range of the sections: 7 of 3 becomes 2, the last; -1 becomes 0;
  // and with no sections at all the answer is 0, although nothing is there to select.
  EXPECT_EQ(settingsClampedIndex(7, 3), 2);
  EXPECT_EQ(settingsClampedIndex(-1, 3), 0);
  EXPECT_EQ(settingsClampedIndex(4, 0), 0);
  // The same rule applied by the widget: 9 of two sections selects 1.
  SettingsAdaptiveLayout layout({{"A", "info", new QWidget}, {"B", "info", new QWidget}}, 9);
  EXPECT_EQ(layout.selectedIndex(), 1);
  // The selection was 1 and only one section remains, so it must move back to 0 when the sections
  // are replaced.
  layout.setSections({{"A", "info", new QWidget}});
  EXPECT_EQ(layout.selectedIndex(), 0);
  layout.setSections({});
  EXPECT_TRUE(layout.shownChildren().isEmpty());
}

// A card that asks for little room, as the short settings cards do.
QFrame* settingsNarrowCard(const QString& heading) {
  auto* card = new QFrame;
  card->setProperty("role", QStringLiteral("card"));
  auto* column = new QVBoxLayout(card);
  column->addWidget(new QLabel(heading));
  return card;
}

// Colours closer than this per channel count as the same (anti-aliasing).
bool settingsNearColor(const QColor& a, const QColor& b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class SettingsLayoutLookTest : public ::testing::Test {
 protected:
  // The theme outlives a single test, so the mode is set explicitly before it is applied, whatever
  // ran before.
  void SetUp() override {
    Theme::instance().setMode(ThemeMode::light);
    Theme::instance().apply();
  }
  void TearDown() override { Theme::instance().setMode(ThemeMode::light); }

  // A failed ASSERT in here leaves just this helper, and the calling test goes on.
  static void showAt(QWidget& window, int width, int height) {
    window.resize(width, height);
    window.show();
    // Sizes and pixels mean something only after the window has been exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pointer away from the list, so that no row shows its hover tint.
    QTest::mouseMove(&window, QPoint(width - 1, height - 1));
    QApplication::processEvents();
  }
};

TEST_F(SettingsLayoutLookTest, CardsFillThePaneUpToTheFormWidthAndStayCentred) {
  struct Case {
    int width;
    int height;
    bool wide;
  };
  // One narrow case and two wide ones. At 1300 and 1900 the pane is already wider than the 840
  // limit, so the cards must stop growing and be centred instead.
  const Case cases[] = {{480, 820, false}, {1300, 800, true}, {1900, 1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SettingsAdaptiveLayout layout({{"Vzhled", "palette", settingsNarrowCard("Vzhled")},
                                   {"Server", "dns", settingsNarrowCard("Server")}});
    showAt(layout, c.width, c.height);
    ASSERT_EQ(layout.isWide(), c.wide);
    // The pane beside the list (248) and its divider (1), or the whole width.
    const int paneLeft = c.wide ? 249 : 0;
    // For a width of 480 the pane is 480 and the card 448. For 1300 the pane is 1051, the column
    // is held at 840 and the card is 808, centred at 249 + 525 = 774.
    const int paneWidth = c.width - paneLeft;
    for (QWidget* card : layout.shownChildren()) {
      // The card's place is translated into the layout's coordinates, because its own position is
      // relative to its parent.
      const QRect at(card->mapTo(&layout, QPoint(0, 0)), card->size());
      // 16 of padding on either side of the column.
      EXPECT_EQ(at.width(), std::min(paneWidth, 840) - 32);
      // One pixel of slack for the halves lost in whole-number division.
      EXPECT_NEAR(at.center().x(), paneLeft + paneWidth / 2, 1);
    }
  }
}

TEST_F(SettingsLayoutLookTest, ALiveSwitchToDarkRepaintsTheSectionList) {
  // The second section is selected at the start, so row 1 is the one expected in the selection
  // colour and rows 0 and 2 are plain.
  SettingsAdaptiveLayout layout({{"Přihlášení", "qr_code_scanner", settingsNarrowCard("A")},
                                 {"Vzhled", "palette", settingsNarrowCard("B")},
                                 {"Jazyk", "language", settingsNarrowCard("C")}},
                                1);
  showAt(layout, 1300, 800);
  ASSERT_TRUE(layout.isWide());
  // Switched after the window has been shown in light, so colours kept from the first painting
  // would be caught.
  Theme::instance().setMode(ThemeMode::dark);
  QApplication::processEvents();
  const ColorScheme& dark = Theme::instance().colors();
  ASSERT_TRUE(dark.dark);
  // One picture serves all the checks below, so they describe the same moment.
  const QImage shot = layout.grab().toImage();
  QListWidget* picker = layout.picker();
  // Rows are measured in the list's viewport but the picture is of the whole layout, so each point
  // is translated before its colour is read.
  const auto pixel = [&](QPoint inPicker) {
    return shot.pixelColor(picker->viewport()->mapTo(&layout, inPicker));
  };
  // A point 12 pixels in from the right end of the row, beyond the short titles, where the row's
  // background shows.
  const auto rowEnd = [&](int row) {
    const QRect rect = picker->visualItemRect(picker->item(row));
    return QPoint(rect.right() - 12, rect.center().y());
  };
  // Forty pixels under the last row, where the list is empty and paints just its own background.
  const int below = picker->visualItemRect(picker->item(2)).bottom() + 40;
  EXPECT_TRUE(settingsNearColor(pixel(QPoint(picker->width() / 2, below)), dark.surface))
      << pixel(QPoint(picker->width() / 2, below)).name().toStdString();
  EXPECT_TRUE(settingsNearColor(pixel(rowEnd(0)), dark.surface))
      << pixel(rowEnd(0)).name().toStdString();
  EXPECT_TRUE(settingsNearColor(pixel(rowEnd(1)), dark.primaryContainer))
      << pixel(rowEnd(1)).name().toStdString();
  // The line between the list and the pane.
  EXPECT_TRUE(settingsNearColor(shot.pixelColor(248, 400), dark.outlineVariant, 4))
      << shot.pixelColor(248, 400).name().toStdString();
  // A title reads light on the dark list: its brightest pixel is near the text colour.
  const QRect title = picker->visualItemRect(picker->item(0)).adjusted(44, 4, -40, -4);
  int brightest = 0;
  for (int x = title.left(); x <= title.right(); ++x) {
    for (int y = title.top(); y <= title.bottom(); ++y) {
      brightest = std::max(brightest, qGray(pixel(QPoint(x, y)).rgb()));
    }
  }
  // Thin strokes are blended with the background and may not reach the full text colour, so 40
  // grey levels less are allowed. Dark text left over from the light theme would stay far below
  // that.
  EXPECT_GT(brightest, qGray(dark.onSurface.rgb()) - 40);
}

TEST_F(SettingsScreenTest, AYearChangeStoresSyncsAndSaysSo) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  auto* year = screen->findChild<QComboBox*>(QStringLiteral("yearChoice"));
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->itemText(0), QStringLiteral("Všechny roky"));
  EXPECT_EQ(year->itemText(1), QString::number(QDate::currentDate().year()));
  // Counts are taken just before the choice and compared as differences, because signing in has
  // already caused some.
  const int before = sync()->requestCount();
  const QString karmaPath = QStringLiteral("/api/v2/karma/dashboard");
  const int karmaBefore = count(QStringLiteral("GET"), karmaPath);
  // The signal is emitted by hand because a combo box sends activated() for a user's choice and
  // not when its index is set from code.
  emit year->activated(0);
  ASSERT_TRUE(waitUntil([&] {
    return snackText() == QStringLiteral("Zobrazují se všechny roky - data aktualizována");
  }));
  // All years reads as 0 in the preferences but as no value in the settings and in the request for
  // a synchronisation.
  EXPECT_EQ(app.preferences->values().value(QStringLiteral("selected_year")).toInt(), 0);
  EXPECT_EQ(settings()->selectedYear(), std::nullopt);
  EXPECT_EQ(sync()->requestCount(), before + 1);
  EXPECT_EQ(sync()->lastRequestedYear(), std::nullopt);
  // The dashboard's karma cards load again, once, for every year.
  ASSERT_TRUE(
      waitUntil([&] { return count(QStringLiteral("GET"), karmaPath) == karmaBefore + 1; }));
  // The count has already reached the expected value; the pause leaves time for a second, unwanted
  // load to arrive before it is checked again.
  QTest::qWait(100);
  EXPECT_EQ(count(QStringLiteral("GET"), karmaPath), karmaBefore + 1);
  // Walks back from the newest request, so it answers the query of the latest karma load, or an
  // empty text if there was none.
  const auto lastKarmaQuery = [&] {
    const QList<devserver::RecordedRequest>& requests = server.requests();
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
      if (it->path == karmaPath) return it->query;
    }
    return QString();
  };
  // For all years the parameter is left out altogether.
  EXPECT_FALSE(lastKarmaQuery().contains(QStringLiteral("nYear")));
  // The screen rebuilt its cards with the stored year.
  year = screen->findChild<QComboBox*>(QStringLiteral("yearChoice"));
  ASSERT_NE(year, nullptr);
  // The row of 2024 depends on the current year, so it is found by its text.
  emit year->activated(year->findText(QStringLiteral("2024")));
  ASSERT_TRUE(
      waitUntil([&] { return count(QStringLiteral("GET"), karmaPath) == karmaBefore + 2; }));
  EXPECT_TRUE(lastKarmaQuery().contains(QStringLiteral("nYear=2024")))
      << lastKarmaQuery().toStdString();
  ASSERT_TRUE(
      waitUntil([&] { return snackText().startsWith(QStringLiteral("Rok změněn na 2024")); }));

  // The callbacks do nothing here, so this part is about the wording alone: the message from the
  // change and its completed form, in both languages.
  const QStringList endings[] = {{"cs", "Rok změněn na 2024 - data aktualizována"},
                                 {"en", "Rok změněn na 2024 - data refreshed"}};
  for (const QStringList& ending : endings) {
    AppLocalizations::setLocale(ending[0]);
    const QString first = runTask(applySettingsSelectedYearChange(
        2024, [](std::optional<int>) -> QCoro::Task<void> { co_return; },
        [](bool, std::optional<int>) -> QCoro::Task<void> { co_return; }, {}));
    EXPECT_EQ(settingsYearChangedMessage(first), ending[1]);
  }
  // The loop ends in English, so Czech is restored for what follows.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

TEST_F(SettingsScreenTest, TheWheelOverAnUnfocusedFieldChangesNothing) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  // Portrait: every section one below the other on one scrolling page.
  app.window->resize(480, 800);
  QApplication::processEvents();
  // The count of synchronisations also betrays a year that was changed and then changed back,
  // which comparing the value alone would miss.
  const int syncsBefore = sync()->requestCount();
  const int yearBefore = app.preferences->values().value(QStringLiteral("selected_year")).toInt();
  int fields = 0;
  for (QWidget* field : screen->findChildren<QWidget*>()) {
    if (!AppStyle::isValueField(field) || !field->isVisibleTo(screen)) continue;
    ++fields;
    auto* combo = qobject_cast<QComboBox*>(field);
    const int indexBefore = combo ? combo->currentIndex() : -1;
    // One notch down and two up do not cancel out: a combo box in the middle of its list that
    // reacted would end one row higher.
    for (const int notch : {-120, 120, 120}) testing_support::userWheel(field, notch);
    if (combo) {
      EXPECT_EQ(combo->currentIndex(), indexBefore) << field->objectName().toStdString();
    }
    EXPECT_FALSE(field->hasFocus()) << field->objectName().toStdString();
  }
  // Without this the test would pass even if the loop had found no field to try.
  EXPECT_GE(fields, 2) << "the year and the language choices";
  QApplication::processEvents();
  EXPECT_EQ(sync()->requestCount(), syncsBefore);
  EXPECT_EQ(app.preferences->values().value(QStringLiteral("selected_year")).toInt(), yearBefore);
  EXPECT_FALSE(snackText().startsWith(QStringLiteral("Rok změněn")));
}

TEST_F(SettingsScreenTest, TheEmailSwitchSendsOnlyItsChangeAndShowsTheHeldValueOnFailure) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  NotificationProvider* notifications = app.context->notificationProvider();
  // A known starting point that mixes values, so a request that mixed up the switches would show.
  runTask(notifications->updatePreferences({{QStringLiteral("email"), true},
                                            {QStringLiteral("push"), false},
                                            {QStringLiteral("inapp"), true}}));
  QCheckBox* email = nullptr;
  // Waits for push to be unticked, the sign that the switches show the values just stored, and
  // takes the e-mail box of that same moment.
  ASSERT_TRUE(waitUntil([&] {
    email = screen->findChild<QCheckBox*>(QStringLiteral("notify_email"));
    auto* push = screen->findChild<QCheckBox*>(QStringLiteral("notify_push"));
    return email && push && !push->isChecked();
  }));
  // The update above sent a PUT of its own; from here the count starts at zero.
  server.clearRequests();
  email->click();
  ASSERT_TRUE(waitUntil([&] {
    return count(QStringLiteral("PUT"), QStringLiteral("/data/notification-preferences")) == 1;
  }));
  const std::optional<Json> sent = server.requests().last().json();
  ASSERT_TRUE(sent);
  // The request carries all three switches, with e-mail turned over and the other two as they
  // were.
  EXPECT_EQ(*sent, Json::parse(R"({"email": false, "push": false, "inapp": true})"));
  ASSERT_TRUE(waitUntil([&] { return notifications->preferences().value("email") == false; }));

  // Scripted before the click, for the next PUT alone.
  server.scriptNext(Method::Put, QStringLiteral("/data/notification-preferences"),
                    dashboard_test::failedAnswer());
  ASSERT_TRUE(waitUntil([&] {
    email = screen->findChild<QCheckBox*>(QStringLiteral("notify_email"));
    return email && !email->isChecked();
  }));
  // Asks for true, which the server refuses. The box must then return to false, the value the
  // provider still holds.
  email->click();
  ASSERT_TRUE(waitUntil([&] {
    return count(QStringLiteral("PUT"), QStringLiteral("/data/notification-preferences")) == 2;
  }));
  // Looked up on every try, because the cards may be built anew while the test waits.
  ASSERT_TRUE(waitUntil([&] {
    email = screen->findChild<QCheckBox*>(QStringLiteral("notify_email"));
    return email && !email->isChecked();
  }));
  EXPECT_EQ(notifications->preferences().value("email"), false);
}

TEST_F(SettingsScreenTest, ClearingWarnsOfEveryQueuedChangeAndEmptiesEveryQueue) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  DataProvider* data = app.registry->read<DataProvider>();
  // One change goes into each of two queues, the diary's and the scans'. The warning must add them
  // up to 2, while pendingChangesCount() covers the diary's queue and stays at 1.
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
  auto scans = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  scans->add(createPendingQrScan(QStringLiteral("CP-1"), 2, std::nullopt, std::nullopt));

  // Cancelled: nothing changes.
  screen->findChild<QPushButton*>(QStringLiteral("clearLocalData"))->click();
  const QString warning = settingsDataLossText(
      QStringLiteral("Všechna lokální data budou smazána a znovu stažena ze serveru."), 2);
  ASSERT_TRUE(waitUntil([&] { return dialogLabel(warning) != nullptr; }));
  // The expected warning came from the same helper the screen may use, so its ending is also
  // checked against a literal text.
  EXPECT_TRUE(
      warning.endsWith(QStringLiteral("Máte 2 nevysynchronizovaných změn, které budou "
                                      "ztraceny.")));
  openDialog()->finish(QVariant(false));
  // A refusal leaves no trace to wait for, so a short pause gives a wrongly started clearing time
  // to show.
  QTest::qWait(50);
  EXPECT_EQ(data->pendingChangesCount(), 1);
  EXPECT_EQ(scans->length(), 1u);

  screen->findChild<QPushButton*>(QStringLiteral("clearLocalData"))->click();
  ASSERT_TRUE(waitUntil([&] { return dialogLabel(warning) != nullptr; }));
  openDialog()->finish(QVariant(true));
  ASSERT_TRUE(waitUntil([&] {
    return snackText() == QStringLiteral("Lokální data vymazána a znovu synchronizována");
  }));
  EXPECT_EQ(data->pendingChangesCount(), 0);
  EXPECT_EQ(scans->length(), 0u);
  // The queued event was dropped with the data and not sent on its way out.
  EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 0);
}

TEST_F(SettingsScreenTest, AServerChangeSignsOutClearsTheQueuesAndForgetsTheServer) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
  screen->findChild<QPushButton*>(QStringLiteral("changeServer"))->click();
  // One queued event this time, so the warning speaks of 1.
  const QString warning = settingsDataLossText(
      QStringLiteral("Budete odhlášeni a budete si muset vybrat server znovu."), 1);
  ASSERT_TRUE(waitUntil([&] { return dialogLabel(warning) != nullptr; }));
  openDialog()->finish(QVariant(true));
  // The forgotten address is the sign awaited here; the sign-out and the emptied queue are checked
  // once it is gone.
  ASSERT_TRUE(waitUntil([&] { return !settings()->serverUrl().has_value(); }));
  EXPECT_FALSE(app.context->authProvider()->isAuthenticated());
  EXPECT_EQ(data->pendingChangesCount(), 0);
  EXPECT_FALSE(data->summary());
  // Signed out on the server too: the old session's refresh token is gone there.
  EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 1);
  EXPECT_FALSE(app.preferences->values().contains(QStringLiteral("server_url")));
}

// The keyring refuses to let a queued camper's password go: clearing deletes nothing, downloads
// nothing again and says why.
TEST_F(SettingsScreenTest, AClearingTheKeyringRefusesDeletesNothingAndSaysWhy) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  // Queues two changes, one of them a camper with a password, and returns the key under which the
  // keyring holds that password.
  const QString passwordKey = queueChangesWithAKeyringThatKeepsThePassword();
  DataProvider* data = app.registry->read<DataProvider>();
  // Counts the requests whose path begins with the camper data; a match adds 1. The number before
  // the clearing is compared with the one after it to prove that no new download began.
  const auto camperPulls = [&] {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path.startsWith(QStringLiteral("/data/camper"));
    return n;
  };
  const int pulls = camperPulls();
  screen->findChild<QPushButton*>(QStringLiteral("clearLocalData"))->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  openDialog()->finish(QVariant(true));
  ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
  // Just the beginning is compared: what failed, followed by the reason.
  EXPECT_TRUE(snackText().startsWith(
      QStringLiteral("Lokální data se nepodařilo vymazat: Hesla čekajících táborníků")))
      << snackText().toStdString();
  EXPECT_EQ(data->pendingChangesCount(), 2);
  EXPECT_EQ(app.context->database()->getPendingCampers().size(), 1);
  EXPECT_EQ(app.secure.values().value(passwordKey), QStringLiteral("tajne-heslo"));
  EXPECT_EQ(camperPulls(), pulls) << "no download again";
}

// The same refusal during a server change: everything as it was (still signed in on the old
// server, which stays in use with its queue), and told why the change stopped.
TEST_F(SettingsScreenTest, AServerChangeTheKeyringRefusesKeepsTheServerAndItsQueue) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  const QString passwordKey = queueChangesWithAKeyringThatKeepsThePassword();
  DataProvider* data = app.registry->read<DataProvider>();
  screen->findChild<QPushButton*>(QStringLiteral("changeServer"))->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  openDialog()->finish(QVariant(true));
  ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
  EXPECT_TRUE(snackText().startsWith(
      QStringLiteral("Server se nepodařilo změnit: Hesla čekajících táborníků")))
      << snackText().toStdString();
  EXPECT_TRUE(app.context->authProvider()->isAuthenticated());
  // No logout was sent, so the refusal has to be met before the session is ended on the server.
  EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 0);
  EXPECT_TRUE(settings()->serverUrl().has_value());
  EXPECT_EQ(app.preferences->values().value(QStringLiteral("server_url")), server.url().toString());
  EXPECT_EQ(data->pendingChangesCount(), 2);
  // The password is still in place, so the queued camper can be sent later.
  EXPECT_EQ(app.secure.values().value(passwordKey), QStringLiteral("tajne-heslo"));
}

TEST_F(SettingsScreenTest, ClosedDuringTheConfirmationNothingHappens) {
  SettingsScreen* screen = openSettings();
  ASSERT_NE(screen, nullptr);
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
  screen->findChild<QPushButton*>(QStringLiteral("clearLocalData"))->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  // Tells when the page has really been deleted. The dialog is answered only after that, which is
  // the case under test.
  QPointer<SettingsScreen> guard(screen);
  app.window->router()->pop();
  ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
  // The dialog may have closed together with the page. If it is still open, it is answered with
  // yes, and that answer must have no effect.
  if (DialogOverlay* dialog = openDialog()) dialog->finish(QVariant(true));
  QTest::qWait(100);
  EXPECT_EQ(data->pendingChangesCount(), 1);
}

}  // namespace
