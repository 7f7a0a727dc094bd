// The player's game page against the stand-in server, the real QR holder and its caches: the
// keyboard-wedge capture (focus, buffer, one scan at a time), the fanfare's edge cases, the
// queue's banner and its send, the tab index shared by the narrow and the wide layout, and the
// reload after the scan page.

#include "screens/qr/game_detail_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "models/diary/pending_changes.h"
#include "platform/audio/fake_wav_player.h"
#include "platform/audio/wav_player.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "providers/qr_games_provider.h"
#include "screens/screen_window_env.h"
#include "services/diagnostics/file_log.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "widgets/common/dialogs.h"

namespace {

using testing_support::runTask;

// Runs the game page in a window against a local server, with a real QrGamesProvider and database
// behind it, while the scanner setting, the navigation and the result display are replaced by
// simple recorders. Typed keys go to the focused widget, and a finished code travels from the page
// through the holder to the server. It comes back as an entry in `results`, as a queued scan or as
// a counted request. Tests hold answers at the server to keep a scan on its way, and must release
// or fail them before they expect it to end.
class GameDetailScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    // The signed-in account is the stand-in's session: queued scans are its own.
    SecureStore::install(&tokens);
    runTask(database.init());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto& qr = client.server.store().qr();
    game = qr.addGame({.name = "Les", .mode = "free", .started = now.addSecs(-600)});
    qr.addCheckpoint({.gameId = game, .code = "A", .order = 1, .points = 3});
    qr.addCheckpoint({.gameId = game, .code = "B", .order = 2, .points = 4});
    other = qr.addGame({.name = "Řeka", .mode = "free", .started = now.addSecs(-600)});
    qr.addCheckpoint({.gameId = other, .code = "R", .order = 1, .points = 1});
    withDisabled = qr.addGame({.name = "Louka", .mode = "free", .started = now.addSecs(-600)});
    qr.addCheckpoint({.gameId = withDisabled, .code = "L", .order = 1, .points = 1});
    qr.addCheckpoint(
        {.gameId = withDisabled, .code = "M", .order = 2, .points = 1, .disabled = true});
    // Installed before a page can open, so that a fanfare is recorded in `player.played`.
    WavPlayer::install(&player);
    openWindow();
    showWindow();
  }
  void TearDown() override {
    // The window closes while the player and the store are still installed. Both are members of
    // this fixture, so the global pointers to them are cleared before they are destroyed.
    closeWindow();
    WavPlayer::install(nullptr);
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }

  // Builds the page's record by hand, tied to the server's game by its id alone. `ended` sets the
  // end in this record only, and the server's game goes on running.
  QrGame gameRecord(qint64 id, bool ended = false) {
    QrGame record;
    record.nId = id;
    record.sName = QStringLiteral("Hra");
    record.sMode = QStringLiteral("free");
    record.dtStarted = QDateTime::currentDateTimeUtc().addSecs(-600);
    if (ended) record.dtEnded = QDateTime::currentDateTimeUtc();
    return record;
  }

  GameDetailScreen* open(qint64 id, bool ended = false) {
    GameDetailScreen::Services services;
    // Reads the member on each call, so a test changes `wedge` before it opens the page.
    services.useHwScanner = [this] { return wedge; };
    // Completes at once, as if the scan page had been opened and closed again straight away.
    services.pushAndWait = [this](QString location, std::any) -> QCoro::Task<void> {
      scanPages << location;
      co_return;
    };
    services.push = [this](const QString& location) { pushed << location; };
    // Records the result and completes at once, so a page awaiting it carries on as if the player
    // had already dismissed it.
    services.showResult = [this](QWidget*, QrScanResult result) -> QCoro::Task<void> {
      results << result;
      co_return;
    };
    auto* screen =
        new GameDetailScreen(&holder, gameRecord(id, ended), std::nullopt, std::move(services));
    navigator->push(screen, QStringLiteral("/home/games/qr/%1").arg(id));
    // The holder may still have another game from before, or be in the middle of a load, so both
    // the id and the end of loading are checked.
    EXPECT_TRUE(screen_test::waitFor([&] {
      return holder.currentGame() && holder.currentGame()->nId == id && !holder.isGameLoading();
    }));
    return screen;
  }

  // Counts requests as they arrive, whatever their answer: held ones and those answered with 503
  // are included.
  int scansSent() const {
    return client.server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/qr/scan"));
  }
  int loads(qint64 id) const {
    return client.server.countRequests(QStringLiteral("GET"),
                                       QStringLiteral("/api/v2/qr/checkpoints/%1").arg(id));
  }
  // Keys go where a real keyboard's would: to the focused widget, or to the window when nothing
  // has the focus. A page that lacks the focus is therefore not typed into directly.
  void type(const QString& text) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClicks(target, text);
  }
  void enter() {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key_Return);
  }
  // Codes alternate starting with B, so queue(3) stores B, A, B. The repeated code stays a
  // separate entry and counts as its own scan in the banner.
  void queue(int count) {
    for (int i = 0; i < count; ++i) {
      PendingQrScan scan;
      scan.nId = game;
      scan.sCode = i % 2 ? QStringLiteral("A") : QStringLiteral("B");
      scan.dtScannedAt = QDateTime::currentDateTime();
      // Waits until the scan is stored, so the queue is complete before a test opens its page.
      runTask(holder.enqueueScan(scan));
    }
  }

  // The order of these members matters: the client is built on the tokens, and the holder on the
  // client and the database. They are destroyed in reverse, so the holder goes before what it
  // points to.
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  QrGamesProvider holder{client.api.get(), &database};
  FakeWavPlayer player;
  qint64 game = 0;
  qint64 other = 0;
  qint64 withDisabled = 0;
  bool wedge = true;
  QStringList scanPages;
  QStringList pushed;
  // Answers the page chose to show. A scan that went to the offline queue adds nothing here.
  QList<QrScanResult> results;
};

TEST_F(GameDetailScreenTest, WithTheSettingOffThePageNeverTakesTheKeys) {
  wedge = false;
  GameDetailScreen* screen = open(game);
  // There is no event to wait for when nothing should happen, so a fixed pause gives the page time
  // to take the focus wrongly.
  QTest::qWait(50);
  EXPECT_FALSE(screen->hasFocus());
  type(QStringLiteral("A"));
  enter();
  QTest::qWait(50);
  EXPECT_TRUE(screen->wedgeBuffer().isEmpty());
  EXPECT_EQ(scansSent(), 0);
}

TEST_F(GameDetailScreenTest, TheWedgeHoldsTheFocusAndTakesOneLineAtATime) {
  GameDetailScreen* screen = open(game);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
  // A text with a space is no code: emptied, nothing sent, the focus kept.
  type(QStringLiteral("cp 7"));
  // The space is accepted into the buffer. The text is judged as a whole when Return ends it.
  EXPECT_EQ(screen->wedgeBuffer(), QStringLiteral("cp 7"));
  enter();
  EXPECT_TRUE(screen->wedgeBuffer().isEmpty());
  QTest::qWait(50);
  EXPECT_EQ(scansSent(), 0);
  EXPECT_TRUE(screen->hasFocus());
  // 250 characters are typed and the buffer stops growing at kWedgeLimit, with the rest dropped.
  type(QString(250, u'X'));
  EXPECT_EQ(screen->wedgeBuffer().size(), GameDetailScreen::kWedgeLimit);
  // Ends the overlong line. The total of one scan checked further down also shows that this text
  // was not sent.
  enter();

  // A focus taken away comes back on the next frame while the page is on top.
  screen->findChild<QToolButton*>(QStringLiteral("qrGameRefresh"))->setFocus();
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));

  // The same code again while it is on its way is a double read: dropped.
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/scan"));
  type(QStringLiteral("A"));
  enter();
  // One held request means the scan has reached the server and its answer is being kept back.
  EXPECT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 1; }));
  EXPECT_TRUE(screen->isScanning());
  type(QStringLiteral("A"));
  enter();
  // Gives a wrongly sent second request time to arrive before the count is checked.
  QTest::qWait(100);
  EXPECT_EQ(client.server.heldCount(), 1);
  // The repeated code is not put behind the first one either, so it cannot go out later.
  EXPECT_TRUE(screen->waitingCodes().isEmpty());
  client.server.releaseHeld();
  EXPECT_TRUE(screen_test::waitFor([&] { return results.size() == 1; }));
  EXPECT_TRUE(results[0].bAccepted);
  EXPECT_EQ(scansSent(), 1);
  EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isScanning() && screen->hasFocus(); }));

  // A dialog over the page keeps its focus.
  auto* dialog = new DialogOverlay(screen);
  auto* field = new QLineEdit;
  dialog->body()->addWidget(field);
  dialog->setInitialFocus(field);
  dialog->open();
  EXPECT_TRUE(screen_test::waitFor([&] { return field->hasFocus(); }));
  // Longer than the page needed above to take its focus back, so a page that ignored the dialog
  // would have done so by now.
  QTest::qWait(100);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_FALSE(screen->hasFocus());
  // The dialog is closed here, before the fixture takes the window down.
  dialog->finish(std::nullopt);
}

TEST_F(GameDetailScreenTest, ADifferentCodeWaitsBehindAHangingScanAndThePageSaysSo) {
  auto& qr = client.server.store().qr();
  qr.addCheckpoint({.gameId = game, .code = "TYM-1", .order = 3, .points = 1});
  qr.addCheckpoint({.gameId = game, .code = "TYM-2", .order = 4, .points = 1});
  // The log is shared by the whole program, so it is emptied first and the lines counted below
  // come from this test.
  runTask(QrLog::clear());
  GameDetailScreen* screen = open(game);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
  // The network hangs: the first scan's answer does not come.
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/scan"));
  type(QStringLiteral("TYM-1"));
  enter();
  ASSERT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 1; }));
  type(QStringLiteral("TYM-2"));
  enter();
  type(QStringLiteral("TYM-1"));  // the first label read again: a double read
  enter();
  type(QStringLiteral("TYM-2"));  // and the second
  enter();
  // Four reads leave one waiting code: TYM-1 is on its way, TYM-2 waits, the second TYM-1 matches
  // the one on its way and the second TYM-2 matches the one waiting. The last two are the drops
  // counted in the log.
  EXPECT_EQ(screen->waitingCodes(), QStringList{QStringLiteral("TYM-2")});
  auto* line = screen->findChild<QLabel*>(QStringLiteral("qrWedgeWaitingText"));
  ASSERT_TRUE(line);
  EXPECT_TRUE(screen_test::waitFor([&] { return line->isVisible(); }));
  EXPECT_EQ(line->text(), QStringLiteral("Čeká na předchozí sken: TYM-2"));
  // It follows the language as the page's other texts do.
  AppLocalizations::setLocale(QStringLiteral("en"));
  // Looks the label up on each pass instead of using `line`, so the check still holds if the page
  // builds a new label for the new language.
  EXPECT_TRUE(screen_test::waitFor([&] {
    auto* now = screen->findChild<QLabel*>(QStringLiteral("qrWedgeWaitingText"));
    return now && now->text() == QStringLiteral("Waiting for the previous scan: TYM-2");
  }));
  AppLocalizations::setLocale(QStringLiteral("cs"));
  // Log entries may still be on their way to the file, so the writes are awaited before reading or
  // the last lines could be missing.
  runTask(QrLog::instance().pendingWrites());
  QStringList lines;
  for (const FileLogEntry& entry : runTask(QrLog::read())) {
    lines << entry.event + QStringLiteral(" ") + entry.detail;
  }
  EXPECT_TRUE(lines.contains(QStringLiteral("scan-waiting gameId=%1 code=TYM-2").arg(game)))
      << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("scan-dropped")).size(), 2);

  // The first answer comes; the second code goes then, and not before.
  EXPECT_EQ(client.server.heldCount(), 1);
  // One release is enough for both codes: the second request goes out after it and is answered
  // without being held.
  client.server.releaseHeld();
  EXPECT_TRUE(screen_test::waitFor([&] { return results.size() == 2; }));
  EXPECT_EQ(scansSent(), 2);
  EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isScanning(); }));
  EXPECT_TRUE(screen->waitingCodes().isEmpty());
  // The label is expected to be gone from the page once nothing waits, not merely hidden.
  EXPECT_TRUE(screen_test::waitFor(
      [&] { return !screen->findChild<QLabel*>(QStringLiteral("qrWedgeWaitingText")); }));
  EXPECT_TRUE(results[0].bAccepted);
  EXPECT_TRUE(results[1].bAccepted);
}

TEST_F(GameDetailScreenTest, OfflineEachWedgeCodeTakesTheOfflineStepOnce) {
  const qint64 chain = client.server.store().qr().addGame(
      {.name = "Řetěz", .mode = "chain", .started = QDateTime::currentDateTimeUtc().addSecs(-60)});
  client.server.store().qr().addCheckpoint(
      {.gameId = chain, .code = "C1", .order = 1, .points = 1});
  client.server.store().qr().addCheckpoint(
      {.gameId = chain, .code = "C2", .order = 2, .points = 1});
  QrGame record = gameRecord(chain);
  record.sMode = QStringLiteral("chain");
  // Built here instead of through open(), which makes a record of the "free" mode. The navigation
  // services stay unset, as this test opens no other page.
  GameDetailScreen::Services services;
  services.useHwScanner = [] { return true; };
  services.showResult = [this](QWidget*, QrScanResult result) -> QCoro::Task<void> {
    results << result;
    co_return;
  };
  auto* screen = new GameDetailScreen(&holder, record, std::nullopt, std::move(services));
  navigator->push(screen, QStringLiteral("/home/games/qr/%1").arg(chain));
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus() && !holder.isGameLoading(); }));

  // No answer to the scan, then a slow clock check: the page's offline step is under way.
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/"));
  type(QStringLiteral("C1"));
  enter();
  // The hold covers all paths under /api/v2/qr/, and the one request held at this point is the
  // scan of C1.
  ASSERT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 1; }));
  client.server.releaseHeldAs(503, R"({"error":"down"})");
  // Set again straight after the release, so that the clock check brought on by the failed scan is
  // held too.
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/"));
  // The request for the list of games is the clock check. Its arrival shows that the offline step
  // for C1 has begun.
  ASSERT_TRUE(screen_test::waitFor([&] {
    return client.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/qr/games")) ==
           1;
  }));
  EXPECT_TRUE(screen->isScanning());
  // The scanner reads C1 again and then C2, quickly, while the clock is asked.
  type(QStringLiteral("C1"));
  enter();
  type(QStringLiteral("C2"));
  enter();
  // C1 still counts as being on its way during its offline step, so its second read is dropped and
  // only C2 waits.
  EXPECT_EQ(screen->waitingCodes(), QStringList{QStringLiteral("C2")});
  // C2 gets no answer either, and its clock check answers at once.
  client.server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/qr/scan"),
                           devserver::ScriptedAnswer{.status = 503, .body = R"({"error":"down"})"});
  // The hold ends before the clock check is released, because that release lets C2 go out. Its
  // scan then meets the scripted 503, and its own clock check is not held.
  client.server.stopHolding();
  client.server.releaseHeld();
  ASSERT_TRUE(screen_test::waitFor([&] { return holder.pendingCountForGame(chain) == 2; }));
  EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isScanning(); }));
  QStringList codes;
  for (const PendingQrScan& scan : holder.pendingScansForGame(chain)) codes << scan.sCode;
  // The queue keeps the order in which the codes were read.
  EXPECT_EQ(codes, (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
  // Each code went out once and was queued once; nothing was answered.
  EXPECT_EQ(scansSent(), 2);
  EXPECT_TRUE(results.isEmpty());
  EXPECT_EQ(snackBarText(), QStringLiteral("Sken uložen offline, synchronizuje se po připojení"));
  // Leaves time for a wrong second entry to appear before the count is taken again.
  QTest::qWait(50);
  EXPECT_EQ(holder.pendingCountForGame(chain), 2);
}

TEST_F(GameDetailScreenTest, CodesOnTheRoadWhenThePageGoesAreQueuedOnceAndSentOnce) {
  auto& qr = client.server.store().qr();
  qr.addCheckpoint({.gameId = game, .code = "TYM-1", .order = 3, .points = 1});
  qr.addCheckpoint({.gameId = game, .code = "TYM-2", .order = 4, .points = 1});
  // A page underneath is needed, so that the game page can be closed with maybePop().
  navigator->push(new QWidget, QStringLiteral("/home/games/qr"));
  GameDetailScreen* screen = open(game);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/scan"));
  type(QStringLiteral("TYM-1"));
  enter();
  ASSERT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 1; }));
  type(QStringLiteral("TYM-2"));
  enter();
  ASSERT_EQ(screen->waitingCodes(), QStringList{QStringLiteral("TYM-2")});

  // The player goes back while the first answer hangs: neither code may go with the page.
  QPointer<GameDetailScreen> page(screen);
  ASSERT_TRUE(navigator->maybePop());
  ASSERT_TRUE(screen_test::waitFor([&] { return !page; }));
  // Both codes are in the queue now: the one whose request has no answer yet and the one that had
  // not been sent. Nothing counts as on its way any more.
  EXPECT_EQ(holder.pendingCountForGame(game), 2);
  EXPECT_EQ(holder.scansOnTheirWay(), 0);
  // The held answer fails after all: its code is queued already, and only once.
  client.server.stopHolding();
  // A failed scan normally ends in the queue. This failure arrives when the code is already there,
  // and must not add it a second time.
  client.server.releaseHeldAs(503, R"({"error":"down"})");
  ASSERT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 0; }));
  EXPECT_TRUE(screen_test::waitFor([&] { return holder.scansOnTheirWay() == 0; }));
  QTest::qWait(50);
  QStringList codes;
  for (const PendingQrScan& scan : holder.pendingScansForGame(game)) codes << scan.sCode;
  EXPECT_EQ(codes, (QStringList{QStringLiteral("TYM-1"), QStringLiteral("TYM-2")}));
  EXPECT_EQ(scansSent(), 1) << "the waiting code was queued, not sent";

  // The network is back: both go, each once.
  EXPECT_EQ(runTask(holder.syncPending(game)), 2);
  EXPECT_EQ(holder.pendingCountForGame(game), 0);
  // The two queued scans travel together in a single sync request.
  EXPECT_EQ(client.server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/qr/sync")),
            1);
  // Comparing scans with distinct checkpoints rules out a repeat: two scans of the same checkpoint
  // would leave one id in the set.
  QSet<qint64> found;
  for (const auto& scan : qr.scans()) found << scan.checkpointId;
  EXPECT_EQ(qr.scans().size(), 2);
  EXPECT_EQ(found.size(), 2);
}

TEST_F(GameDetailScreenTest, AnExitWhileAScanHangsQueuesItAndALateAnswerTakesItOutAgain) {
  auto& qr = client.server.store().qr();
  qr.addCheckpoint({.gameId = game, .code = "TYM-1", .order = 3, .points = 1});
  GameDetailScreen* screen = open(game);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/scan"));
  type(QStringLiteral("TYM-1"));
  enter();
  ASSERT_TRUE(screen_test::waitFor([&] { return client.server.heldCount() == 1; }));
  // A scan without an answer is counted apart from the queue, so at this point it is one on its
  // way and none pending.
  EXPECT_EQ(holder.scansOnTheirWay(), 1);
  EXPECT_EQ(holder.pendingCountForGame(game), 0);
  // What the holder's stop does at a sign-out: the question then counts the scan.
  EXPECT_EQ(holder.queueScansOnTheirWay(), QStringList{QStringLiteral("TYM-1")});
  // The second call finds nothing left to move and returns an empty list, and the queue still
  // holds a single entry.
  EXPECT_EQ(holder.queueScansOnTheirWay(), QStringList()) << "once";
  EXPECT_EQ(holder.pendingCountForGame(game), 1);
  // The exit was declined and the answer comes after all: the server has it, the queue not.
  client.server.stopHolding();
  client.server.releaseHeld();
  // The page still shows the result, although the scan had been queued in the meantime.
  ASSERT_TRUE(screen_test::waitFor([&] { return results.size() == 1; }));
  EXPECT_TRUE(results[0].bAccepted);
  // The accepted answer has to take the entry out, otherwise the next sync would send a scan the
  // server already has.
  EXPECT_EQ(holder.pendingCountForGame(game), 0);
  EXPECT_EQ(holder.scansOnTheirWay(), 0);
  EXPECT_EQ(qr.scans().size(), 1);
}

TEST_F(GameDetailScreenTest, AnEndedGameHasNoScanButtonButTheWedgeStillSends) {
  // The game is ended in the page's record only. The server's game still runs, so the typed code
  // gets an answer.
  GameDetailScreen* screen = open(game, true);
  EXPECT_EQ(screen->scanButton(), nullptr);
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
  type(QStringLiteral("A"));
  enter();
  EXPECT_TRUE(screen_test::waitFor([&] { return results.size() == 1; }));
  EXPECT_EQ(scansSent(), 1);
  closeWindow();
  openWindow();
  showWindow();
  // The same game without an end does have the button, which shows that the end is what removed it
  // above.
  GameDetailScreen* running = open(game);
  ASSERT_NE(running->scanButton(), nullptr);
}

TEST_F(GameDetailScreenTest, TheFanfareSoundsOnlyWhenThePageSeesTheSetComplete) {
  struct Case {
    const char* label;
    QStringList scannedBefore;   // of the page's game, before it opens
    bool loadedBefore;           // the page's game is what the holder holds at the first frame
    bool anotherCompleteBefore;  // else another complete game is
    // Typed as wedge input after the page has opened and taken the focus.
    QStringList scannedOnPage;
    bool secondDisabled;
    int fanfares;
  };
  // With two checkpoints each, case one opens at 2 of 2 and stays silent, and case two goes from 1
  // to 2 on the page and sounds once. Case three ends at 1 of 2, as the disabled checkpoint still
  // belongs to the set. In case four the holder goes from another complete game to this complete
  // one, which is a change of game and not a completion.
  const Case cases[] = {
      {"complete at the first evaluation", {"A", "B"}, true, false, {}, false, 0},
      {"incomplete, then complete", {"A"}, true, false, {"B"}, false, 1},
      {"a disabled checkpoint never found", {}, true, false, {"A"}, true, 0},
      {"after another complete game", {"A", "B"}, false, true, {}, false, 0},
  };
  auto& qr = client.server.store().qr();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The number is appended to the codes, so "A" becomes "A2" in the second case.
    ++round;
    // Each case its own games: codes are the server's across all games.
    const auto codeOf = [round](const QString& code) { return code + QString::number(round); };
    const qint64 page =
        qr.addGame({.name = "Hra", .mode = "free", .started = QDateTime::currentDateTimeUtc()});
    qr.addCheckpoint(
        {.gameId = page, .code = codeOf(QStringLiteral("A")), .order = 1, .points = 1});
    qr.addCheckpoint({.gameId = page,
                      .code = codeOf(QStringLiteral("B")),
                      .order = 2,
                      .points = 1,
                      .disabled = c.secondDisabled});
    // These scans go through the holder before the page exists, so they add nothing to `results`.
    for (const QString& code : c.scannedBefore) runTask(holder.scan(codeOf(code), page));
    if (c.loadedBefore) runTask(holder.loadGame(page));
    if (c.anotherCompleteBefore) {
      const qint64 done =
          qr.addGame({.name = "Jiná", .mode = "free", .started = QDateTime::currentDateTimeUtc()});
      qr.addCheckpoint(
          {.gameId = done, .code = codeOf(QStringLiteral("Z")), .order = 1, .points = 1});
      runTask(holder.scan(codeOf(QStringLiteral("Z")), done));
      // Loaded last, so this finished game is the one the holder has when the page opens.
      runTask(holder.loadGame(done));
    }
    // The player and the results are shared by all cases. Clearing them here leaves only what
    // happens from the opening of this page on.
    player.played.clear();
    results.clear();
    GameDetailScreen* screen = open(page);
    EXPECT_TRUE(screen_test::waitFor([&] { return screen->hasFocus(); }));
    for (const QString& code : c.scannedOnPage) {
      type(codeOf(code));
      enter();
      // `results` is cleared once per case, so this condition suits rows with at most one code
      // typed on the page.
      EXPECT_TRUE(screen_test::waitFor([&] { return results.size() == 1; }));
      EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isScanning(); }));
      // A scan may set off a reload, and it has to finish before the sounds are counted.
      EXPECT_TRUE(screen_test::waitFor([&] { return !holder.isGameLoading(); }));
    }
    // Leaves time for a late fanfare or for one too many.
    QTest::qWait(100);
    EXPECT_EQ(player.played.size(), c.fanfares);
    // The next case's page is the only one listening.
    closeWindow();
    openWindow();
    showWindow();
  }
}

TEST_F(GameDetailScreenTest, QueuedScansShowTheirBannerAndSendNowReportsWhatHappened) {
  queue(3);
  GameDetailScreen* screen = open(game);
  auto* action = screen->findChild<QToolButton*>(QStringLiteral("qrQueueAction"));
  ASSERT_TRUE(action);
  EXPECT_TRUE(action->isVisibleTo(screen));
  EXPECT_EQ(action->text(), QStringLiteral("3 offline"));
  auto* text = screen->findChild<QLabel*>(QStringLiteral("qrPendingBannerText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), QStringLiteral("3 skeny čekají na odeslání"));

  // Unreachable: said so, with the reason, and the banner stays.
  const quint16 port = client.server.port();
  client.server.stop();
  // Called directly instead of through the button, so that runTask returns only when the attempt
  // is over and the message can be read.
  runTask(screen->syncPending());
  // Only the beginning is compared, because the reason that follows depends on the network error.
  EXPECT_TRUE(snackBarText().startsWith(QStringLiteral("Odeslání se nezdařilo: ")))
      << snackBarText().toStdString();
  EXPECT_EQ(holder.pendingCountForGame(game), 3);
  EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("qrPendingBannerText")));

  ASSERT_TRUE(client.server.start(port));
  // Looked up after the failed attempt, so the button belongs to the banner as it is now shown.
  auto* send = screen->findChild<QPushButton*>(QStringLiteral("qrSendNow"));
  ASSERT_TRUE(send);
  send->click();
  // The click does not wait for the send, so the test watches for its message.
  EXPECT_TRUE(screen_test::waitFor(
      [&] { return snackBarText() == QStringLiteral("3 skeny úspěšně synchronizovány"); }));
  // The button is hidden when the queue is empty, but the object stays and the pointer taken
  // earlier is still used here.
  EXPECT_TRUE(screen_test::waitFor([&] { return !action->isVisibleTo(screen); }));
  runTask(screen->syncPending());
  EXPECT_EQ(snackBarText(), QStringLiteral("Nic k synchronizaci"));
}

TEST_F(GameDetailScreenTest, ASendHeldByAUserSwitchSaysItWaitsAndFailsNothing) {
  queue(2);
  // The flag is shared with the hold function, because the holder is a fixture member and keeps
  // that function after the test's local variables are gone.
  auto held = std::make_shared<bool>(true);
  holder.setHold([held] { return *held; });
  GameDetailScreen* screen = open(game);
  // Returns while the hold is still on: the send does not wait for the switch, it reports the hold
  // and ends.
  runTask(screen->syncPending());
  // Nothing was tried: no failure, no request, the scans still there.
  EXPECT_EQ(snackBarText(), GameDetailScreen::heldText());
  // The hold is checked before anything is sent, so the server sees no sync request at all.
  EXPECT_EQ(client.server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/qr/sync")),
            0);
  EXPECT_EQ(holder.pendingCountForGame(game), 2);
  // The switch answered: the same button sends them.
  *held = false;
  runTask(screen->syncPending());
  EXPECT_EQ(snackBarText(), QStringLiteral("2 skeny úspěšně synchronizovány"));
  EXPECT_EQ(holder.pendingCountForGame(game), 0);
}

TEST_F(GameDetailScreenTest, ThePendingTextsFollowEachLanguagesPlurals) {
  struct Row {
    int n;
    const char* cs;
    const char* en;
  };
  // Czech has three forms in these rows, for 1, for 3 and for 5, where English only tells one from
  // many. The Czech verb changes with them: "čeká", "čekají", "čeká".
  const Row rows[] = {{1, "1 sken čeká na odeslání", "1 scan waiting to be sent"},
                      {3, "3 skeny čekají na odeslání", "3 scans waiting to be sent"},
                      {5, "5 skenů čeká na odeslání", "5 scans waiting to be sent"}};
  for (const Row& row : rows) {
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EXPECT_EQ(AppLocalizations::of().qrGamePendingBanner(row.n), QString::fromUtf8(row.cs));
    AppLocalizations::setLocale(QStringLiteral("en"));
    EXPECT_EQ(AppLocalizations::of().qrGamePendingBanner(row.n), QString::fromUtf8(row.en));
  }
  // Set before the page is created, so that it builds its banner and its button in English from
  // the start.
  AppLocalizations::setLocale(QStringLiteral("en"));
  queue(1);
  GameDetailScreen* screen = open(game);
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("qrPendingBannerText"))->text(),
            QStringLiteral("1 scan waiting to be sent"));
  EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("qrQueueAction"))->text(),
            QStringLiteral("1 offline"));
}

TEST_F(GameDetailScreenTest, TheSidebarAndTheTabsShareTheSelectedTab) {
  GameDetailScreen* screen = open(game);
  window->resize(1300, 800);
  // The resize takes effect through events, so the change of layout is awaited.
  EXPECT_TRUE(screen_test::waitFor([&] { return screen->isWide(); }));
  EXPECT_TRUE(screen->sidebar()->isVisibleTo(screen));
  EXPECT_EQ(screen->sidebar()->width(), GameDetailScreen::kSidebarWidth);
  EXPECT_FALSE(screen->tabBar()->isVisibleTo(screen));
  // Entries count from zero, so this is the third one, with the same index as its tab.
  screen->sidebar()->entry(2)->click();
  EXPECT_EQ(screen->currentTab(), 2);
  window->resize(480, 820);
  EXPECT_TRUE(screen_test::waitFor([&] { return !screen->isWide(); }));
  // The tab bar was hidden when the sidebar was clicked, and still has to show that choice when it
  // appears.
  EXPECT_EQ(screen->tabBar()->currentIndex(), 2);
  screen->tabBar()->setCurrentIndex(1);
  // The same in the other direction: the hidden sidebar follows a choice made on the tabs.
  EXPECT_EQ(screen->sidebar()->current(), 1);
}

TEST_F(GameDetailScreenTest, BackFromTheScanPageReloadsTheGame) {
  GameDetailScreen* screen = open(game);
  // Opening the page has already loaded the game, so the reload is measured from this count.
  const int before = loads(game);
  // The replaced pushAndWait completes at once, so the click covers both going to the scan page
  // and coming back.
  screen->scanButton()->click();
  EXPECT_TRUE(screen_test::waitFor([&] { return loads(game) == before + 1; }));
  EXPECT_EQ(scanPages, QStringList{QStringLiteral("/home/games/qr/%1/scan").arg(game)});
}

}  // namespace
