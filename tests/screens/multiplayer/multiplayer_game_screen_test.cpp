// The game screen against the stand-in server with the real games holder: a move goes out once,
// the bot's reply shows 1.5 s (virtual) later with the board covered until then, the refreshes
// after moves and on the game's interval, the offline and refused moves, the check notice, the
// game-over dialog, the menu, a failed abandon and the chat badge.

#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/app_navigator.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/game_setup_route_screen.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "services/api/api_service.h"
#include "support/games_client.h"
#include "support/manual_waits.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/game_board_area.h"
#include "widgets/multiplayer/game_chat_tab.h"
#include "widgets/multiplayer/game_type_registry.h"

using namespace std::chrono_literals;

namespace multiplayer_game_screen_test {

using testing_support::runTask;
using testing_support::waitUntil;

// A stand-in user with a games holder of their own.
using ScreenUser = testing_support::StandInGamePlayer;

class MultiplayerGameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    AppLifecycleSource::install(&lifecycle);
    me = std::make_unique<ScreenUser>(server, 7, "jana");
    eva = std::make_unique<ScreenUser>(server, 8, "eva");
    navigator = std::make_unique<AppNavigator>();
    navigator->push(new QWidget);
    navigator->resize(480, 800);
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    me.reset();
    eva.reset();
    AppLifecycleSource::install(nullptr);
    ApiConfig::resetForTests();
  }
  GameSession botGame(const char* type, Json config = Json::object()) {
    return runTask(
        me->games->createSession(config, QString::fromLatin1(type), QStringLiteral("random"), {0}));
  }
  // Jana invites Eva, Eva accepts; Jana moves first.
  GameSession peopleGame() {
    const GameSession created = runTask(me->games->createSession(
        Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {8}));
    runTask(eva->games->respondToInvitation(created.nId, true));
    return runTask(me->games->refreshSession(created.nId));
  }
  MultiplayerGameScreen* open(const GameSession& session, QString userId = QStringLiteral("7")) {
    MultiplayerGameScreen::Services services;
    services.games = me->games.get();
    services.api = me->api.get();
    services.userId = [userId]() -> std::optional<QString> { return userId; };
    services.isOnline = [this] { return online; };
    services.wait = waits.waiter();
    services.replaceByRoute = [this](QWidget*, QString location) { ledTo << location; };
    const int earlier = refreshes(session.nId);
    auto* screen = new MultiplayerGameScreen(services, session, false);
    navigator->push(screen);
    // The first refresh after the first frame.
    EXPECT_TRUE(waitUntil([&] { return refreshes(session.nId) > earlier; })) << "the first refresh";
    return screen;
  }
  int posts(qint64 id) const {
    return server.countRequests(QStringLiteral("POST"),
                                QStringLiteral("/api/v2/game/session/%1/move").arg(id));
  }
  int refreshes(qint64 id) const {
    return server.countRequests(QStringLiteral("GET"),
                                QStringLiteral("/api/v2/game/sessions/%1").arg(id));
  }
  static GridBoardView* board(MultiplayerGameScreen* screen) {
    return dynamic_cast<GridBoardView*>(screen->boardArea()->board());
  }
  // Two taps on the cell of "x,y" (column, row), as the player gives them.
  static void play(MultiplayerGameScreen* screen, const QString& move) {
    const QStringList xy = move.split(u',');
    GridBoardView* view = board(screen);
    ASSERT_TRUE(view);
    view->tapCell(xy[1].toInt(), xy[0].toInt());
    view->tapCell(xy[1].toInt(), xy[0].toInt());
  }
  QString snack(QWidget* screen) const {
    SnackBar* bar = SnackBarHost::of(screen)->current();
    return bar ? bar->text() : QString();
  }

  testing_support::ManualWaits waits;
  devserver::DevServer server;
  std::unique_ptr<ScreenUser> me, eva;
  std::unique_ptr<AppNavigator> navigator;
  FakeAppLifecycle lifecycle;
  bool online = true;
  QStringList ledTo;  // where the pages left for
};

TEST_F(MultiplayerGameScreenTest, AgainstTheBotTheBoardStaysCoveredUntilItsReplyIsShown) {
  const GameSession created = botGame("piskvorky", Json{{"size", 7}, {"win_count", 4}});
  MultiplayerGameScreen* screen = open(created);
  EXPECT_FALSE(screen->isPvPGame());
  EXPECT_FALSE(screen->isRefreshTimerActive());  // bot games refresh after each move instead
  ASSERT_TRUE(screen->canAct());
  const int before = refreshes(created.nId);

  play(screen, QStringLiteral("3,3"));
  ASSERT_TRUE(waitUntil([&] { return waits.pending() == 1; }));
  EXPECT_EQ(posts(created.nId), 1);
  EXPECT_TRUE(screen->isSubmitting());
  EXPECT_TRUE(screen->boardArea()->isCovered());
  EXPECT_FALSE(screen->canAct());
  // A tap on the old position, or a second move, goes nowhere while the reply is pending.
  play(screen, QStringLiteral("0,0"));
  runTask(screen->submitMove(QStringLiteral("1,1")));
  EXPECT_EQ(posts(created.nId), 1);
  // The periodic refresh skips its tick meanwhile.
  const int whileSending = refreshes(created.nId);
  screen->refreshTick();
  // A request of the test's own after it: a refresh the tick had sent would have come first.
  runTask(me->api->fetchGameSession(created.nId));
  EXPECT_EQ(refreshes(created.nId), whileSending + 1);
  const QString before1500 = screen->session().sBoardState.value_or(QString());

  waits.advance(1499ms);
  EXPECT_TRUE(screen->isSubmitting());
  EXPECT_EQ(screen->session().sBoardState.value_or(QString()), before1500);
  bool handled = false;
  QObject::connect(screen, &MultiplayerGameScreen::moveHandled, screen, [&] { handled = true; });
  waits.advance(1ms);
  EXPECT_FALSE(screen->isSubmitting());
  EXPECT_FALSE(screen->boardArea()->isCovered());
  EXPECT_NE(screen->session().sBoardState, before1500);  // the bot's stone is there
  EXPECT_TRUE(screen->session().sLastMove);
  EXPECT_FALSE(screen->legalMoves().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return handled; }));
  EXPECT_GT(refreshes(created.nId), before);  // a refresh after every move against the bot
  EXPECT_TRUE(screen->canAct());
  const int idle = refreshes(created.nId);
  screen->refreshTick();
  ASSERT_TRUE(waitUntil([&] { return refreshes(created.nId) > idle; }));
}

// The holder applies a move's answer and the bot's reply, the page shows what it holds: each is
// announced once and reaches the board once, and the board never goes back to an older position.
TEST_F(MultiplayerGameScreenTest, AMoveIsAppliedOnceOneNoticeOneBoardUpdate) {
  struct Row {
    const char* what;
    bool againstTheBot;
  };
  for (const Row& row : {Row{"between people", false}, Row{"against the bot", true}}) {
    SCOPED_TRACE(row.what);
    // The listeners below end with the row.
    const auto listening = std::make_unique<QObject>();
    const GameSession game = row.againstTheBot
                                 ? botGame("piskvorky", Json{{"size", 7}, {"win_count", 4}})
                                 : peopleGame();
    int notices = 0;
    QObject::connect(me->games.get(), &ChangeNotifier::changed, listening.get(),
                     [&] { ++notices; });
    MultiplayerGameScreen* screen = open(game);
    // The page's first refresh is in: nothing else is on its way.
    ASSERT_TRUE(waitUntil([&] { return notices > 0; }));
    ASSERT_TRUE(screen->canAct());
    notices = 0;
    const QString start = screen->session().sBoardState.value_or(QString());
    QStringList shown;  // the board state of each update the board got
    QList<bool> covered;
    const auto heldBoard = [&] {
      for (const GameSession& s : me->games->sessions()) {
        if (s.nId == game.nId) return s.sBoardState.value_or(QString());
      }
      return QString();
    };
    bool handled = false;
    QObject::connect(screen, &MultiplayerGameScreen::moveHandled, listening.get(),
                     [&] { handled = true; });
    play(screen, QStringLiteral("3,3"));
    ASSERT_TRUE(screen->boardArea()->isCovered());  // the move is on its way
    QObject::connect(screen->boardArea(), &MultiplayerBoardArea::paramsSet, listening.get(), [&] {
      shown << screen->boardArea()->params().session.sBoardState.value_or(QString());
      covered << screen->boardArea()->isCovered();
    });
    if (!row.againstTheBot) {
      ASSERT_TRUE(waitUntil([&] { return handled; }));
      EXPECT_EQ(notices, 1);
      ASSERT_EQ(shown.size(), 1) << shown.join(u" | ").toStdString();
      EXPECT_NE(shown[0], start);
      EXPECT_FALSE(covered[0]);
      EXPECT_EQ(shown[0], heldBoard());
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return waits.pending() == 1; }));
    // The user's move, under the cover until the reply is shown.
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(shown.size(), 1) << shown.join(u" | ").toStdString();
    EXPECT_NE(shown[0], start);
    EXPECT_TRUE(covered[0]);
    waits.advance(MultiplayerGameScreen::kBotReplyPause);
    // The reply: one more notice, one more update, the holder's position.
    EXPECT_EQ(notices, 2);
    ASSERT_EQ(shown.size(), 2) << shown.join(u" | ").toStdString();
    EXPECT_NE(shown[1], shown[0]);
    EXPECT_FALSE(covered[1]);
    EXPECT_EQ(shown[1], heldBoard());
    ASSERT_TRUE(waitUntil([&] { return handled; }));
  }
}

TEST_F(MultiplayerGameScreenTest, ABotReversiGamePlayedThroughTheScreenEndsInTheDialog) {
  MultiplayerGameScreen* screen = open(botGame("reversi"));
  QPointer<MultiplayerGameScreen> guard(screen);
  DialogOverlay* dialog = nullptr;
  for (int moves = 0; moves < 64 && !dialog; ++moves) {
    ASSERT_TRUE(waitUntil([&] { return screen->canAct() && !screen->legalMoves().isEmpty(); }))
        << "move " << moves;
    bool handled = false;
    QObject::connect(
        screen, &MultiplayerGameScreen::moveHandled, screen, [&] { handled = true; },
        Qt::SingleShotConnection);
    play(screen, screen->legalMoves().first());
    ASSERT_TRUE(waitUntil([&] { return handled || waits.pending() > 0; }));
    waits.advance(1500ms);
    ASSERT_TRUE(waitUntil([&] { return handled; }));
    dialog =
        screen->window()->findChild<DialogOverlay*>(QStringLiteral("multiplayerGameOverDialog"));
  }
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), QStringLiteral("Hra skončila"));
  EXPECT_FALSE(dialog->isDismissible());
  EXPECT_EQ(screen->session().sStatus, QStringLiteral("finished"));
  QPushButton* back = nullptr;
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Zpět na seznam")) back = button;
  }
  ASSERT_TRUE(back);
  back->click();
  ASSERT_TRUE(waitUntil([&] { return navigator->pages().size() == 1; }));
}

TEST_F(MultiplayerGameScreenTest, BetweenPeopleTheGamesIntervalAndNoRefreshAfterAMove) {
  const GameSession game = peopleGame();
  MultiplayerGameScreen* screen = open(game);
  ASSERT_TRUE(waitUntil([&] { return screen->isRefreshTimerActive(); }));
  EXPECT_EQ(screen->refreshIntervalMs(), 15000);
  EXPECT_EQ(screen->statusBanner()->text(), QStringLiteral("Jsi na tahu!"));
  // Without push messaging nothing can be switched on: no notification banner.
  auto* notifications = screen->findChild<MultiplayerNotificationBanner*>();
  ASSERT_TRUE(notifications);
  EXPECT_FALSE(notifications->isVisible());
  const int before = refreshes(game.nId);
  bool handled = false;
  QObject::connect(screen, &MultiplayerGameScreen::moveHandled, screen, [&] { handled = true; });
  play(screen, QStringLiteral("7,7"));
  ASSERT_TRUE(waitUntil([&] { return handled; }));
  EXPECT_EQ(waits.pending(), 0);
  EXPECT_EQ(refreshes(game.nId), before);  // the next comes with the interval
  EXPECT_EQ(screen->statusBanner()->text(), QStringLiteral("Čeká se na soupeře…"));
  EXPECT_FALSE(screen->canAct());

  GameSession poker = game;
  poker.nId = 990;
  poker.sGameType = QStringLiteral("poker");
  MultiplayerGameScreen* cards = open(poker);
  ASSERT_TRUE(waitUntil([&] { return cards->isRefreshTimerActive(); }));
  EXPECT_EQ(cards->refreshIntervalMs(), 3000);
}

// The creator's page of a battleship game waiting for the opponent leads to the set-up once the
// opponent accepts; a game without a set-up stays on its page.
TEST_F(MultiplayerGameScreenTest, AWaitingGameWithASetUpLeadsToItOnceTheOpponentAccepts) {
  for (const char* type : {"battleship", "piskvorky"}) {
    SCOPED_TRACE(type);
    ledTo.clear();
    const GameSession created = runTask(me->games->createSession(
        Json::object(), QString::fromLatin1(type), QStringLiteral("random"), {8}));
    MultiplayerGameScreen* screen = open(created);
    EXPECT_EQ(screen->statusBanner()->text(), QStringLiteral("Čeká na přijetí soupeřem…"));
    runTask(eva->games->respondToInvitation(created.nId, true));
    const int before = refreshes(created.nId);
    screen->refreshTick();
    ASSERT_TRUE(waitUntil([&] { return refreshes(created.nId) > before; }));
    if (QString::fromLatin1(type) == QStringLiteral("battleship")) {
      ASSERT_TRUE(waitUntil([&] { return !ledTo.isEmpty(); }));
      EXPECT_EQ(ledTo,
                QStringList{QStringLiteral("/home/games/multiplayer/%1/setup").arg(created.nId)});
      // Once: a later refresh does not lead there again.
      int notices = 0;
      const auto listening = std::make_unique<QObject>();
      QObject::connect(me->games.get(), &ChangeNotifier::changed, listening.get(),
                       [&] { ++notices; });
      screen->refreshTick();
      ASSERT_TRUE(waitUntil([&] { return notices > 0; }));
      QCoreApplication::processEvents();  // what the notice queued
      EXPECT_EQ(ledTo.size(), 1);
    } else {
      ASSERT_TRUE(waitUntil([&] { return screen->canAct(); }));
      EXPECT_TRUE(ledTo.isEmpty());
    }
  }
}

TEST_F(MultiplayerGameScreenTest, OfflineNothingGoesOutARefusedMoveLeavesTheBoardAsItWas) {
  const GameSession game = peopleGame();
  MultiplayerGameScreen* screen = open(game);
  online = false;
  play(screen, QStringLiteral("4,4"));
  EXPECT_EQ(snack(screen), QStringLiteral("Jsi offline — tah nelze odeslat"));
  EXPECT_EQ(posts(game.nId), 0);
  EXPECT_FALSE(screen->isSubmitting());
  online = true;

  // Eva's stone at 5,5: a move there is refused.
  runTask(me->games->submitMove(game.nId, QStringLiteral("0,0"), QStringLiteral("move")));
  runTask(eva->games->submitMove(game.nId, QStringLiteral("5,5"), QStringLiteral("move")));
  runTask(screen->refreshSession());
  ASSERT_TRUE(screen->canAct());
  const GameSession shownBefore = screen->session();
  const int refreshesBefore = refreshes(game.nId);
  const int postsBefore = posts(game.nId);
  runTask(screen->submitMove(QStringLiteral("5,5")));
  const QString text = snack(screen);
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("HTTP 422 POST /api/v2/game/session/%1/move").arg(game.nId)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Neplatný tah"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Exception: ")));
  EXPECT_FALSE(screen->isSubmitting());
  EXPECT_EQ(screen->session().sBoardState, shownBefore.sBoardState);
  EXPECT_EQ(me->games->sessions().value(0).sBoardState, shownBefore.sBoardState);
  EXPECT_FALSE(board(screen)->pendingCell());
  // One refresh follows: a position the server refused a move on may be stale.
  ASSERT_TRUE(waitUntil([&] { return refreshes(game.nId) > refreshesBefore; }));
  // The next move goes out and is taken.
  ASSERT_TRUE(screen->canAct());
  play(screen, QStringLiteral("6,6"));
  ASSERT_TRUE(
      waitUntil([&] { return posts(game.nId) == postsBefore + 2 && !screen->isSubmitting(); }));
  EXPECT_NE(screen->session().sBoardState, shownBefore.sBoardState);
  EXPECT_FALSE(screen->canAct());
}

// Offline is a server out of reach, whatever the link said before the move: the move that could
// not reach the server says so as a move refused offline does, and the board stays as it was.
TEST_F(MultiplayerGameScreenTest, AMoveThatCannotReachTheServerSaysOffline) {
  const GameSession game = peopleGame();
  MultiplayerGameScreen* screen = open(game);
  ASSERT_TRUE(screen->canAct());
  const GameSession shownBefore = screen->session();
  server.stop();
  bool handled = false;
  QObject::connect(screen, &MultiplayerGameScreen::moveHandled, [&] { handled = true; });
  play(screen, QStringLiteral("4,4"));
  ASSERT_TRUE(waitUntil([&] { return handled; }));
  EXPECT_EQ(snack(screen), QStringLiteral("Jsi offline — tah nelze odeslat"));
  EXPECT_FALSE(screen->isSubmitting());
  EXPECT_EQ(screen->session().sBoardState, shownBefore.sBoardState);
}

TEST_F(MultiplayerGameScreenTest, CheckIsShownInRedForChessOnlyAndHiddenBoardsRefresh) {
  struct Row {
    const char* type;
    bool check;
    bool refresh;
  };
  const Row rows[] = {{"chess", true, false}, {"dama", false, false}, {"battleship", false, true}};
  qint64 id = 900;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    GameSession session;
    session.nId = ++id;
    session.sGameType = QString::fromLatin1(row.type);
    session.sStatus = QStringLiteral("active");
    session.nCurrentTurnPersonId = 7;
    GameParticipant jana, eva;
    jana.nPersonId = 7;
    eva.nPersonId = 8;
    session.participants = {jana, eva};
    MultiplayerGameScreen* screen = open(session);
    SnackBarHost::of(screen)->hideCurrent();
    devserver::ScriptedAnswer answer;
    answer.body = R"({"data":{"inCheck":true,"nextTurnPersonId":8,"bIsGameOver":false}})";
    server.scriptNext(devserver::Method::Post,
                      QStringLiteral("/api/v2/game/session/%1/move").arg(id), answer);
    const int before = refreshes(id);
    runTask(screen->submitMove(QStringLiteral("e2e4")));
    SnackBar* bar = SnackBarHost::of(screen)->current();
    EXPECT_EQ(bool(bar), row.check);
    if (bar) {
      EXPECT_EQ(bar->text(), QStringLiteral("Šach!"));
      EXPECT_EQ(bar->options().variant, SnackBarVariant::Error);
      EXPECT_EQ(bar->options().duration, 2000ms);
    }
    EXPECT_TRUE(screen->inCheck());
    EXPECT_EQ(refreshes(id) > before, row.refresh);
  }
}

TEST_F(MultiplayerGameScreenTest, TheMenuResignOnlyOnOnesOwnTurnAndAFailedAbandonKeepsTheScreen) {
  const GameSession game = peopleGame();
  auto actions = [](MultiplayerGameScreen* screen) {
    QStringList out;
    if (!screen->menuButton()->isVisibleTo(screen)) return out;
    for (QAction* action : screen->menu()->actions()) out << action->text();
    return out;
  };
  MultiplayerGameScreen* screen = open(game);
  EXPECT_EQ(actions(screen),
            (QStringList{QStringLiteral("Vzdát se"), QStringLiteral("Opustit hru")}));
  GameSession theirs = game;
  theirs.nId = 980;
  theirs.nCurrentTurnPersonId = 8;
  EXPECT_EQ(actions(open(theirs)), QStringList{QStringLiteral("Opustit hru")});
  // Someone who does not play, in a game without a current player: nobody's turn is theirs.
  GameSession nobodys = theirs;
  nobodys.nId = 981;
  nobodys.nCurrentTurnPersonId.reset();
  EXPECT_EQ(actions(open(nobodys, QStringLiteral("99"))),
            QStringList{QStringLiteral("Opustit hru")});
  for (const char* status : {"finished", "waiting"}) {
    GameSession over = theirs;
    over.nId = status[0] == 'f' ? 982 : 983;
    over.sStatus = QString::fromLatin1(status);
    EXPECT_TRUE(actions(open(over)).isEmpty()) << status;
  }

  devserver::ScriptedAnswer failure;
  failure.status = 500;
  failure.body = R"({"error":"Chyba serveru"})";
  server.scriptNext(devserver::Method::Delete,
                    QStringLiteral("/api/v2/game/sessions/%1").arg(game.nId), failure);
  MultiplayerGameScreen* last = open(game);
  QPointer<MultiplayerGameScreen> guard(last);
  auto ended = std::make_shared<bool>(false);
  auto abandon = [](MultiplayerGameScreen* s, std::shared_ptr<bool> done) -> QCoro::Task<void> {
    co_await s->confirmAbandon();
    *done = true;
  };
  spawn(abandon(last, ended), QStringLiteral("test.abandon"));
  DialogOverlay* dialog = nullptr;
  ASSERT_TRUE(
      waitUntil([&] { return (dialog = last->window()->findChild<DialogOverlay*>()) != nullptr; }));
  EXPECT_EQ(dialog->title(), QStringLiteral("Opustit hru?"));
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Opustit")) button->click();
  }
  ASSERT_TRUE(waitUntil([&] { return *ended; }));
  ASSERT_TRUE(guard);
  EXPECT_EQ(navigator->topPage(), last);
  EXPECT_FALSE(snack(last).isEmpty());
  EXPECT_EQ(runTask(me->games->refreshSession(game.nId)).sStatus, QStringLiteral("active"));
}

TEST_F(MultiplayerGameScreenTest, OpeningTheChatTabClearsItsBadgeAndAnEmptyHeldListKeepsTheMoves) {
  const GameSession created = botGame("piskvorky", Json{{"size", 7}, {"win_count", 4}});
  MultiplayerGameScreen* screen = open(created);
  ASSERT_TRUE(waitUntil([&] { return !screen->legalMoves().isEmpty() || screen->canAct(); }));
  me->games->incrementChatUnreadBy(created.nId, 2);
  EXPECT_EQ(screen->scaffold()->tabBadge(1), 2);
  EXPECT_FALSE(screen->chatTab());
  screen->scaffold()->setCurrentIndex(1);
  EXPECT_EQ(me->games->chatUnreadFor(created.nId), 0);
  EXPECT_EQ(screen->scaffold()->tabBadge(1), 0);
  ASSERT_TRUE(screen->chatTab());
  screen->scaffold()->setCurrentIndex(0);

  // A refreshed session without legal moves keeps the ones the screen knows.
  ASSERT_TRUE(waitUntil([&] { return !screen->legalMoves().isEmpty(); }));
  const QStringList known = screen->legalMoves();
  Json bare = runTask(me->api->fetchGameSession(created.nId));
  bare.erase("legalMoves");
  devserver::ScriptedAnswer answer;
  answer.body = QByteArray::fromStdString(Json{{"data", bare}}.dump());
  server.scriptNext(devserver::Method::Get,
                    QStringLiteral("/api/v2/game/sessions/%1").arg(created.nId), answer);
  runTask(screen->refreshSession());
  EXPECT_EQ(screen->legalMoves(), known);
}

// On a desktop window wider than tall the chat is a tab of the side panel, opened by the bar's
// chat button: each opening clears the count, also when the panel opens on the chat again.
TEST_F(MultiplayerGameScreenTest, OnAWideWindowEveryOpeningOfTheChatPanelClearsItsBadge) {
  navigator->resize(1280, 800);
  const GameSession created = botGame("piskvorky", Json{{"size", 7}, {"win_count", 4}});
  MultiplayerGameScreen* screen = open(created);
  ASSERT_TRUE(waitUntil([&] { return screen->scaffold()->isLandscape(); }));
  ASSERT_TRUE(screen->chatButton()->isVisible());
  for (int round = 0; round < 3; ++round) {
    me->games->incrementChatUnreadBy(created.nId, round + 1);  // a line arrives meanwhile
    ASSERT_EQ(screen->scaffold()->tabBadge(1), round + 1) << round;
    QTest::mouseClick(screen->chatButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->scaffold()->isPanelOpen());
    EXPECT_EQ(me->games->chatUnreadFor(created.nId), 0) << round;
    EXPECT_EQ(screen->scaffold()->tabBadge(1), 0) << round;
    EXPECT_TRUE(screen->chatTab()) << round;
    screen->scaffold()->closePanel();
  }
  // The game stands beside the panel: the panel offers the other tabs only and never opens empty.
  EXPECT_EQ(screen->scaffold()->panelTabLabels(),
            QStringList({QStringLiteral("Chat"), QStringLiteral("Pravidla")}));
  screen->scaffold()->setCurrentIndex(0);
  screen->scaffold()->openPanelAtTab(0);
  EXPECT_EQ(screen->scaffold()->panelContentIndex(), 1);
}

// Another window in front changes nothing; hidden, the page stops refreshing; shown again after
// that, it refreshes once and takes up the game's interval.
TEST_F(MultiplayerGameScreenTest, OnlyAPauseStopsTheRefreshesAndTheResumeAfterItRefreshesOnce) {
  const GameSession game = peopleGame();
  MultiplayerGameScreen* screen = open(game);
  ASSERT_TRUE(screen);
  const int before = refreshes(game.nId);
  lifecycle.set(AppLifecycleState::inactive);
  lifecycle.set(AppLifecycleState::resumed);
  // A request of the test's own, sent after anything the page would have sent: only it arrives.
  runTask(me->games->refreshSession(game.nId));
  EXPECT_EQ(refreshes(game.nId), before + 1);
  EXPECT_TRUE(screen->isRefreshTimerActive());

  lifecycle.set(AppLifecycleState::paused);
  EXPECT_FALSE(screen->isRefreshTimerActive());
  lifecycle.set(AppLifecycleState::resumed);
  ASSERT_TRUE(waitUntil([&] { return refreshes(game.nId) == before + 2; }));
  EXPECT_TRUE(screen->isRefreshTimerActive());
  lifecycle.set(AppLifecycleState::resumed);  // a second resume without a pause
  runTask(me->games->refreshSession(game.nId));
  EXPECT_EQ(refreshes(game.nId), before + 3);
}

// The setup route shows a game without a set-up step in its own place: an abandon that the server
// takes closes the route's page, as it closes the game page pushed alone.
TEST_F(MultiplayerGameScreenTest, AGameShownOnTheSetupRouteClosesTheRouteWhenAbandoned) {
  const GameSession game = peopleGame();
  runTask(me->games->loadSessions(true));
  MultiplayerGameScreen* shown = nullptr;
  auto* route = new GameSetupRouteScreen(me->games.get(), game.nId, [&](const GameSession& s) {
    MultiplayerGameScreen::Services services;
    services.games = me->games.get();
    services.api = me->api.get();
    services.userId = []() -> std::optional<QString> { return QStringLiteral("7"); };
    services.isOnline = [] { return true; };
    services.wait = waits.waiter();
    return shown = new MultiplayerGameScreen(services, s, false);
  });
  navigator->push(route);
  QPointer<GameSetupRouteScreen> guard(route);
  ASSERT_TRUE(shown);
  spawn(shown->confirmAbandon(), QStringLiteral("test.abandon"));
  DialogOverlay* dialog = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (dialog = route->window()->findChild<DialogOverlay*>()) != nullptr; }));
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Opustit")) button->click();
  }
  ASSERT_TRUE(waitUntil([&] { return !guard || navigator->topPage() != route; }));
  EXPECT_EQ(runTask(me->games->refreshSession(game.nId)).sStatus, QStringLiteral("abandoned"));
}

// Against the bot the answer's check is the one the player faces after the bot's reply: it shows
// with that reply, never on the board before it.
TEST_F(MultiplayerGameScreenTest, ACheckByTheBotShowsWithItsReplyNotBefore) {
  GameSession session;
  session.nId = 950;
  session.sGameType = QStringLiteral("chess");
  session.sStatus = QStringLiteral("active");
  session.nCurrentTurnPersonId = 7;
  GameParticipant jana, bot;
  jana.nPersonId = 7;
  bot.nPersonId = 0;
  session.participants = {jana, bot};
  MultiplayerGameScreen* screen = open(session);
  SnackBarHost::of(screen)->hideCurrent();
  devserver::ScriptedAnswer answer;
  answer.body = R"({"data":{"inCheck":true,"nextTurnPersonId":7,"bIsGameOver":false,)"
                R"("botMove":{"sMove":"d8h4","bIsGameOver":false,"legalMoves":["e1e2"]}}})";
  server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/game/session/950/move"),
                    answer);
  spawn(screen->submitMove(QStringLiteral("f2f3")), QStringLiteral("test.move"));
  ASSERT_TRUE(waitUntil([&] { return waits.pending() == 1; }));
  EXPECT_FALSE(screen->inCheck());
  EXPECT_FALSE(SnackBarHost::of(screen)->current());
  waits.advance(MultiplayerGameScreen::kBotReplyPause);
  EXPECT_TRUE(screen->inCheck());
  SnackBar* bar = SnackBarHost::of(screen)->current();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Šach!"));
}

// Every registered game's board on the stand-in's demo session of that game, on a phone's
// portrait window and on a desktop's landscape one: the board fits the window and gets the last
// move to highlight; on the wide window the chat sits in the side panel, and each opening of it
// clears the count of lines that came meanwhile.
TEST(MultiplayerGameScreenSizes, EveryBoardFitsAPhoneAndADesktopWindowWithItsChatPanel) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.loadDemoData());
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  constexpr qint64 kLeader = 2;
  testing_support::GamesClient leader(server.url().toString(),
                                      server.store().openSession(kLeader).accessToken, kLeader);
  runTask(leader.games->loadSessions(true));
  testing_support::ManualWaits waits;
  for (const GameTypeInfo& type : gameTypeRegistry()) {
    SCOPED_TRACE(type.id.toStdString());
    std::optional<GameSession> demo;
    for (const GameSession& s : leader.games->sessions()) {
      if (s.sGameType == type.id && s.sStatus == QStringLiteral("active") && !demo) demo = s;
    }
    ASSERT_TRUE(demo) << "the demo data has an active session of every game";
    for (const QSize size : {QSize(480, 800), QSize(1280, 800)}) {
      SCOPED_TRACE(size.width());
      AppNavigator navigator;
      navigator.push(new QWidget);
      navigator.resize(size);
      navigator.show();
      MultiplayerGameScreen::Services services;
      services.games = leader.games.get();
      services.api = leader.api.get();
      services.userId = []() -> std::optional<QString> { return QString::number(kLeader); };
      services.isOnline = [] { return true; };
      services.wait = waits.waiter();
      auto* screen = new MultiplayerGameScreen(services, *demo, true);
      navigator.push(screen);
      const bool wide = size.width() > size.height();
      ASSERT_TRUE(waitUntil([&] {
        return screen->scaffold()->isLandscape() == wide && screen->boardArea()->board() &&
               screen->boardArea()->params().lastMove == demo->sLastMove;
      }));
      EXPECT_TRUE(screen->boardArea()->params().highlightLastMove);
      QWidget* board = screen->boardArea()->board();
      ASSERT_TRUE(waitUntil([&] { return board->isVisible() && !board->size().isEmpty(); }));
      const QRect shown(board->mapTo(&navigator, QPoint(0, 0)), board->size());
      EXPECT_TRUE(navigator.rect().contains(shown))
          << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
      EXPECT_GE(std::min(shown.width(), shown.height()), 300)
          << shown.width() << "x" << shown.height();
      if (!wide) continue;
      ASSERT_TRUE(screen->chatButton()->isVisible());
      for (int round = 1; round <= 2; ++round) {
        leader.games->incrementChatUnreadBy(demo->nId, round);
        QTest::mouseClick(screen->chatButton(), Qt::LeftButton);
        EXPECT_TRUE(screen->scaffold()->isPanelOpen());
        EXPECT_EQ(screen->scaffold()->tabBadge(1), 0) << round;
        EXPECT_EQ(leader.games->chatUnreadFor(demo->nId), 0) << round;
        screen->scaffold()->closePanel();
      }
    }
  }
  ApiConfig::resetForTests();
}

}  // namespace multiplayer_game_screen_test
