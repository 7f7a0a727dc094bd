// The correspondence games' lists (the page and the catalogue's panel) with the real games holder
// on the stand-in server: the status vocabulary, the players line and the local date, the
// invitation text, the filter proxy against filterMultiplayerSessions, the chips, the headings and
// empty texts, the error texts of both, answering invitations shared by both views, opening a
// session, and the setup route.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "models/multiplayer/multiplayer_game_labels.h"
#include "models/multiplayer/multiplayer_time.h"
#include "navigation/app_navigator.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/game_setup_route_screen.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "support/prague_time_zone.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "widgets/common/chip.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/multiplayer_right_panel.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

namespace multiplayer_session_list_test {

using testing_support::runTask;
using testing_support::waitUntil;

// Builds a player with just the fields these tests compare. The name is read as UTF-8 because
// displayed names may hold Czech letters; the status is plain ASCII, so Latin-1 is enough.
GameParticipant participant(qint64 id, const char* name, const char* status) {
  GameParticipant p;
  p.nPersonId = id;
  p.sDisplayName = QString::fromUtf8(name);
  p.sStatus = QString::fromLatin1(status);
  return p;
}

// Leaves participants empty, so a test that needs names adds them itself. myTurn defaults to
// false, and the filter test sets it on some rows.
GameSession session(qint64 id, const char* type, const char* status, bool myTurn = false) {
  GameSession s;
  s.nId = id;
  s.sGameType = QString::fromLatin1(type);
  s.sStatus = QString::fromLatin1(status);
  s.bIsMyTurn = myTurn;
  return s;
}

// The last row is a status outside the known vocabulary: its label falls back to the raw status
// text, and its colour to the grey that "finished" also uses.
TEST(MultiplayerSessionViews, StatusLabelsAndColoursWithUnknownOnGrey) {
  struct Row {
    const char* status;
    const char* label;
    QRgb color;
  };
  const Row rows[] = {
      {"waiting", "Čeká", 0xFF9800},       {"setup", "Rozmísťování", 0x2196F3},
      {"active", "Probíhá", 0x4CAF50},     {"finished", "Ukončeno", 0x9E9E9E},
      {"abandoned", "Opuštěno", 0xF44336}, {"paused", "paused", 0x9E9E9E},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    EXPECT_EQ(multiplayerStatusLabel(QString::fromLatin1(row.status)),
              QString::fromUtf8(row.label));
    // QColor::rgb() carries the alpha in its top byte, while the table holds plain RRGGBB values.
    // The mask drops the alpha, so 0xFFFF9800 compares equal to 0xFF9800.
    EXPECT_EQ(multiplayerStatusColor(QString::fromLatin1(row.status)).rgb() & 0xFFFFFF, row.color);
  }
}

TEST(MultiplayerSessionViews, DeclinedPlayersAreLeftOutOfTheNamesLine) {
  GameSession s = session(1, "chess", "waiting");
  s.participants = {participant(7, "Jana", "accepted"), participant(8, "Eva", "declined")};
  EXPECT_EQ(multiplayerPlayersLine(s), QStringLiteral("Jana"));
  s.participants[1].sStatus = QStringLiteral("invited");
  EXPECT_EQ(multiplayerPlayersLine(s), QStringLiteral("Jana vs Eva"));
  // With everyone declined the line is empty, without a stray " vs ".
  s.participants[0].sStatus = s.participants[1].sStatus = QStringLiteral("declined");
  EXPECT_EQ(multiplayerPlayersLine(s), QString());
}

TEST(MultiplayerSessionViews, TheCreationDayIsTheLocalOne) {
  // Late in the UTC evening is the next local morning east of Greenwich (and the reverse west).
  const std::optional<MultiplayerTime> time =
      MultiplayerTime::parse(QStringLiteral("2025-03-07T23:30:00Z"));
  ASSERT_TRUE(time);
  // The expected day is worked out in the zone of the machine that runs the test, so the check
  // holds wherever it runs; the written-out days under a fixed zone are in the next test.
  const QDate local = time->at.toLocalTime().date();
  EXPECT_EQ(multiplayerDateText(*time),
            QStringLiteral("%1.%2.%3").arg(local.day()).arg(local.month()).arg(local.year()));
  const std::optional<MultiplayerTime> early =
      MultiplayerTime::parse(QStringLiteral("2025-03-07T10:00:00"));
  // This time has no zone suffix. At ten in the morning the day is 7 March whether it is read as
  // local time or as UTC, for offsets from ten hours behind up to just under fourteen ahead.
  ASSERT_TRUE(early);
  EXPECT_EQ(multiplayerDateText(*early), QStringLiteral("7.3.2025"));
}

// With the clock an hour or two east of UTC (Prague in winter and in summer), the day of a card
// turns at local midnight, not at UTC's.
TEST(MultiplayerSessionViews, TheCardsDayTurnsAtLocalMidnight) {
  // Must live until the end of the test, since the rows below hold only in Prague time. In March
  // that is UTC+1: 23:30 UTC is 00:30 on the 7th, and 22:59:59 is 23:59:59 still on the 6th. In
  // July it is UTC+2: 22:00 UTC is exactly midnight and already the 10th, while 21:59 is 23:59 on
  // the 9th.
  const testing_support::PragueTimeZone prague;
  struct Row {
    const char* written;
    const char* shown;
  };
  const Row rows[] = {{"2025-03-06T23:30:00Z", "7.3.2025"},
                      {"2025-03-06T22:59:59Z", "6.3.2025"},
                      {"2025-07-09T22:00:00.000Z", "10.7.2025"},
                      {"2025-07-09T21:59:00.000Z", "9.7.2025"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    const std::optional<MultiplayerTime> time =
        MultiplayerTime::parse(QString::fromLatin1(row.written));
    ASSERT_TRUE(time);
    EXPECT_EQ(multiplayerDateText(*time).toStdString(), row.shown);
  }
}

TEST(MultiplayerSessionViews, AnInvitationWithoutACreatorNameNamesTheId) {
  // The expected texts are Czech, and the locale is set through a static call that outlives a
  // single test, so a test that compares texts sets it first.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  GameInvitation invitation;
  invitation.nSessionId = 5;
  invitation.sGameType = QStringLiteral("chess");
  // The creator's name is still empty here, which is what makes the text fall back to "#" and the
  // id.
  invitation.nCreatorId = 12;
  EXPECT_EQ(multiplayerInvitationText(invitation), QStringLiteral("#12 tě vyzval/a na Šachy"));
  invitation.sCreatorName = QStringLiteral("Eva");
  EXPECT_EQ(multiplayerInvitationText(invitation), QStringLiteral("Eva tě vyzval/a na Šachy"));
}

// The panel flag picks the view whose wording is wanted. A socket exception gives the connection
// hint in both views, but a text that merely says "offline" gives it on the page and is shown as
// an ordinary error in the panel.
TEST(MultiplayerSessionViews, OfflineCountsAsTheLostConnectionOnlyOnThePage) {
  AppLocalizations::setLocale(QStringLiteral("cs"));
  struct Row {
    const char* error;
    bool panel;
    const char* shown;
  };
  const Row rows[] = {
      {"SocketException: refused", false, "Připoj se k internetu"},
      {"SocketException: refused", true, "Připoj se k internetu"},
      {"device offline", false, "Připoj se k internetu"},
      {"device offline", true, "Chyba: device offline"},
      {"HTTP 500", false, "Chyba: HTTP 500"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(multiplayerErrorMessage(QString::fromLatin1(row.error), row.panel),
              QString::fromUtf8(row.shown));
  }
  // In English the page's hint is translated, while the "Chyba: " prefix in front of a raw error
  // stays Czech.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(multiplayerErrorMessage(QStringLiteral("device offline"), false),
            QStringLiteral("Connect to the internet"));
  EXPECT_EQ(multiplayerErrorMessage(QStringLiteral("device offline"), true),
            QStringLiteral("Chyba: device offline"));
  // Puts the Czech locale back, since the setting would otherwise carry over into tests that run
  // later in the same process.
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

// Keeps two implementations of one filter in step: the proxy behind the list view and the plain
// function. A change to the rule or the order in one has to be made in the other.
TEST(MultiplayerSessionViews, TheProxyShowsWhatFilterMultiplayerSessionsGives) {
  const QList<GameSession> sessions = {
      session(1, "chess", "active"),      session(2, "piskvorky", "active", true),
      session(3, "chess", "finished"),    session(4, "chess", "waiting", true),
      session(5, "reversi", "abandoned"), session(6, "chess", "active", true),
  };
  MultiplayerSessionModel model;
  model.setSessions(sessions);
  MultiplayerSessionFilter filter;
  // The proxy does not own its source. The model is declared first, so it is destroyed after the
  // filter that reads it.
  filter.setSourceModel(&model);
  // An empty optional means that this filter is off, which is different from a status that matches
  // no session.
  const std::optional<QString> none;
  // Each pair is status first, then type. "active" alone matches sessions 1, 2 and 6, "chess"
  // alone 1, 3, 4 and 6, both together 1 and 6, and "setup" none, so the last case compares two
  // empty lists.
  const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
      {none, none},
      {QStringLiteral("active"), none},
      {none, QStringLiteral("chess")},
      {QStringLiteral("active"), QStringLiteral("chess")},
      {QStringLiteral("setup"), none},
  };
  for (const auto& [status, type] : cases) {
    SCOPED_TRACE((status.value_or(QStringLiteral("-")) + u'/' + type.value_or(QStringLiteral("-")))
                     .toStdString());
    // Mind the order of the arguments: setFilters takes the status first,
    // filterMultiplayerSessions below takes the type first. Both are optional strings, so the
    // compiler would not notice a swap.
    filter.setFilters(status, type);
    QList<qint64> shown;
    for (int row = 0; row < filter.rowCount(); ++row)
      shown << filter.index(row, 0).data(MultiplayerSessionModel::IdRole).toLongLong();
    QList<qint64> expected;
    for (const GameSession& s : filterMultiplayerSessions(sessions, type, status))
      expected << s.nId;
    // List equality compares the order as well as the ids, so the proxy has to sort its rows the
    // way the function does.
    EXPECT_EQ(shown, expected);
  }
}

// ----- with the stand-in server -----

using ListUser = testing_support::StandInGamePlayer;

// Gives each test its own server, two signed-in players and a navigator of phone width. Pages are
// built on Jana's games holder; Eva exists to send her invitations.
class MultiplayerSessionListTest : public ::testing::Test {
 protected:
  // The order matters: the server's address is known only once it runs, and the base URL is set
  // from it before the players are created. When the start fails, the assertion ends SetUp and
  // gtest skips the test body.
  void SetUp() override {
    AppLocalizations::setLocale(QStringLiteral("cs"));
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    me = std::make_unique<ListUser>(server, 7, "jana");
    eva = std::make_unique<ListUser>(server, 8, "eva");
    navigator = std::make_unique<AppNavigator>();
    // A blank bottom page, so that the screen a test opens lies above another one and can be
    // popped again.
    navigator->push(new QWidget);
    navigator->resize(480, 800);
    navigator->show();
  }
  // The navigator goes first, because the pages opened on it hold a raw pointer to the games
  // holder that belongs to me.
  void TearDown() override {
    navigator.reset();
    me.reset();
    eva.reset();
    ApiConfig::resetForTests();
  }
  // Stands in for real navigation: it notes where a view wanted to go without opening anything.
  // The pointer form of any_cast yields null for an empty or different payload, so an id of 0 in
  // openedWith means that no session was handed over. Both lists grow together, so one index fits
  // both.
  GamePagePush recorder() {
    return [this](const QString& location, std::any extra) {
      opened << location;
      const auto* s = std::any_cast<GameSession>(&extra);
      openedWith << (s ? s->nId : 0);
    };
  }
  // Blocks until the server has answered, so the returned session already has its id and its
  // starting status.
  GameSession botGame(const char* type) {
    return runTask(me->games->createSession(Json::object(), QString::fromLatin1(type),
                                            QStringLiteral("random"), {0}));
  }
  // Eva invites Jana.
  GameSession invitation(const char* type) {
    return runTask(eva->games->createSession(Json::object(), QString::fromLatin1(type),
                                             QStringLiteral("random"), {7}));
  }
  // The page goes to the navigator and tests do not delete it. It loads its sessions on its own,
  // so a test waits for the rows or refreshes the list before it looks at them.
  MultiplayerSessionsScreen* openScreen() {
    auto* screen = new MultiplayerSessionsScreen(me->games.get(), recorder());
    navigator->push(screen);
    return screen;
  }

  // Declared first and therefore destroyed last, after the players and pages that talk to it.
  devserver::DevServer server;
  std::unique_ptr<ListUser> me, eva;
  std::unique_ptr<AppNavigator> navigator;
  QStringList opened;
  QList<qint64> openedWith;
};

// The globe of a game with a player of another server says so when the pointer rests on it, and
// only there.
TEST_F(MultiplayerSessionListTest, TheFederationGlobeTellsWhatItMeans) {
  MultiplayerSessionsScreen* screen = openScreen();
  auto* list = screen->findChild<MultiplayerSessionList*>();
  ASSERT_TRUE(list);
  GameSession federated = session(5, "chess", "active");
  GameParticipant remote;
  remote.nPersonId = 9;
  // The remote flag is what earns the row its globe; the player needs no name for that.
  remote.bIsRemote = true;
  federated.participants << remote;
  runTask(list->refresh());  // the page's own load first: it would replace the rows set below
  // shown() is the filter proxy. The rows are set on the model beneath it, so the federated game
  // reaches the view without the server having to know one.
  auto* model = qobject_cast<MultiplayerSessionModel*>(list->shown()->sourceModel());
  ASSERT_TRUE(model);
  model->setSessions({federated});
  QListView* view = list->listView();
  ASSERT_EQ(view->model()->rowCount(), 1);
  view->show();
  const QRect row = view->visualRect(view->model()->index(0, 0));
  // Sends the tooltip event straight to the viewport, which spares the test moving a pointer and
  // waiting for the hover delay. sendEvent returns after the event was handled, so the text can be
  // read at once.
  const auto tipAt = [&](QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    return QToolTip::text();
  };
  // The middle of the row is asked before the globe, while no globe tip has been shown yet that
  // could be mistaken for an answer.
  EXPECT_NE(tipAt(row.center()), QStringLiteral("Federovaná hra"));
  // The globe's place depends on the space kept free at the end of the row, so the same clearance
  // the list draws with has to be passed in.
  EXPECT_EQ(tipAt(multiplayerSessionGlobeRect(row, list->rowEndClearance()).center().toPoint()),
            QStringLiteral("Federovaná hra"));
}

// At 480 px the page's floating button lies over the end of the rows that pass under it: no row
// draws its status chip, globe or texts there.
TEST_F(MultiplayerSessionListTest, NoRowDrawsUnderTheFloatingButton) {
  MultiplayerSessionsScreen* screen = openScreen();
  auto* list = screen->findChild<MultiplayerSessionList*>();
  ASSERT_TRUE(list);
  for (int i = 0; i < 12; ++i) botGame(i % 2 ? "chess" : "piskvorky");
  runTask(list->refresh());
  QListView* view = list->listView();
  auto* fab = screen->findChild<QPushButton*>(QStringLiteral("multiplayerCreate"));
  ASSERT_TRUE(fab);
  ASSERT_TRUE(waitUntil([&] { return view->isVisible() && fab->isVisible(); }));
  // The button and the rows have different parents, so both rectangles are mapped to global
  // coordinates before they are compared.
  const QRect button(fab->mapToGlobal(QPoint(0, 0)), fab->size());
  ASSERT_EQ(view->model()->rowCount(), 12);
  for (int r = 0; r < 12; ++r) {
    const QRect drawn = multiplayerSessionContentRect(view->visualRect(view->model()->index(r, 0)),
                                                      list->rowEndClearance());
    const QRect at(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
    // Compares only the horizontal extent, so it holds for a row at any scroll position.
    // QRect::right() is the last pixel column inside the rectangle: with the button starting at
    // 400, a row may draw up to column 399.
    EXPECT_LT(at.right(), button.left()) << "row " << r;
  }
}

TEST_F(MultiplayerSessionListTest, WithoutSessionsThePageHintsAtThePlusButton) {
  MultiplayerSessionsScreen* screen = openScreen();
  MultiplayerSessionList* list = screen->list();
  // Waits for the list's own text as well as for the holder, because the page has to take over the
  // empty result before the texts below can be compared.
  ASSERT_TRUE(waitUntil([&] { return !me->games->isLoading() && !list->emptyText().isEmpty(); }));
  EXPECT_EQ(list->emptyText(), QStringLiteral("Žádné hry\nVytvoř novou hru tlačítkem +"));
  EXPECT_EQ(list->sessionsHeading(), QStringLiteral("Moje hry"));
  EXPECT_EQ(screen->createButton()->toolTip(), QStringLiteral("Nová hra"));
  EXPECT_EQ(screen->refreshButton()->toolTip(), QStringLiteral("Obnovit"));
}

TEST_F(MultiplayerSessionListTest, ChipsFilterAndChosenAgainOrAllClear) {
  botGame("chess");
  botGame("piskvorky");
  MultiplayerSessionsScreen* screen = openScreen();
  MultiplayerSessionList* list = screen->list();
  ASSERT_TRUE(waitUntil([&] { return list->shown()->rowCount() == 2; }));
  EXPECT_EQ(list->sessionsHeading(), QStringLiteral("Moje hry 2"));
  MultiplayerFilterBar* bar = list->filterBar();
  // The lookup gives null for a status without a chip. Sessions in setup can thus be listed, but
  // not filtered for.
  EXPECT_EQ(bar->statusChip(QStringLiteral("setup")), nullptr) << "no chip for setup";
  ASSERT_TRUE(bar->statusChip(QStringLiteral("active")));
  // The empty string is the key of the chip that shows everything, here and in the row of types.
  EXPECT_TRUE(bar->statusChip(QString())->isChecked());

  bar->typeChip(QStringLiteral("chess"))->click();
  EXPECT_EQ(list->typeFilter(), QStringLiteral("chess"));
  EXPECT_EQ(list->shown()->rowCount(), 1);
  EXPECT_EQ(list->sessionsHeading(), QStringLiteral("Moje hry 1"));
  EXPECT_TRUE(bar->typeChip(QStringLiteral("chess"))->isChecked());
  EXPECT_FALSE(bar->typeChip(QString())->isChecked());
  // A second click on the chosen chip switches its filter off again, so the row count goes back
  // from 1 to 2.
  bar->typeChip(QStringLiteral("chess"))->click();
  EXPECT_EQ(list->typeFilter(), std::nullopt) << "chosen again clears";
  EXPECT_EQ(list->shown()->rowCount(), 2);

  // Neither game is finished, so nothing passes. The empty text then speaks of the filter, unlike
  // the one of a player without games, which points to the plus button.
  bar->statusChip(QStringLiteral("finished"))->click();
  EXPECT_EQ(list->statusFilter(), QStringLiteral("finished"));
  EXPECT_EQ(list->emptyText(), QStringLiteral("Žádné hry pro zvolený filtr"));
  EXPECT_EQ(list->sessionsHeading(), QStringLiteral("Moje hry")) << "no count when none pass";
  bar->statusChip(QString())->click();
  EXPECT_EQ(list->statusFilter(), std::nullopt) << "Vše clears";
  EXPECT_EQ(list->shown()->rowCount(), 2);
}

// A hostile list: a session of a hundred thousand players is refused alone, a player that is not
// an object is left out of its session alone; the page shows the other games and their names.
TEST_F(MultiplayerSessionListTest, ASessionOfTooManyPlayersIsLeftOutAndABadPlayerAlone) {
  const GameSession chess = botGame("chess");
  // A hundred thousand well-formed players: what gets this session refused is their number, not a
  // bad entry among them.
  Json crowd = Json::array();
  for (int i = 0; i < 100000; ++i)
    crowd.push_back({{"nPersonId", i}, {"sDisplayName", "hráč " + std::to_string(i)}});
  // The first session carries a null between two good players, and the second has the oversized
  // crowd under an id of its own, so it cannot vanish as a duplicate of the first.
  const Json sessions = Json::array({{{"nId", chess.nId},
                                      {"sGameType", "chess"},
                                      {"sStatus", "active"},
                                      {"participants",
                                       {{{"nPersonId", 7}, {"sDisplayName", "Jana"}},
                                        nullptr,
                                        {{"nPersonId", 8}, {"sDisplayName", "Eva"}}}}},
                                     {{"nId", chess.nId + 1},
                                      {"sGameType", "chess"},
                                      {"sStatus", "active"},
                                      {"participants", std::move(crowd)}}});
  // Every load of the page (its own and the holder's) gets the same answer.
  server.scriptNext(
      devserver::Method::Get, QStringLiteral("/api/v2/game/sessions"),
      devserver::ScriptedAnswer{200, QByteArray::fromStdString(Json{{"data", sessions}}.dump())},
      100);
  MultiplayerSessionsScreen* screen = openScreen();
  MultiplayerSessionList* list = screen->list();
  // The size alone would not prove that the scripted answer has arrived, since the game was
  // created through this same holder. The names "Jana vs Eva" come only from that answer.
  ASSERT_TRUE(waitUntil([&] {
    return !me->games->isLoading() && me->games->sessions().size() == 1 &&
           multiplayerPlayersLine(me->games->sessions()[0]) == QStringLiteral("Jana vs Eva");
  }));
  EXPECT_EQ(list->shown()->rowCount(), 1);
  EXPECT_EQ(me->games->sessions()[0].nId, chess.nId);
  EXPECT_EQ(multiplayerPlayersLine(me->games->sessions()[0]), QStringLiteral("Jana vs Eva"));
}

TEST_F(MultiplayerSessionListTest, TappingASessionOpensItsSetupOrItsGamePage) {
  const GameSession chess = botGame("chess");
  const GameSession fleet = botGame("battleship");
  // Guards the premise: the test needs one game that still waits for its setup next to one already
  // in play.
  ASSERT_EQ(fleet.sStatus, QStringLiteral("setup"));
  MultiplayerSessionsScreen* screen = openScreen();
  MultiplayerSessionList* list = screen->list();
  ASSERT_TRUE(waitUntil([&] { return list->shown()->rowCount() == 2; }));
  for (int row = 0; row < 2; ++row) {
    const QModelIndex index = list->shown()->index(row, 0);
    // Emits the view's signal directly instead of a mouse click, so the test does not depend on
    // where the rows lie.
    emit list->listView()->clicked(index);
  }
  QStringList expected = {QStringLiteral("/home/games/multiplayer/%1").arg(chess.nId),
                          QStringLiteral("/home/games/multiplayer/%1/setup").arg(fleet.nId)};
  // Sorts a copy, because the order of the rows does not matter here. The original has to keep its
  // order, since its indexes are used below to look into openedWith.
  QStringList sorted = opened;
  sorted.sort();
  expected.sort();
  EXPECT_EQ(sorted, expected);
  const qsizetype game =
      opened.indexOf(QStringLiteral("/home/games/multiplayer/%1").arg(chess.nId));
  ASSERT_GE(game, 0);
  EXPECT_EQ(openedWith[game], chess.nId) << "the game page gets the session";
}

TEST_F(MultiplayerSessionListTest, AcceptingInThePanelRemovesTheInvitationFromThePage) {
  const GameSession invited = invitation("chess");
  MultiplayerSessionsScreen* screen = openScreen();
  // The panel has no parent, so the test deletes it itself at the end, while the games holder it
  // points to is still alive.
  auto* panel = new MultiplayerRightPanel(me->games.get(), recorder(), {});
  panel->resize(600, 700);
  panel->show();
  const auto cards = [](QWidget* view) {
    return view->findChildren<QLabel*>(QStringLiteral("multiplayerInvitationText"));
  };
  // Both views must show the card first; otherwise its absence later would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return cards(screen).size() == 1 && cards(panel).size() == 1; }));
  EXPECT_EQ(cards(screen).first()->text(), QStringLiteral("eva tě vyzval/a na Šachy"));
  auto* accept = panel->findChild<QPushButton*>(QStringLiteral("invitationAccept"));
  ASSERT_TRUE(accept);
  accept->click();
  // Accepting is a request to the server, and the game opens once the answer is in.
  ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringList{QStringLiteral("/home/games/multiplayer/%1").arg(invited.nId)});
  // Checked without another wait: by the time the game opens, the card has to be gone from both
  // views, also from the one where nobody clicked.
  EXPECT_TRUE(cards(screen).isEmpty());
  EXPECT_TRUE(cards(panel).isEmpty());
  delete panel;
}

// An accepted invitation opens at once where the game goes on: the code-breaking game, waiting for
// the code, on its setup page; chess on its game page with the session.
TEST_F(MultiplayerSessionListTest, AnAcceptedInvitationOpensItsSetupOrItsGamePage) {
  // after is what follows the session id in the route: "/setup" for a game that still needs its
  // setup, nothing for one that goes straight to its game page.
  struct Case {
    const char* type;
    const char* after;
  };
  for (const Case& c : {Case{"logik", "/setup"}, Case{"chess", ""}}) {
    SCOPED_TRACE(c.type);
    // Both cases share the fixture, so what the first one recorded has to go, or the wait for a
    // location below would end at once.
    opened.clear();
    openedWith.clear();
    const GameSession invited = invitation(c.type);
    MultiplayerSessionsScreen* screen = openScreen();
    QPushButton* accept = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      accept = screen->findChild<QPushButton*>(QStringLiteral("invitationAccept"));
      return accept != nullptr;
    }));
    ASSERT_TRUE(accept);
    accept->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/games/multiplayer/%1%2")
                                      .arg(invited.nId)
                                      .arg(QString::fromLatin1(c.after))});
    // A non-empty suffix means the setup page, which opens without a session and is recorded as 0;
    // the game page gets the invited session itself.
    EXPECT_EQ(openedWith, QList<qint64>{*c.after ? 0 : invited.nId});
    // Closes this case's page, so that the next case does not run above a second page listening to
    // the same holder.
    navigator->maybePop();
  }
}

TEST_F(MultiplayerSessionListTest, DecliningSaysSoOnThePageOnly) {
  invitation("chess");
  MultiplayerSessionsScreen* screen = openScreen();
  ASSERT_TRUE(waitUntil([&] { return !me->games->invitations().isEmpty(); }));
  ASSERT_TRUE(waitUntil(
      [&] { return screen->findChild<QPushButton*>(QStringLiteral("invitationDecline")); }));
  screen->findChild<QPushButton*>(QStringLiteral("invitationDecline"))->click();
  ASSERT_TRUE(waitUntil([&] {
    // There is no current bar until the answer has come, hence the null check on every try.
    SnackBar* bar = SnackBarHost::of(screen)->current();
    return bar && bar->text() == QStringLiteral("Pozvánka odmítnuta");
  }));
  EXPECT_TRUE(opened.isEmpty());
  // Needs no wait of its own: the invitation has to be out of the holder by the time the message
  // appears.
  EXPECT_TRUE(me->games->invitations().isEmpty());
}

TEST_F(MultiplayerSessionListTest, TheSetupRouteRefreshesOnceThenShowsTheSetupPage) {
  // Created through another holder: this one has not seen the session.
  GameProvider creator(me->api.get(), nullptr);
  const GameSession fleet = runTask(creator.createSession(
      Json::object(), QStringLiteral("battleship"), QStringLiteral("random"), {0}));
  // The premise of the test: with the session already in the holder, the route would have no
  // reason to ask the server.
  ASSERT_TRUE(me->games->sessions().isEmpty());
  const QString path = QStringLiteral("/api/v2/game/sessions/%1").arg(fleet.nId);
  auto* route = new GameSetupRouteScreen(me->games.get(), fleet.nId, [](const GameSession&) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gamePage"));
    return page;
  });
  navigator->push(route);
  // The request starts as soon as the route is pushed, and the loading page stands in until the
  // answer arrives.
  EXPECT_TRUE(route->refreshRequested());
  ASSERT_TRUE(route->shown());
  EXPECT_EQ(route->shown()->objectName(), QStringLiteral("setupRouteLoading"));
  ASSERT_TRUE(waitUntil(
      [&] { return route->shown()->objectName() != QStringLiteral("setupRouteLoading"); }));
  EXPECT_NE(route->shown()->objectName(), QStringLiteral("gamePage"));
  // Loading the list changes the holder once more. The route must not take that as a reason to
  // fetch its session again, which the count of requests for this one session's path checks.
  runTask(me->games->loadSessions(true));
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), path), 1) << "asked once";
}

TEST_F(MultiplayerSessionListTest, AGameWithoutASetupStepShowsItsGamePageOnTheSetupRoute) {
  const GameSession chess = botGame("chess");
  // Makes sure the holder knows the game, so the route can choose its page immediately. That is
  // why the checks below do without a wait and expect no refresh.
  runTask(me->games->loadSessions(true));
  qint64 built = 0;
  auto* route = new GameSetupRouteScreen(me->games.get(), chess.nId, [&](const GameSession& s) {
    built = s.nId;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gamePage"));
    return page;
  });
  navigator->push(route);
  ASSERT_TRUE(route->shown());
  EXPECT_EQ(route->shown()->objectName(), QStringLiteral("gamePage"));
  EXPECT_EQ(built, chess.nId);
  EXPECT_FALSE(route->refreshRequested());
}

}  // namespace multiplayer_session_list_test
