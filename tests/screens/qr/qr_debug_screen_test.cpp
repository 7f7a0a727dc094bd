// The QR log of one game: which lines belong to it, their order on screen and in a copy, the
// clearing of every game's lines, the empty page, the error colour and the report's attachment.

#include "screens/qr/qr_debug_screen.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/router_routes.h"
#include "navigation/router.h"
#include "screens/diagnostics/report_problem_screen.h"
#include "screens/screen_window_env.h"
#include "services/auth/data_owners.h"
#include "services/diagnostics/file_log.h"
#include "support/run_task.h"
#include "widgets/common/growing_list_view.h"
#include "widgets/common/theme.h"
#include "widgets/diagnostics/file_log_rows.h"

using testing_support::runTask;

namespace {

// The QDateTime is built without a zone, so it is local time. The screen's texts are expected to
// show the same hour, and qrLogJulyAt(14, 3, 9) reads as "14:03:09 5.7." whatever zone the machine
// is in.
qint64 qrLogJulyAt(int h, int m, int s) {
  return QDateTime(QDate(2026, 7, 5), QTime(h, m, s)).toMSecsSinceEpoch();
}

// Writes the lines straight into the log's files (the current one, or the moved-aside older one).
void writeQrLogLines(const QList<std::tuple<qint64, QString, QString>>& lines, bool older = false) {
  const QString path = QrLog::instance().currentPath() + (older ? QStringLiteral(".1") : QString());
  // Opening a QFile creates the file but not its directory, and the log may not have written
  // anything yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // Append keeps what earlier calls wrote, which the error colour test needs because it calls this
  // once per event. A failed ASSERT leaves only this helper; the calling test goes on, already
  // marked as failed.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
  for (const auto& [ts, event, detail] : lines) {
    // The log's own formatter makes the line, so the screen parses what the app would have
    // written. The line end is not part of that result and is added here.
    file.write(FileLog::formatLine(ts, QStringLiteral("app"), event, detail) + '\n');
  }
}

// Searches all descendants for an exact text and returns null when there is none. An exact match
// keeps the dialog's "Smazat log?" apart from its "Smazat" button.
QLabel* qrLogLabelShowing(QWidget* root, const QString& text) {
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

// The toolbar buttons are told apart by their Czech tooltips alone, so a reworded tooltip has to
// be changed in these tests too. Returns null when no button carries the text.
QToolButton* qrLogAction(QWidget* screen, const QString& tooltip) {
  for (auto* button : screen->findChildren<QToolButton*>()) {
    if (button->toolTip() == tooltip) return button;
  }
  return nullptr;
}

// The log's files outlive a single test, so they are cleared on both sides of each one. The router
// works on the window's navigator: it is made after openWindow() and dropped before closeWindow().
class QrDebugScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    runTask(QrLog::clear());
    openWindow();
    router = std::make_unique<AppRouter>(navigator, appRoutes(), AppRouter::Redirect{},
                                         AppRouter::ExceptionHandler{}, QList<ChangeNotifier*>{});
    showWindow();
  }
  void TearDown() override {
    router.reset();
    closeWindow();
    runTask(QrLog::clear());
  }

  // Goes through the app's real route table, so id 3 opens "/home/qr-debug/3". Returns null if
  // some other page ended up on top. Otherwise the first load is over on return and entries() can
  // be read without a further wait.
  QrDebugScreen* openGame(qint64 id) {
    router->push(QStringLiteral("/home/qr-debug/") + QString::number(id));
    auto* screen = qobject_cast<QrDebugScreen*>(navigator->topPage());
    if (screen) {
      // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
      // void.
      EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isLoading(); }));
    }
    return screen;
  }

  std::unique_ptr<AppRouter> router;
};

// The trap is a number that begins with another: "gameId=1" is also the start of "gameId=12". The
// id therefore has to match as a whole, whether a space, a colon-ended message or the end of the
// text follows it.
TEST(QrDebugScreenGame, TakesOnlyTheLinesThatNameTheGame) {
  const struct {
    const char* detail;
    qint64 game;
    bool mine;
  } cases[] = {
      {"gameId=1 code=AB accepted=true", 1, true},
      {"gameId=12 code=AB accepted=true", 1, false},
      {"gameId=1 count=2: HTTP 422 {} (bad response)", 1, true},
      {"gameId=12 count=2", 1, false},
      {"scans kept for gameId=1", 1, true},    // at the very end
      {"scans kept for gameId=12", 1, false},  // game 12 at the end is not game 1
      {"gameId=1", 12, false},
      {"gameId=12", 12, true},
      {"code=AB", 1, false},
  };
  for (const auto& c : cases) {
    // Only the detail is filled in, so the answer has to come from that text and not from the
    // event or the time.
    FileLogEntry entry;
    entry.detail = QString::fromLatin1(c.detail);
    EXPECT_EQ(QrDebugScreen::forThisGame(entry, c.game), c.mine) << c.detail << " / " << c.game;
  }
}

// Five lines are written over two files and three are game 3's. Game 33 appears once in the middle
// of a detail and once at its end, so a loose match would bring in a fourth or fifth row.
TEST_F(QrDebugScreenTest, ListsTheGamesLinesNewestFirstAndCopiesThemOldestFirst) {
  writeQrLogLines({{qrLogJulyAt(13, 0, 0), QStringLiteral("scan-online-ok"),
                    QStringLiteral("gameId=3 code=OLD accepted=false")}},
                  /*older=*/true);
  writeQrLogLines({
      {qrLogJulyAt(14, 3, 9), QStringLiteral("scan-online-ok"),
       QStringLiteral("gameId=3 code=AB accepted=true")},
      {qrLogJulyAt(14, 4, 0), QStringLiteral("scan-enqueued"), QStringLiteral("gameId=33 code=CD")},
      {qrLogJulyAt(14, 5, 0), QStringLiteral("sync-error"),
       QStringLiteral("count=1 failed for gameId=33")},
      {qrLogJulyAt(14, 6, 30), QStringLiteral("sync-ok"), QStringLiteral("gameId=3 count=1")},
  });
  QrDebugScreen* screen = openGame(3);
  ASSERT_NE(screen, nullptr);

  QStringList shown;
  for (const FileLogEntry& entry : screen->entries()) shown << entry.detail;
  EXPECT_EQ(shown, (QStringList{QStringLiteral("gameId=3 count=1"),
                                QStringLiteral("gameId=3 code=AB accepted=true"),
                                QStringLiteral("gameId=3 code=OLD accepted=false")}));
  // The list shows the same rows, newest at the top.
  QAbstractItemModel* model = screen->listView()->model();
  // Stops here on a wrong count, since index(0, 0) of an empty model would be invalid and yield
  // only a default entry.
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->index(0, 0).data(file_log_rows::EntryRole).value<FileLogEntry>().event,
            QStringLiteral("sync-ok"));
  auto* status = screen->findChild<QLabel*>(QStringLiteral("qrLogStatus"));
  EXPECT_EQ(status->text(), QStringLiteral("Poslední komunikace: 14:06:30 5.7."));

  QToolButton* copy = qrLogAction(screen, QStringLiteral("Kopírovat vše"));
  ASSERT_NE(copy, nullptr);
  // Emptied first, so that the text compared below can only have come from this click.
  QGuiApplication::clipboard()->clear();
  copy->click();
  // The copy runs opposite to the list: 13:00:00 from the older file comes first, 14:06:30 last.
  // Lines are joined by line ends with none after the last, and game 33's two lines are left out.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("13:00:00 5.7. [app] scan-online-ok — gameId=3 code=OLD accepted=false\n"
                           "14:03:09 5.7. [app] scan-online-ok — gameId=3 code=AB accepted=true\n"
                           "14:06:30 5.7. [app] sync-ok — gameId=3 count=1"));
  EXPECT_EQ(snackBarText(), QStringLiteral("Log zkopírován do schránky."));
}

TEST_F(QrDebugScreenTest, ClearingAsksAndThenDeletesBothFilesOfEveryGame) {
  writeQrLogLines(
      {{qrLogJulyAt(9, 0, 0), QStringLiteral("sync-ok"), QStringLiteral("gameId=5 count=2")}},
      /*older=*/true);
  writeQrLogLines({
      {qrLogJulyAt(10, 0, 0), QStringLiteral("scan-enqueued"), QStringLiteral("gameId=5 code=AB")},
      {qrLogJulyAt(10, 1, 0), QStringLiteral("scan-enqueued"), QStringLiteral("gameId=6 code=CD")},
  });
  QrDebugScreen* screen = openGame(5);
  ASSERT_NE(screen, nullptr);
  // One line from each file; game 6's line is in the log but not on this screen.
  ASSERT_EQ(screen->entries().size(), 2);
  QToolButton* clear = qrLogAction(screen, QStringLiteral("Smazat log"));
  ASSERT_NE(clear, nullptr);

  // "Zrušit" leaves everything as it was.
  clear->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return overlay() != nullptr; }));
  QAbstractButton* cancel = screen_test::button(overlay(), QStringLiteral("Zrušit"));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return overlay() == nullptr; }));
  // The whole log is read here, not the screen's share: two lines of game 5 and one of game 6.
  EXPECT_EQ(runTask(QrLog::read()).size(), 3);
  EXPECT_EQ(screen->entries().size(), 2);

  clear->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return overlay() != nullptr; }));
  EXPECT_NE(qrLogLabelShowing(overlay(), QStringLiteral("Smazat log?")), nullptr);
  QAbstractButton* confirm = screen_test::button(overlay(), QStringLiteral("Smazat"));
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  // The deletion is not finished when the click returns. The emptied screen is the sign to wait
  // for before looking at the files.
  ASSERT_TRUE(screen_test::waitFor([&] { return screen->entries().isEmpty(); }));
  const QString path = QrLog::instance().currentPath();
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".1")));
  EXPECT_TRUE(runTask(QrLog::read()).isEmpty());  // game 6's line went too
}

// The log itself is not empty: it holds a line of game 71, whose id starts with 7. The empty page
// therefore depends on the game's own lines, not on whether the file exists.
TEST_F(QrDebugScreenTest, AnEmptyLogSaysSoAndOffersOnlyARefresh) {
  writeQrLogLines({{qrLogJulyAt(10, 0, 0), QStringLiteral("scan-enqueued"),
                    QStringLiteral("gameId=71 code=AB")}});
  QrDebugScreen* screen = openGame(7);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->entries().isEmpty());
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("qrLogStatus"))->text(),
            QStringLiteral("Zatím žádná komunikace"));
  auto* empty = screen->findChild<QLabel*>(QStringLiteral("qrLogEmpty"));
  ASSERT_NE(empty, nullptr);
  // isVisibleTo() asks about the label's own state within the screen, independent of whether the
  // window is actually showing.
  EXPECT_TRUE(empty->isVisibleTo(screen));
  EXPECT_EQ(
      empty->text(),
      QStringLiteral("Zatím žádné záznamy. Log se plní při skenování a synchronizaci QR kódů."));
  EXPECT_FALSE(screen->listView()->isVisibleTo(screen));
  const struct {
    const char* tooltip;
    bool enabled;
  } actions[] = {{"Odeslat jako hlášení problému", false},
                 {"Kopírovat vše", false},
                 {"Smazat log", false},
                 {"Obnovit", true}};
  for (const auto& a : actions) {
    QToolButton* button = qrLogAction(screen, QString::fromUtf8(a.tooltip));
    ASSERT_NE(button, nullptr) << a.tooltip;
    EXPECT_EQ(button->isEnabled(), a.enabled) << a.tooltip;
  }

  // A line logged later shows after "Obnovit", and the other actions come alive.
  writeQrLogLines({{qrLogJulyAt(11, 0, 0), QStringLiteral("scan-enqueued"),
                    QStringLiteral("gameId=7 code=EF")}});
  // The new line went straight into the file, past the open screen, so only a refresh can bring it
  // in.
  qrLogAction(screen, QStringLiteral("Obnovit"))->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return screen->entries().size() == 1; }));
  EXPECT_TRUE(qrLogAction(screen, QStringLiteral("Kopírovat vše"))->isEnabled());
  EXPECT_FALSE(empty->isVisibleTo(screen));
}

// Counts the pixels of a painted row that are close to `color`.
int qrLogPixelsNear(const QImage& image, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // The three channel differences are added up: 10 + 15 + 10 = 35 counts as near, 20 + 15 + 10
      // = 45 does not. The slack takes in some of the blended pixels at the edges of letters.
      if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
              std::abs(p.blue() - color.blue()) <
          40)
        ++count;
    }
  }
  return count;
}

// Paints each row through the list's own delegate into an image and looks for the error colour
// there. "scans-kept" counts as an error although its name contains neither "error" nor "fail".
TEST_F(QrDebugScreenTest, ErrorEventsAreDrawnInTheErrorColour) {
  const struct {
    const char* event;
    bool error;
  } cases[] = {
      {"scan-online-error", true}, {"sync-error", true},      {"upload-fail", true},
      {"scans-kept", true},        {"scan-online-ok", false}, {"scan-enqueued", false},
      {"sync-ok", false},
  };
  for (const auto& c : cases) {
    writeQrLogLines({{qrLogJulyAt(12, 0, 0), QString::fromLatin1(c.event),
                      QStringLiteral("gameId=8 code=AB")}});
  }
  QrDebugScreen* screen = openGame(8);
  ASSERT_NE(screen, nullptr);
  GrowingListView* list = screen->listView();
  QAbstractItemModel* model = list->model();
  ASSERT_EQ(model->rowCount(), static_cast<int>(std::size(cases)));
  const QColor error = Theme::instance().colors().error;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    const auto entry = index.data(file_log_rows::EntryRole).value<FileLogEntry>();
    // All the lines share one time, so the row order says nothing about which case a row is; the
    // event name finds it.
    const auto* c = std::find_if(std::begin(cases), std::end(cases), [&](const auto& one) {
      return entry.event == QLatin1String(one.event);
    });
    ASSERT_NE(c, std::end(cases));
    const QRect rect = list->visualRect(index);
    ASSERT_GT(rect.height(), 0);
    QImage image(rect.size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, and leftover pixels could pass for the error colour.
    image.fill(Theme::instance().colors().surface);
    {
      QPainter painter(&image);
      QStyleOptionViewItem option;
      option.initFrom(list);
      // The image is only as big as one row, so the row is moved to the origin; at its place in
      // the list, later rows would be painted outside the image.
      option.rect = QRect(QPoint(0, 0), rect.size());
      list->itemDelegate()->paint(&painter, option, index);
    }
    // More than 20 pixels are asked for, so a few stray blended ones do not make a row an error.
    EXPECT_EQ(qrLogPixelsNear(image, error) > 20, c->error) << c->event;
  }
}

TEST_F(QrDebugScreenTest, TheReportCarriesTheGamesLogUnderItsName) {
  writeQrLogLines({{qrLogJulyAt(14, 3, 9), QStringLiteral("scan-online-ok"),
                    QStringLiteral("gameId=4 code=AB accepted=true")}});
  QrDebugScreen* screen = openGame(4);
  ASSERT_NE(screen, nullptr);
  QToolButton* report = qrLogAction(screen, QStringLiteral("Odeslat jako hlášení problému"));
  ASSERT_NE(report, nullptr);
  report->click();
  // Read without waiting: the click itself has to push the report page.
  auto* reportScreen = qobject_cast<ReportProblemScreen*>(navigator->topPage());
  ASSERT_NE(reportScreen, nullptr);
  ASSERT_TRUE(reportScreen->attachment().has_value());
  EXPECT_EQ(reportScreen->attachment()->name, QStringLiteral("qr-log-4"));
  EXPECT_EQ(reportScreen->attachment()->text,
            QStringLiteral("14:03:09 5.7. [app] scan-online-ok — gameId=4 code=AB accepted=true"));
}

TEST_F(QrDebugScreenTest, EachAccountSeesOnlyItsOwnLinesOfTheOneLog) {
  // Two players of one device, and of one game id, on the same server.
  const DataOwner jana{QStringLiteral("https://camp.test"), QStringLiteral("7")};
  const DataOwner petr{QStringLiteral("https://camp.test"), QStringLiteral("8")};
  QrLog::logFor(jana, QStringLiteral("scan-online-ok"),
                QStringLiteral("gameId=3 code=JANA accepted=true"));
  QrLog::logFor(petr, QStringLiteral("scan-enqueued"), QStringLiteral("gameId=3 code=PETR"));
  // Written before lines carried their owner: the device's earlier owner's (jana's).
  QrLog::logFor(std::nullopt, QStringLiteral("sync-ok"), QStringLiteral("gameId=3 count=1"));
  // Logging only queues the writes; reading before they are done could miss lines.
  runTask(QrLog::instance().pendingWrites());
  // One file for both.
  EXPECT_EQ(runTask(QrLog::read()).size(), 3);

  QObject signedInState;
  std::optional<DataOwner> signedIn = jana;
  // signedIn is captured by reference, so assigning to it later changes the answer without
  // installing again. jana is captured by value and stays the stored owner throughout, which
  // decides who gets the line without an owner.
  installDataOwnersNow(&signedInState, [&signedIn, jana] { return DataOwners{signedIn, jana}; });
  const auto shown = [](QrDebugScreen* screen) {
    QStringList details;
    for (const FileLogEntry& entry : screen->entries()) details << entry.detail;
    return details;
  };
  QrDebugScreen* screen = openGame(3);
  ASSERT_TRUE(screen);
  // Jana gets her own line and the ownerless one. The three were logged in quick succession and
  // may share a millisecond, so the later write has to come first even on equal times.
  EXPECT_EQ(shown(screen), (QStringList{QStringLiteral("gameId=3 count=1"),
                                        QStringLiteral("gameId=3 code=JANA accepted=true")}));
  EXPECT_FALSE(screen->logAsText().contains(QStringLiteral("PETR")));

  // Petr signs in on the device (his switch unanswered, jana still the stored owner).
  signedIn = petr;
  // Changing the variable notifies nobody; the screen asks for the owners again when it refreshes.
  runTask(screen->refresh());
  // The ownerless line does not follow the sign-in: it stays with jana, who is still the stored
  // owner.
  EXPECT_EQ(shown(screen), QStringList{QStringLiteral("gameId=3 code=PETR")});
  // A line written now is the signed-in account's.
  QrLog::log(QStringLiteral("scan-waiting"), QStringLiteral("gameId=3 code=PETR-2"));
  runTask(QrLog::instance().pendingWrites());
  runTask(screen->refresh());
  EXPECT_EQ(shown(screen), (QStringList{QStringLiteral("gameId=3 code=PETR-2"),
                                        QStringLiteral("gameId=3 code=PETR")}));
  // Nobody signed in: nobody's lines.
  signedIn.reset();
  runTask(screen->refresh());
  EXPECT_TRUE(shown(screen).isEmpty());
  // The installed callback refers to the local signedIn, so it has to be taken out before that
  // variable goes out of scope.
  installDataOwnersNow(nullptr, {});
}

}  // namespace
