// The organisers' QR pages over a scripted server with the real state holder: what each editor
// sends (keys and their order), the game cards' menus by status, the game dialog's rules, the
// detail's title, and a failed change told in a red snack bar instead of a crash report.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include "config/api_config.h"
#include "platform/preferences/fake_preference_store.h"
#include "printing/label/label_printer_driver.h"
#include "printing/printer_exception.h"
#include "printing/printer_service.h"
#include "providers/printer_settings_provider.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/manage/qr_manage_checkpoints_tab.h"
#include "screens/qr/manage/qr_manage_game_detail_screen.h"
#include "screens/qr/manage/qr_manage_screen.h"
#include "screens/qr/manage/qr_manage_stickers_tab.h"
#include "screens/qr/manage/qr_manage_teams_tab.h"
#include "screens/screen_window_env.h"
#include "services/api/endpoint_fixture.h"
#include "support/painted_area.h"
#include "utils/spawn.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/snack_bar.h"
#include "widgets/qr/qr_picture_view.h"
#include "widgets/qr/qr_team_colors.h"

using testing_support::runTask;

namespace {

// Builds one game as the server lists it. The start and end come in as Json, so a caller passes
// either a timestamp or nullptr. The pair decides the status the screens show: a start with no end
// reads as active, neither as still preparing.
Json gameRow(qint64 id, const char* name, Json started, Json ended) {
  return {{"nId", id},        {"sName", name},        {"sDescription", nullptr},
          {"sMode", "free"},  {"dtStarted", started}, {"dtEnded", ended},
          {"nCheckpoints", 2}};
}

// Stands for "has begun". The tests depend on a start being present and never compare the value
// itself.
const char* const kStarted = "2025-07-01T09:00:00.000Z";

// Fixture for the organisers' pages. Real screens run in a real window over a real
// QrGamesProvider, whose requests go to the scripted server of EndpointTest. A test scripts
// replies, drives a screen, then checks the recorded requests, the snack bar and the list of
// uncaught errors.
class QrManageScreensTest : public screen_test::ScreenWindowEnv<endpoint_test::EndpointTest> {
 protected:
  void SetUp() override {
    // The base goes first, because the server scripted below and the api handed to the holder come
    // from it.
    EndpointTest::SetUp();
    // Errors that nobody caught are collected by their context instead of being reported. The
    // handler captures this fixture, so TearDown has to take it away again before the fixture is
    // gone.
    setUncaughtErrorHandler([this](const UncaughtError& error) { uncaught << error.context; });
    // Default list: game 1 "Les" is started and stands at index 0, game 2 "Zítra" is not started
    // and stands at index 1. Tests pick games by these positions. A test that scripts the same
    // route again replaces this answer for the requests that follow.
    server.on("GET", QStringLiteral("/api/v2/qr/games"),
              endpoint_test::reply(
                  200, {{"data",
                         {{"games", Json::array({gameRow(1, "Les", kStarted, nullptr),
                                                 gameRow(2, "Zítra", nullptr, nullptr)})}}}}));
    server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
              endpoint_test::reply(200, {{"data", {{"checkpoints", Json::array()}}}}));
    server.on("GET", QStringLiteral("/api/v2/qr/stickers"),
              endpoint_test::reply(200, {{"data", {{"stickers", Json::array()}}}}));
    // The holder gets no database, so what the tests see in its lists comes from the scripted
    // replies. It is created before the window, since the screens are given its raw pointer.
    games = std::make_unique<QrGamesProvider>(api.get(), nullptr);
    openWindow();
    showWindow();
  }
  void TearDown() override {
    // Teardown runs against the direction of ownership: the window with its screens goes first
    // because they use the holder's raw pointer, then the holder because it uses the api's, and
    // the base that provides the api last.
    closeWindow();
    games.reset();
    setUncaughtErrorHandler({});
    EndpointTest::TearDown();
  }

  // Opens the game list and returns once its load is over. The request count runs over the whole
  // test, so on a second call its half of the condition already holds and the loading flag alone
  // decides. A test that opens the list repeatedly therefore fetches once more itself.
  QrManageScreen* openList() {
    auto* screen = new QrManageScreen(games.get(), [this](const QString& path) { pushed << path; });
    navigator->push(screen, QStringLiteral("/home/games/qr/manage"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a pointer.
    EXPECT_TRUE(screen_test::waitFor([&] {
      return server.count("GET", QStringLiteral("/api/v2/qr/games")) >= 1 && !games->isLoadingAll();
    }));
    return screen;
  }

  // The bodies the server got for `method` on `path`, in arrival order, as sent.
  QStringList bodies(const QByteArray& method, const QString& path) const {
    QStringList out;
    for (const auto& request : server.requests()) {
      // The path is compared without the query string, which is kept in the request's target. The
      // body stays raw text and is not parsed, so a comparison also catches a changed key order.
      if (request.method == method && request.path == path) out << QString::fromUtf8(request.body);
    }
    return out;
  }

  // Finds a named child in the dialog that is open now. It gives nullptr both when no dialog is
  // open and when the dialog has no such child, so it can serve as the condition of a wait.
  template <class T>
  T* inOverlay(const char* name) {
    ModalOverlay* top = overlay();
    return top ? top->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }

  // Finds a button of the open dialog by its exact caption, nullptr when there is none. Callers
  // that click the result straight away rely on having waited for the dialog first.
  QPushButton* overlayButton(const QString& text) {
    ModalOverlay* top = overlay();
    if (!top) return nullptr;
    for (auto* button : top->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }

  // Held by pointer so that TearDown can destroy it at a chosen moment, after the window and
  // before the base fixture's api.
  std::unique_ptr<QrGamesProvider> games;
  QStringList pushed;
  // Contexts of the errors that reached the uncaught handler. An empty list after a failed request
  // shows that the screen dealt with the error itself.
  QStringList uncaught;
};

// Takes the same way as the editor: a draft of raw field texts becomes a request in requestOf, the
// holder sends it, and the recorded body is compared character by character.
TEST_F(QrManageScreensTest, TheCheckpointEditorsSendTheirKeysInOrder) {
  struct Case {
    const char* what;
    QrCheckpointDraft draft;
    bool isNew;
    const char* body;
  };
  // Texts are trimmed and blank ones are left out: "  Dub " gives "Dub", a hint of one space gives
  // no key. Points that are empty or not a number become 1. An own code is the exception to
  // leaving blanks out: with ownCode set, an empty code is sent as "".
  const Case cases[] = {
      {"pool on, no sticker picked",
       {.label = "  Dub ", .points = "", .order = ""},
       true,
       R"({"sLabel":"Dub","nPoints":1})"},
      {"pool sticker",
       {.points = "7", .order = "3", .hint = " ", .stickerId = 5},
       true,
       R"({"nStickerId":5,"nOrder":3,"nPoints":7})"},
      {"own code left empty",
       {.points = "x", .ownCode = true},
       true,
       R"({"nPoints":1,"sCode":""})"},
      {"own code",
       {.hint = " u cesty ", .code = " K1 ", .ownCode = true},
       true,
       R"({"nPoints":1,"sHint":"u cesty","sCode":"K1"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty 500 makes the call throw once the body has been recorded. The body is all this
    // test needs, so no reply with a checkpoint has to be scripted.
    server.on("POST", QStringLiteral("/api/v2/qr/game/1/checkpoint"), endpoint_test::empty(500));
    const QrCheckpointRequest r = QrManageCheckpointsTab::requestOf(c.draft, c.isNew);
    EXPECT_THROW(runTask(games->createCheckpoint(1, r.points, r.code, r.hint, r.label, r.order,
                                                 r.stickerId)),
                 std::exception);
    // The bodies of the earlier cases are still in the record, so the one belonging to this case
    // is the last.
    const QStringList sent = bodies("POST", QStringLiteral("/api/v2/qr/game/1/checkpoint"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), QString::fromLatin1(c.body));
  }
  // Editing: a cleared label or hint is left out, and a code is never sent.
  const QrCheckpointRequest edit = QrManageCheckpointsTab::requestOf(
      {.label = "", .points = "4", .order = "2", .hint = "  ", .code = "K1", .ownCode = true},
      false);
  server.on("PUT", QStringLiteral("/api/v2/qr/checkpoint/9"), endpoint_test::empty(500));
  // The update call takes neither a code nor a sticker, so the draft's "K1" has no way into the
  // request. What remains of the draft is the order 2 and the points 4.
  EXPECT_THROW(runTask(games->updateCheckpoint(9, edit.points, edit.hint, edit.label, edit.order)),
               std::exception);
  EXPECT_EQ(bodies("PUT", QStringLiteral("/api/v2/qr/checkpoint/9")),
            QStringList{R"({"nOrder":2,"nPoints":4})"});
}

// actionsFor is static and looks at the game record alone, so no list has to be opened here. The
// order of the actions is part of the expectation.
TEST_F(QrManageScreensTest, TheCardMenuFollowsTheStatus) {
  const QDateTime at(QDate(2025, 7, 1), QTime(9, 0), Qt::UTC);
  struct Case {
    const char* what;
    std::optional<QDateTime> started, ended;
    QStringList actions;
  };
  // The end is what counts first: a game that has one can be neither started nor ended, even if it
  // never had a start. Without an end, the start decides between offering "start" and "end".
  const Case cases[] = {
      {"preparing", {}, {}, {"start", "edit", "delete"}},
      {"active", at, {}, {"end", "edit", "delete"}},
      {"finished", at, at, {"edit", "delete"}},
      {"ended without a start", {}, at, {"edit", "delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QrGame game;
    game.dtStarted = c.started;
    game.dtEnded = c.ended;
    EXPECT_EQ(QrManageScreen::actionsFor(game), c.actions);
  }
}

TEST_F(QrManageScreensTest, TheGameDialogKeepsABlankNameAndSendsOnce) {
  server.on("POST", QStringLiteral("/api/v2/qr/game"),
            endpoint_test::reply(201, {{"data", {{"game", gameRow(3, "Noc", nullptr, nullptr)}}}}));
  QrManageScreen* screen = openList();
  // The dialog's task lasts as long as the dialog is open. It is therefore started on its own and
  // left running, since waiting for it here would block before the test could fill in the fields.
  spawn(screen->showGameDialog(std::nullopt), QStringLiteral("test"));
  ASSERT_TRUE(screen_test::waitFor([&] { return inOverlay<QLineEdit>("gameName") != nullptr; }));
  // Three spaces rather than an empty text, to show that the name is judged after trimming.
  inOverlay<QLineEdit>("gameName")->setText(QStringLiteral("   "));
  QPushButton* save = overlayButton(QStringLiteral("Uložit"));
  ASSERT_NE(save, nullptr);
  save->click();
  // Still open, the name marked.
  ASSERT_NE(inOverlay<QLineEdit>("gameName"), nullptr);
  // The mark is a dynamic property on the field, which is how the test can see it without looking
  // at colours.
  EXPECT_TRUE(inOverlay<QLineEdit>("gameName")->property("error").toBool());

  inOverlay<QLineEdit>("gameName")->setText(QStringLiteral(" Noc "));
  inOverlay<QLineEdit>("gameDescription")->setText(QStringLiteral("   "));
  save = overlayButton(QStringLiteral("Uložit"));
  // Two clicks directly after each other, with no waiting in between, so the reply to the first
  // cannot have arrived yet. The single body expected below shows that the second click sends
  // nothing.
  save->click();
  save->click();
  // The scripted list still holds two games, so the third one can only have come from the reply to
  // the POST: the holder adds the created game itself.
  ASSERT_TRUE(screen_test::waitFor([&] { return games->allGames().size() == 3; }));
  // The name goes out trimmed, the blank description is missing altogether, and the mode, which
  // was not touched, is "free".
  EXPECT_EQ(bodies("POST", QStringLiteral("/api/v2/qr/game")),
            QStringList{R"({"sName":"Noc","sMode":"free"})"});
}

TEST_F(QrManageScreensTest, ABlankDescriptionIsLeftOutAlsoWhenEditing) {
  server.on(
      "PUT", QStringLiteral("/api/v2/qr/game/1"),
      endpoint_test::reply(200, {{"data", {{"game", gameRow(1, "Les", kStarted, nullptr)}}}}));
  QrManageScreen* screen = openList();
  // A copy of the listed game, given a description and a mode that the list does not have. The
  // dialog fills its fields from the record it is handed, so these values show up in it and in the
  // body.
  QrGame game = games->allGames().at(0);
  game.sDescription = QStringLiteral("Stará");
  game.sMode = QStringLiteral("chain");
  spawn(screen->handleAction(game, QStringLiteral("edit")), QStringLiteral("test"));
  ASSERT_TRUE(
      screen_test::waitFor([&] { return inOverlay<QLineEdit>("gameDescription") != nullptr; }));
  EXPECT_EQ(inOverlay<QLineEdit>("gameDescription")->text(), QStringLiteral("Stará"));
  inOverlay<QLineEdit>("gameDescription")->setText(QStringLiteral("  "));
  overlayButton(QStringLiteral("Uložit"))->click();
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("PUT", QStringLiteral("/api/v2/qr/game/1")) == 1; }));
  // Clearing the description drops its key, it is not sent as null or as an empty text. The mode
  // "chain" comes through from the record unchanged.
  EXPECT_EQ(bodies("PUT", QStringLiteral("/api/v2/qr/game/1")),
            QStringList{R"({"sName":"Les","sMode":"chain"})"});
}

// A game of a mode this version does not know keeps its mode when only its name is changed.
TEST_F(QrManageScreensTest, EditingAGameOfAnUnknownModeKeepsItsMode) {
  server.on(
      "PUT", QStringLiteral("/api/v2/qr/game/1"),
      endpoint_test::reply(200, {{"data", {{"game", gameRow(1, "Les", kStarted, nullptr)}}}}));
  QrManageScreen* screen = openList();
  QrGame game = games->allGames().at(0);
  // "relay" is none of the modes used elsewhere in these tests ("free", "chain", "team"). If the
  // dialog fell back to a mode it can offer, saving a new name would quietly change the game's
  // mode.
  game.sMode = QStringLiteral("relay");
  spawn(screen->handleAction(game, QStringLiteral("edit")), QStringLiteral("test"));
  ASSERT_TRUE(screen_test::waitFor([&] { return inOverlay<QLineEdit>("gameName") != nullptr; }));
  inOverlay<QLineEdit>("gameName")->setText(QStringLiteral("Les 2"));
  overlayButton(QStringLiteral("Uložit"))->click();
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("PUT", QStringLiteral("/api/v2/qr/game/1")) == 1; }));
  EXPECT_EQ(bodies("PUT", QStringLiteral("/api/v2/qr/game/1")),
            QStringList{R"({"sName":"Les 2","sMode":"relay"})"});
}

TEST_F(QrManageScreensTest, AConfirmationClosedOutsideSendsNothing) {
  QrManageScreen* screen = openList();
  // An empty optional is the answer of a dialog closed without choosing, a third outcome next to
  // true and false. The replacement answers at once, so the actions below can simply be run to
  // their end.
  screen->setConfirm([](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
    co_return std::nullopt;
  });
  for (const char* action : {"start", "end", "delete"}) {
    runTask(screen->handleAction(games->allGames().at(0), QString::fromLatin1(action)));
  }
  // Looks at the methods of all recorded requests instead of at single routes, so a change sent to
  // any address would be noticed.
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "GET");
}

// A card's action asked while the list is reloaded: sent only when the game's card is still there
// once the question is answered; a card that was removed, or replaced by another game's, sends
// nothing, and nothing goes to the game that took its place.
TEST_F(QrManageScreensTest, ACardsActionGoesOnlyWhileItsCardIsShown) {
  struct Case {
    const char* what;
    const char* action;
    Json during;  // the list a reload brings while the question is open
    // Method and path name the request that is counted for the case, and "sent" tells whether that
    // count grows by one.
    QByteArray method;
    const char* path;
    bool sent;
  };
  const Json kept =
      Json::array({gameRow(1, "Les", kStarted, nullptr), gameRow(2, "Zítra", nullptr, nullptr)});
  const Json without = Json::array({gameRow(1, "Les", kStarted, nullptr)});
  // Game 3 takes index 1, the place game 2 had, while the list keeps its length. A check by
  // position or by size would pass here and act on the wrong game, so the comparison has to go by
  // id.
  const Json replaced =
      Json::array({gameRow(1, "Les", kStarted, nullptr), gameRow(3, "Jiná", nullptr, nullptr)});
  const Case cases[] = {
      {"start, card kept", "start", kept, "POST", "/api/v2/qr/game/2/start", true},
      {"start, card removed", "start", without, "POST", "/api/v2/qr/game/2/start", false},
      {"start, card replaced", "start", replaced, "POST", "/api/v2/qr/game/2/start", false},
      {"delete, card removed", "delete", without, "DELETE", "/api/v2/qr/game/2", false},
      {"delete, card kept", "delete", kept, "DELETE", "/api/v2/qr/game/2", true},
  };
  server.on(
      "POST", QStringLiteral("/api/v2/qr/game/2/start"),
      endpoint_test::reply(200, {{"data", {{"game", gameRow(2, "Zítra", kStarted, nullptr)}}}}));
  server.on("DELETE", QStringLiteral("/api/v2/qr/game/2"),
            endpoint_test::reply(200, {{"data", Json::object()}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The confirmation of the previous case left its own list scripted, so each round puts the
    // full one back before opening the screen.
    server.on("GET", QStringLiteral("/api/v2/qr/games"),
              endpoint_test::reply(200, {{"data", {{"games", kept}}}}));
    QrManageScreen* screen = openList();
    // From the second round on, openList can be satisfied by requests of earlier rounds. This
    // explicit load makes sure the holder has the two original games before one of them is picked.
    runTask(games->fetchAllGames());
    ASSERT_TRUE(screen_test::waitFor([&] { return !games->isLoadingAll(); }));
    QPointer<QrGamesProvider> holder(games.get());
    // Stands in for the question: it swaps the scripted list, reloads the holder and only then
    // says yes, so the list has changed by the time the screen goes on. The captures live in the
    // function object and not in the coroutine's frame, so that object must stay alive across the
    // co_await.
    screen->setConfirm([this, holder, during = c.during](
                           QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
      server.on("GET", QStringLiteral("/api/v2/qr/games"),
                endpoint_test::reply(200, {{"data", {{"games", during}}}}));
      if (holder) co_await holder->fetchAllGames();
      co_return true;
    });
    // The server's counts add up over all cases, so the check compares with the count taken just
    // before the action.
    const int before = server.count(c.method, QString::fromLatin1(c.path));
    // The record is copied before the reload, as a card holds the game it was drawn for. The check
    // of the id guards against the list's order having changed, which would make the counts below
    // meaningless.
    const QrGame asked = games->allGames().at(1);
    ASSERT_EQ(asked.nId, 2);
    runTask(screen->handleAction(asked, QString::fromLatin1(c.action)));
    EXPECT_EQ(server.count(c.method, QString::fromLatin1(c.path)), before + (c.sent ? 1 : 0));
    // Game 3 exists only as the replacement, so no case may ever send anything for it; the totals
    // stay at zero through the whole loop.
    EXPECT_EQ(server.count("POST", QStringLiteral("/api/v2/qr/game/3/start")), 0);
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/qr/game/3")), 0);
  }
}

// The same for a checkpoint's and a team's delete in the detail's tabs.
TEST_F(QrManageScreensTest, ADeleteInATabGoesOnlyWhileItsRowIsShown) {
  const auto checkpoint = [](qint64 id, const char* code) {
    return Json{{"nId", id}, {"nGameId", 1}, {"sCode", code}, {"nOrder", 1}, {"nPoints", 5}};
  };
  const auto team = [](qint64 id, const char* name) {
    return Json{{"nId", id}, {"sName", name}, {"sColor", "#E53935"}};
  };
  struct Case {
    const char* what;
    Json during;
    bool sent;
  };
  server.on("DELETE", QStringLiteral("/api/v2/qr/checkpoint/31"),
            endpoint_test::reply(200, {{"data", Json::object()}}));
  server.on("DELETE", QStringLiteral("/api/v2/qr/team/4"),
            endpoint_test::reply(200, {{"data", Json::object()}}));
  // Makes a confirmation that changes what the server answers on the given path, runs the given
  // reload to its end and then says yes. Everything but the fixture is captured by value, because
  // the function runs long after this call has returned.
  const auto answerAfter = [this](QString path, Json body,
                                  std::function<QCoro::Task<void>()> load) {
    return [this, path, body, load](QWidget*,
                                    ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
      server.on("GET", path, endpoint_test::reply(200, {{"data", body}}));
      co_await load();
      co_return true;
    };
  };
  // The checkpoint asked about is 31 at index 0. In "replaced", 33 stands at that index and the
  // list is still two long, so neither position nor length gives the change away.
  const Case checkpointCases[] = {
      {"kept", Json::array({checkpoint(31, "A"), checkpoint(32, "B")}), true},
      {"removed", Json::array({checkpoint(32, "B")}), false},
      {"replaced", Json::array({checkpoint(33, "C"), checkpoint(32, "B")}), false},
      {"list emptied", Json::array(), false},
  };
  for (const Case& c : checkpointCases) {
    SCOPED_TRACE(std::string("checkpoint ") + c.what);
    server.on(
        "GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
        endpoint_test::reply(
            200, {{"data",
                   {{"checkpoints", Json::array({checkpoint(31, "A"), checkpoint(32, "B")})}}}}));
    // A new tab for each case, which loads its list by itself once pushed. The wait for two rows
    // makes sure row 31 is there to be asked about.
    auto* tab = new QrManageCheckpointsTab(games.get(), 1);
    navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
    ASSERT_TRUE(screen_test::waitFor([&] { return tab->checkpoints().size() == 2; }));
    // The confirmation is stored in the tab it reloads, so it refers to the tab through a QPointer
    // and skips the reload if the tab is gone.
    QPointer<QrManageCheckpointsTab> page(tab);
    tab->setConfirm(answerAfter(QStringLiteral("/api/v2/qr/checkpoints/1"),
                                Json{{"checkpoints", c.during}}, [page]() -> QCoro::Task<void> {
                                  if (page) co_await page->load();
                                }));
    const int before = server.count("DELETE", QStringLiteral("/api/v2/qr/checkpoint/31"));
    runTask(tab->handleAction(tab->checkpoints().at(0), QStringLiteral("delete")));
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/qr/checkpoint/31")),
              before + (c.sent ? 1 : 0));
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/qr/checkpoint/33")), 0);
  }
  const Case teamCases[] = {
      {"kept", Json::array({team(4, "Lišky"), team(5, "Sovy")}), true},
      {"removed", Json::array({team(5, "Sovy")}), false},
      {"replaced", Json::array({team(6, "Vlci"), team(5, "Sovy")}), false},
  };
  // The game has to be in team mode, because the tab shows a notice instead of its teams for the
  // other modes. The empty last argument of the tab is the source of campers, which a delete does
  // not use.
  QrGame teamGame;
  teamGame.nId = 1;
  teamGame.sMode = QStringLiteral("team");
  for (const Case& c : teamCases) {
    SCOPED_TRACE(std::string("team ") + c.what);
    // Teams and their members arrive in one reply, so both keys are scripted, here and in the
    // reload.
    server.on(
        "GET", QStringLiteral("/api/v2/qr/teams/1"),
        endpoint_test::reply(200, {{"data",
                                    {{"teams", Json::array({team(4, "Lišky"), team(5, "Sovy")})},
                                     {"members", Json::array()}}}}));
    auto* tab = new QrManageTeamsTab(games.get(), 1, teamGame, {});
    navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
    ASSERT_TRUE(screen_test::waitFor([&] { return tab->teams().size() == 2; }));
    QPointer<QrManageTeamsTab> page(tab);
    tab->setConfirm(answerAfter(QStringLiteral("/api/v2/qr/teams/1"),
                                Json{{"teams", c.during}, {"members", Json::array()}},
                                [page]() -> QCoro::Task<void> {
                                  if (page) co_await page->load();
                                }));
    const int before = server.count("DELETE", QStringLiteral("/api/v2/qr/team/4"));
    runTask(tab->deleteTeam(tab->teams().at(0)));
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/qr/team/4")),
              before + (c.sent ? 1 : 0));
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v2/qr/team/6")), 0);
  }
}

TEST_F(QrManageScreensTest, AnEmptyListSaysSoAndKeepsTheAddButton) {
  server.on("GET", QStringLiteral("/api/v2/qr/games"),
            endpoint_test::reply(200, {{"data", {{"games", Json::array()}}}}));
  QrManageScreen* screen = openList();
  // Waits for the note itself: the end of the request does not say that the screen has already
  // been rebuilt.
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return screen->findChild<QWidget*>(QStringLiteral("noGames")) != nullptr; }));
  auto* add = screen->findChild<QPushButton*>(QStringLiteral("createGameButton"));
  ASSERT_NE(add, nullptr);
  // isVisibleTo asks whether the button would show when the screen does. The answer therefore
  // depends on the screen's own layout and not on the state of the window around it.
  EXPECT_TRUE(add->isVisibleTo(screen));
}

TEST_F(QrManageScreensTest, AFailedChangeIsToldInARedSnackBarNotACrashReport) {
  server.on("POST", QStringLiteral("/api/v2/qr/game/2/start"),
            endpoint_test::reply(500, {{"message", "Databáze neodpovídá"}}));
  QrManageScreen* screen = openList();
  screen->setConfirm(
      [](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> { co_return true; });
  // Started through spawn, with a context, as an action nobody waits for. An error that escaped
  // handleAction would then end up in the uncaught list, which is checked below.
  spawn(screen->handleAction(games->allGames().at(1), QStringLiteral("start")),
        QStringLiteral("QrManageScreen.handleAction"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !snackBarText().isEmpty(); }));
  // current() can be used without a null check here, since the wait above ended with a text in the
  // snack bar.
  SnackBar* bar = SnackBarHost::of(window.get())->current();
  EXPECT_EQ(bar->options().variant, SnackBarVariant::Error);
  EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(u',').toStdString();
  // The holder must not mark the game as started before the server has agreed: after the failure
  // the start is still empty.
  EXPECT_FALSE(games->allGames().at(1).dtStarted);
}

TEST_F(QrManageScreensTest, AFailedTabLoadKeepsTheListAndIsToldNotReported) {
  auto* tab = new QrManageCheckpointsTab(games.get(), 1);
  navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
  // Lets the first, successful load finish before the route is made to fail, so the failure below
  // meets a tab that already has its list.
  ASSERT_TRUE(screen_test::waitFor([&] { return !tab->isLoading(); }));
  server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
            endpoint_test::reply(500, {{"message", "Chyba"}}));
  // runTask passes on an exception thrown by the task, so getting past this line also shows that
  // load handled the failure itself.
  runTask(tab->load());
  EXPECT_FALSE(tab->isLoading());
  ASSERT_FALSE(snackBarText().isEmpty());
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  // The list kept from the first load is the empty one, so its note must still be there after the
  // failure.
  EXPECT_NE(tab->findChild<QLabel*>(QStringLiteral("noCheckpoints")), nullptr);
  EXPECT_TRUE(uncaught.isEmpty());
}

TEST_F(QrManageScreensTest, TheDetailTitleComesFromTheManagedList) {
  // The detail page reads its title from the holder's list, so the list has to be loaded first.
  // Opening the page for game 1 then gives the title straight away, with no wait.
  runTask(games->fetchAllGames());
  auto* known = new QrManageGameDetailScreen(games.get(), 1);
  navigator->push(known, QStringLiteral("/home/games/qr/manage/1"));
  auto* title = known->findChild<QLabel*>(QStringLiteral("gameTitle"));
  EXPECT_EQ(title->text(), QStringLiteral("Les"));
  // Game 1 has a start and no end, which makes it active.
  auto* chip = known->findChild<QLabel*>(QStringLiteral("qrStatusChip"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->text(), QStringLiteral("Aktivní"));

  // Id 77 is not in the list. The page still opens, with an empty title, and leaves the status
  // chip out because there is no game to take a status from.
  auto* unknown = new QrManageGameDetailScreen(games.get(), 77);
  navigator->push(unknown, QStringLiteral("/home/games/qr/manage/77"));
  EXPECT_TRUE(unknown->findChild<QLabel*>(QStringLiteral("gameTitle"))->text().isEmpty());
  EXPECT_EQ(unknown->findChild<QLabel*>(QStringLiteral("qrStatusChip")), nullptr);
}

TEST_F(QrManageScreensTest, ReturningToTheCheckpointsTabLoadsThemAgain) {
  auto* detail = new QrManageGameDetailScreen(games.get(), 1);
  navigator->push(detail, QStringLiteral("/home/games/qr/manage/1"));
  const auto loads = [&] {
    return server.count("GET", QStringLiteral("/api/v2/qr/checkpoints/1"));
  };
  ASSERT_TRUE(screen_test::waitFor([&] { return loads() == 1; }));
  // Index 2 is the stickers tab. Waiting for its request proves that the switch really happened;
  // returning to index 0 before that could pass for never having left.
  detail->tabBar()->setCurrentIndex(2);
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("GET", QStringLiteral("/api/v2/qr/stickers")) == 1; }));
  detail->tabBar()->setCurrentIndex(0);
  EXPECT_TRUE(screen_test::waitFor([&] { return loads() == 2; }));
}

TEST_F(QrManageScreensTest, AStickerListThatDoesNotReadOpensTheEditorWithNoPoolStickers) {
  // The entries are a text and a number where objects are expected, so the reply arrives with
  // status 200 but cannot be read as stickers.
  server.on("GET", QStringLiteral("/api/v2/qr/stickers"),
            endpoint_test::reply(200, {{"data", {{"stickers", Json::array({"A1", 7})}}}}));
  auto* detail = new QrManageGameDetailScreen(games.get(), 1);
  navigator->push(detail, QStringLiteral("/home/games/qr/manage/1"));
  auto* add = detail->findChild<QPushButton*>(QStringLiteral("addCheckpointButton"));
  ASSERT_TRUE(add);
  ASSERT_TRUE(screen_test::waitFor([&] { return add->isVisible(); }));
  add->click();
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return window->findChild<QWidget*>(QStringLiteral("checkpointEditor")) != nullptr; }));
  // The editor has to open all the same. Its choice of stickers is present but has no entries, and
  // the failed reading is not left as an uncaught error.
  const auto* stickers = window->findChild<QComboBox*>(QStringLiteral("stickerChoice"));
  ASSERT_TRUE(stickers);
  EXPECT_EQ(stickers->count(), 0);
  EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(u' ').toStdString();
}

// The checkpoint avatar and the sticker row show the picture of "sImageUrl" (a full address or a
// path of the server, the token only to the server), filling their 40 × 40 box cut to a circle or
// with small round corners; without a picture, or when it does not load, the order number or the
// QR icon stays.
TEST_F(QrManageScreensTest, CheckpointAndStickerPicturesFillTheirBoxOrFallBack) {
  // Picture paths that begin with a slash are resolved against this base address, and the token is
  // given to pictures of this same server. It is therefore set before the tabs are created.
  ApiConfig::setCurrentBaseUrl(server.baseUrl());
  const QColor red(0xD0, 0x10, 0x20);
  // The picture is deliberately not square. Fitted whole into a box of 40 it would be 40 wide but
  // only 30 high (40 × 48 / 64), so the height checks below fail unless it is scaled to cover the
  // box and cropped.
  server.on("GET", QStringLiteral("/media/red.png"),
            testing_support::ScriptedReply::text(200, testing_support::plainPng(red, QSize(64, 48)),
                                                 "image/png"));
  server.on("GET", QStringLiteral("/media/gone.png"), endpoint_test::empty(404));
  // The three checkpoints take one address form each: a full address that loads, a path that
  // answers 404, and none at all.
  const QString full = server.baseUrl() + QStringLiteral("/media/red.png");
  server.on(
      "GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
      endpoint_test::reply(200, {{"data",
                                  {{"checkpoints", Json::array({{{"nId", 31},
                                                                 {"sCode", "A"},
                                                                 {"nOrder", 1},
                                                                 {"nPoints", 1},
                                                                 {"sImageUrl", full.toStdString()}},
                                                                {{"nId", 32},
                                                                 {"sCode", "B"},
                                                                 {"nOrder", 2},
                                                                 {"nPoints", 1},
                                                                 {"sImageUrl", "/media/gone.png"}},
                                                                {{"nId", 33},
                                                                 {"sCode", "C"},
                                                                 {"nOrder", 3},
                                                                 {"nPoints", 1},
                                                                 {"sImageUrl", nullptr}}})}}}}));
  server.on(
      "GET", QStringLiteral("/api/v2/qr/stickers"),
      endpoint_test::reply(
          200,
          {{"data",
            {{"stickers",
              Json::array(
                  {{{"nId", 7}, {"sCode", "STK-7"}, {"bUsed", 0}, {"sImageUrl", "/media/red.png"}},
                   {{"nId", 8}, {"sCode", "STK-8"}, {"bUsed", 0}, {"sImageUrl", nullptr}}})}}}}));
  const auto token = []() -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("tok-7");
  };
  auto* checkpoints = new QrManageCheckpointsTab(games.get(), 1);
  // The token source is set before the tab is pushed, so that it is in place when the first
  // pictures are requested.
  checkpoints->setPictureToken(token);
  navigator->push(checkpoints, QStringLiteral("/home/games/qr/manage/1"));
  // Waits for the two outcomes that take time, the first picture shown and the second one failed.
  // The views are looked up anew on each try, since the rows do not exist until the list has
  // loaded.
  ASSERT_TRUE(screen_test::waitFor([&] {
    const auto views =
        checkpoints->findChildren<QrPictureView*>(QStringLiteral("checkpointPicture"));
    return views.size() == 3 && views[0]->showsPicture() &&
           views[1]->picture()->state() == NetworkImageView::State::Failed;
  }));
  const auto avatars =
      checkpoints->findChildren<QrPictureView*>(QStringLiteral("checkpointPicture"));
  // The picture fills the circle: red across its width and height, the box's corner not red.
  const QRect painted = testing_support::paintedArea(avatars[0], red);
  EXPECT_GE(painted.width(), 38);
  EXPECT_GE(painted.height(), 38);
  // The pixel (1, 1) lies about 26 from the middle of the 40 box, outside the circle's radius of
  // 20, so it shows the background if the picture is really cut round.
  EXPECT_NE(avatars[0]->grab().toImage().pixelColor(1, 1).rgb(), red.rgb());
  // The failed picture and the missing one: the number shows.
  for (int i : {1, 2}) {
    EXPECT_FALSE(avatars[i]->showsPicture()) << i;
    // The fallback of a checkpoint's picture is its order number. The views at index 1 and 2
    // belong to the orders 2 and 3, hence i + 1.
    auto* number = qobject_cast<QLabel*>(avatars[i]->fallback());
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->isVisibleTo(checkpoints));
    EXPECT_EQ(number->text(), QString::number(i + 1));
  }
  // A missing address counts as Empty, not as Failed: there was nothing to load.
  EXPECT_EQ(avatars[2]->picture()->state(), NetworkImageView::State::Empty);
  // The server's own picture got the token; the path was resolved on the server.
  int withToken = 0;
  for (const auto& request : server.requests()) {
    if (request.path.startsWith(u"/media/")) {
      // A missing header turns into an empty text, so the comparison fails with a readable message
      // instead of reading an empty optional.
      EXPECT_EQ(request.header("Authorization").value_or(QByteArray()), "Bearer tok-7");
      ++withToken;
    }
  }
  // Two requests, for the red picture and for the one that is gone; the checkpoint without an
  // address asked for nothing. This is counted before the stickers tab opens, because that tab
  // shows the red picture too.
  EXPECT_EQ(withToken, 2);

  auto* stickers = new QrManageStickersTab(games.get());
  stickers->setPictureToken(token);
  navigator->push(stickers, QStringLiteral("/home/games/qr/manage/1"));
  ASSERT_TRUE(screen_test::waitFor([&] {
    const auto views = stickers->findChildren<QrPictureView*>(QStringLiteral("stickerPicture"));
    // Both rows at rest, the picture shown and the icon of the row without one: a busy machine
    // once checked the icon before it was shown.
    return views.size() == 2 && views[0]->showsPicture() &&
           views[1]->fallback()->isVisibleTo(stickers);
  }));
  const auto pictures = stickers->findChildren<QrPictureView*>(QStringLiteral("stickerPicture"));
  EXPECT_EQ(pictures[0]->size(), QSize(40, 40));
  const QRect square = testing_support::paintedArea(pictures[0], red);
  EXPECT_GE(square.width(), 39);
  EXPECT_GE(square.height(), 39);
  // Corners of radius 4: the middle of an edge is red, the very corner is not.
  const QImage shot = pictures[0]->grab().toImage();
  // With a radius of 4, the centre of the corner pixel is about 4.9 from the centre of the
  // rounding and falls outside it, while the middle of the top edge is covered right to the
  // border.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).rgb(), red.rgb());
  EXPECT_NE(shot.pixelColor(0, 0).rgb(), red.rgb());
  EXPECT_FALSE(pictures[1]->showsPicture());
  EXPECT_EQ(pictures[1]->fallback()->objectName(), QStringLiteral("stickerIcon"));
  EXPECT_TRUE(pictures[1]->fallback()->isVisibleTo(stickers));
}

TEST(QrTeamColors, ThePaletteAndHowAColourIsRead) {
  // The order is compared as well as the colours themselves.
  EXPECT_EQ(qrTeamPalette(), (QStringList{"#E53935", "#FB8C00", "#FDD835", "#43A047", "#00ACC1",
                                          "#1E88E5", "#8E24AA", "#F06292", "#6D4C41", "#546E7A"}));
  struct Case {
    const char* text;
    const char* color;
    // Fully opaque unless a case says otherwise; of the texts below, the one with eight digits
    // does.
    int alpha = 255;
  };
  // The teams tab and the scoreboard read alike: eight digits keep their alpha, other lengths
  // are the view's fallback.
  const Case cases[] = {
      {"#E53935", "#e53935"},   {"E53935", "#e53935"}, {"#80E53935", "#e53935", 0x80},
      {"red", "#9e9e9e"},       {"", "#9e9e9e"},       {"#E53", "#ee5533"},
      {"##1E88E5", "#9e9e9e"},  {"#1234", "#9e9e9e"},  {"#12345", "#9e9e9e"},
      {"#123456789", "#9e9e9e"}};
  // Eight digits are read with the alpha first: "#80E53935" is the colour e53935 at alpha 0x80.
  // Three digits are doubled, so "#E53" gives ee5533, and a missing "#" is accepted. QColor itself
  // would also take "red" and nine digits, so those two cases show that the reading is stricter
  // than Qt's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QColor color = qrTeamColor(QString::fromLatin1(c.text));
    // QColor::name() gives lower-case RGB without the alpha, which is why the alpha needs a check
    // of its own.
    EXPECT_EQ(color.name(), QString::fromLatin1(c.color));
    EXPECT_EQ(color.alpha(), c.alpha);
  }
}

// Fixture for the teams tab. A test scripts the members with scriptTeams, then opens the tab,
// because the base fixture has no answer for the teams route.
class QrManageTeamsTest : public QrManageScreensTest {
 protected:
  // The three teams stay the same and the members vary. The teams are chosen for their gaps: a
  // name in lower case, an empty name with a colour that cannot be read, and one with no colour
  // key at all.
  void scriptTeams(Json members) {
    server.on(
        "GET", QStringLiteral("/api/v2/qr/teams/1"),
        endpoint_test::reply(
            200, {{"data",
                   {{"teams", Json::array({{{"nId", 4}, {"sName", "lišky"}, {"sColor", "#E53935"}},
                                           {{"nId", 5}, {"sName", ""}, {"sColor", "red"}},
                                           {{"nId", 6}, {"sName", "Sovy"}}})},
                    {"members", std::move(members)}}}}));
  }
  // The tab is given a function that reads the campers when asked, not a copy of the list, so a
  // test may change them after the tab is open. Returns when the first load is over.
  QrManageTeamsTab* openTeams(std::optional<QrGame> game) {
    auto* tab = new QrManageTeamsTab(games.get(), 1, std::move(game), [this] { return campers; });
    navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
    EXPECT_TRUE(screen_test::waitFor([&] { return !tab->isLoading(); }));
    return tab;
  }
  static QrGame teamGame(const char* mode = "team") {
    QrGame game;
    game.nId = 1;
    game.sMode = QString::fromLatin1(mode);
    return game;
  }
  static Camper camper(qint64 id, const char* first) {
    Camper c;
    c.nId = id;
    c.sName = QString::fromUtf8(first);
    c.sSurname = QStringLiteral("Nová");
    return c;
  }
  QList<Camper> campers;
};

TEST_F(QrManageTeamsTest, OnlyATeamGameShowsTeamsButEveryGameLoadsThem) {
  scriptTeams(Json::array());
  std::optional<QrGame> none;
  // Free, chain and an unknown game are treated alike: the notice shows and the add button exists
  // but stays hidden. The teams are loaded nevertheless, exactly once for each opened tab.
  for (const std::optional<QrGame>& game :
       {std::optional(teamGame("free")), std::optional(teamGame("chain")), none}) {
    const int before = server.count("GET", QStringLiteral("/api/v2/qr/teams/1"));
    QrManageTeamsTab* tab = openTeams(game);
    EXPECT_EQ(server.count("GET", QStringLiteral("/api/v2/qr/teams/1")), before + 1);
    EXPECT_NE(tab->findChild<QLabel*>(QStringLiteral("teamModeNotice")), nullptr);
    EXPECT_FALSE(tab->findChild<QPushButton*>(QStringLiteral("addTeamButton"))->isVisibleTo(tab));
  }
  QrManageTeamsTab* tab = openTeams(teamGame());
  EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("teamModeNotice")), nullptr);
  EXPECT_TRUE(tab->findChild<QPushButton*>(QStringLiteral("addTeamButton"))->isVisibleTo(tab));
}

TEST_F(QrManageTeamsTest, RowsShowTheInitialAndTheCzechMemberCount) {
  // One member for team 4, none for team 5 and five for team 6, matching the counts expected below
  // in that order.
  scriptTeams(Json::array({{{"nTeamId", 4}, {"nPersonId", 1}},
                           {{"nTeamId", 6}, {"nPersonId", 1}},
                           {{"nTeamId", 6}, {"nPersonId", 2}},
                           {{"nTeamId", 6}, {"nPersonId", 3}},
                           {{"nTeamId", 6}, {"nPersonId", 4}},
                           {{"nTeamId", 6}, {"nPersonId", 5}}}));
  // The language is switched to English on purpose: the member count keeps its Czech word, and the
  // same form of it for 1, 0 and 5.
  AppLocalizations::setLocale(QStringLiteral("en"));
  QrManageTeamsTab* tab = openTeams(teamGame());
  QStringList initials, counts;
  for (auto* label : tab->findChildren<QLabel*>(QStringLiteral("teamAvatar"))) {
    initials << label->text();
  }
  for (auto* label : tab->findChildren<QLabel*>(QStringLiteral("memberCount"))) {
    counts << label->text();
  }
  // The initial is the first letter in upper case, "lišky" giving "L", and a team without a name
  // gets a question mark.
  EXPECT_EQ(initials, (QStringList{"L", "?", "S"}));
  EXPECT_EQ(counts, (QStringList{"1 členů", "0 členů", "5 členů"}));
}

TEST_F(QrManageTeamsTest, CandidatesAreAllButThisTeamsMembers) {
  const QList<Camper> all{camper(1, "Eva"), camper(2, "Jan"), camper(3, "Ola")};
  QrTeam team;
  team.members = {{2}};
  QList<qint64> ids;
  // Members of this team drop out by their person id, and the rest keep the order of the full
  // list.
  for (const Camper& c : QrManageTeamsTab::candidatesFor(all, team)) ids << c.nId;
  EXPECT_EQ(ids, (QList<qint64>{1, 3}));
  team.members = {{1}, {2}, {3}};
  EXPECT_TRUE(QrManageTeamsTab::candidatesFor(all, team).isEmpty());

  QList<qint64> chosen;
  // Ticking appends and unticking removes, so the list goes 1, then 1 2, then 2, then 2 3, and
  // finally 2 3 1. A camper ticked again moves to the end, and this order is the one in which the
  // assignments are sent.
  QrManageTeamsTab::toggle(chosen, 1, true);
  QrManageTeamsTab::toggle(chosen, 2, true);
  QrManageTeamsTab::toggle(chosen, 1, false);
  QrManageTeamsTab::toggle(chosen, 3, true);
  QrManageTeamsTab::toggle(chosen, 1, true);
  EXPECT_EQ(chosen, (QList<qint64>{2, 3, 1}));
}

TEST_F(QrManageTeamsTest, WithNobodyLeftTheNoteShowsInsteadOfTheDialog) {
  scriptTeams(Json::array({{{"nTeamId", 4}, {"nPersonId", 1}}}));
  QrManageTeamsTab* tab = openTeams(teamGame());
  // Two ways to have nobody to offer: no campers loaded at all, and a single one who is already in
  // team 4. Both give the same note and no dialog, which is also why assignMembers can be run to
  // its end here.
  for (const QList<Camper>& loaded : {QList<Camper>{}, QList<Camper>{camper(1, "Eva")}}) {
    campers = loaded;
    runTask(tab->assignMembers(tab->teams().at(0)));
    EXPECT_EQ(snackBarText(), QStringLiteral("Všichni táborníci jsou již přiřazeni."));
    EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().duration.count(), 4000);
    EXPECT_EQ(overlay(), nullptr);
  }
}

TEST_F(QrManageTeamsTest, AssignmentsGoOneAfterAnotherAndAFailureStopsThenReloads) {
  scriptTeams(Json::array());
  campers = {camper(1, "Eva"), camper(2, "Jan"), camper(3, "Ola")};
  int answered = 0;
  // The second assignment fails and the others succeed, which tells apart stopping at the failure
  // from carrying on with the rest.
  server.on("POST", QStringLiteral("/api/v2/qr/team/4/assign"),
            [&answered](const testing_support::RecordedRequest&) {
              ++answered;
              return answered == 2 ? endpoint_test::empty(500)
                                   : endpoint_test::reply(200, {{"data", Json::object()}});
            });
  QrManageTeamsTab* tab = openTeams(teamGame());
  // The load made on opening is already counted, so exactly one more means the reload after the
  // failure.
  const int loadsBefore = server.count("GET", QStringLiteral("/api/v2/qr/teams/1"));
  spawn(tab->assignMembers(tab->teams().at(0)), QStringLiteral("test"));
  ASSERT_TRUE(screen_test::waitFor([&] {
    return overlay() &&
           overlay()->findChildren<QCheckBox*>(QStringLiteral("camperChoice")).size() == 3;
  }));
  const auto boxes = overlay()->findChildren<QCheckBox*>(QStringLiteral("camperChoice"));
  // Ticked in the order 3, 1, 2, which differs from the order shown. The bodies below follow the
  // ticking: 3 succeeds, 1 fails, and 2 is never reached.
  boxes[2]->click();
  boxes[0]->click();
  boxes[1]->click();
  overlayButton(QStringLiteral("Uložit"))->click();
  // Waits for the reload to finish and not merely to start, so that what is checked afterwards is
  // the final state.
  ASSERT_TRUE(screen_test::waitFor([&] {
    return server.count("GET", QStringLiteral("/api/v2/qr/teams/1")) == loadsBefore + 1 &&
           !tab->isLoading();
  }));
  // Ola, then Eva failed: Jan was never sent; the list shows who got in.
  EXPECT_EQ(bodies("POST", QStringLiteral("/api/v2/qr/team/4/assign")),
            (QStringList{R"({"nPersonId":3,"nGameId":1})", R"({"nPersonId":1,"nGameId":1})"}));
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  EXPECT_TRUE(uncaught.isEmpty());
}

TEST_F(QrManageScreensTest, StickerFiltersLoadOnTheSwitchAndTheDoneKeyOnly) {
  auto* tab = new QrManageStickersTab(games.get());
  navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
  // Collects the full targets with their query strings, where the filters are. The path is used to
  // pick the requests, since it is the same whatever the filters.
  const auto targets = [&] {
    QStringList out;
    for (const auto& request : server.requests()) {
      if (request.path == u"/api/v2/qr/stickers") out << request.target;
    }
    return out;
  };
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 1 && !tab->isLoading(); }));
  auto* batch = tab->findChild<QLineEdit*>(QStringLiteral("batchFilter"));
  batch->setFocus();
  QTest::keyClicks(batch, QStringLiteral("3"));
  // Gives anything set off by the typed key a chance to run, so that the unchanged count means
  // typing alone does not load.
  QCoreApplication::processEvents();
  EXPECT_EQ(targets().size(), 1);
  QTest::keyClick(batch, Qt::Key_Return);
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 2 && !tab->isLoading(); }));
  tab->findChild<QCheckBox*>(QStringLiteral("unusedOnly"))->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 3 && !tab->isLoading(); }));
  auto* clear = tab->findChild<QToolButton*>(QStringLiteral("clearBatch"));
  ASSERT_TRUE(clear->isVisibleTo(tab));
  // Clearing the batch loads at once, without the Return key, and leaves the other filter on. That
  // is the last of the four targets below, where just the unused flag remains.
  clear->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 4 && !tab->isLoading(); }));
  EXPECT_TRUE(batch->text().isEmpty());
  EXPECT_EQ(targets(),
            (QStringList{"/api/v2/qr/stickers", "/api/v2/qr/stickers?nBatch=3",
                         "/api/v2/qr/stickers?nBatch=3&unused=1", "/api/v2/qr/stickers?unused=1"}));
}

TEST_F(QrManageScreensTest, TheGenerateDialogNeedsACountAndSendsNoEmptyBatch) {
  server.on("POST", QStringLiteral("/api/v2/qr/stickers/generate"),
            endpoint_test::reply(201, {{"data", Json::object()}}));
  auto* tab = new QrManageStickersTab(games.get());
  navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !tab->isLoading(); }));
  spawn(tab->showGenerateDialog(), QStringLiteral("test"));
  ASSERT_TRUE(
      screen_test::waitFor([&] { return inOverlay<QLineEdit>("stickerCount") != nullptr; }));
  // Zero is refused like an empty field. The dialog staying open shows this at once, and the
  // single body at the end shows that neither attempt was sent.
  for (const char* count : {"0", ""}) {
    inOverlay<QLineEdit>("stickerCount")->setText(QString::fromLatin1(count));
    overlayButton(QStringLiteral("Uložit"))->click();
    ASSERT_NE(inOverlay<QLineEdit>("stickerCount"), nullptr) << count;
  }
  inOverlay<QLineEdit>("stickerCount")->setText(QStringLiteral("12"));
  overlayButton(QStringLiteral("Uložit"))->click();
  // The first request came from opening the tab, the second is the reload after the stickers were
  // generated.
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("GET", QStringLiteral("/api/v2/qr/stickers")) == 2; }));
  // The batch field was left empty, so its key is missing from the body.
  EXPECT_EQ(bodies("POST", QStringLiteral("/api/v2/qr/stickers/generate")),
            QStringList{R"({"nCount":12})"});
}

// Fixture for printing a checkpoint's label. A test stores the printer settings with usePrinter,
// opens the tab and prints; the send function either records the bytes or passes them to the real
// PrinterService.
class QrCheckpointPrintTest : public QrManageScreensTest {
 protected:
  void SetUp() override {
    // The base scripts an empty checkpoint list, so it has to run first for the list below to
    // replace it. The checkpoint has no label and the order 4, which a label has to print as "#4".
    QrManageScreensTest::SetUp();
    server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
              endpoint_test::reply(200, {{"data",
                                          {{"checkpoints", Json::array({{{"nId", 31},
                                                                         {"nGameId", 1},
                                                                         {"sCode", "LES-1"},
                                                                         {"nOrder", 4},
                                                                         {"sLabel", nullptr},
                                                                         {"nPoints", 10}}})}}}}));
  }
  QrManageCheckpointsTab* openTab(bool fakeSend = true) {
    auto* tab = new QrManageCheckpointsTab(games.get(), 1);
    QrLabelPrinting printing;
    // The settings are fetched through a function at the time they are needed, because usePrinter
    // replaces the provider object and a stored pointer would be left dangling.
    printing.settings = [this] { return printers.get(); };
    if (fakeSend) {
      // Records the bytes and the address in place of a connection. Both lists keep growing until
      // a test clears them.
      printing.send = [this](QByteArray bytes, QString host, int port) -> QCoro::Task<void> {
        sent << bytes;
        sentTo << QStringLiteral("%1:%2").arg(host).arg(port);
        co_return;
      };
    } else {
      printing.send = [](QByteArray bytes, QString host, int port) {
        return PrinterService::instance().sendLabelBytes(std::move(bytes), std::move(host), port);
      };
    }
    tab->setPrinting(printing);
    navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
    // Waits for the checkpoint to be there as well as for the end of loading, since the callers
    // take the first one without checking.
    EXPECT_TRUE(
        screen_test::waitFor([&] { return !tab->isLoading() && !tab->checkpoints().isEmpty(); }));
    return tab;
  }
  void usePrinter(const QString& host, int port, const char* type) {
    preferences->values()[PrinterSettingsProvider::kLabelHostKey] = host;
    preferences->values()[PrinterSettingsProvider::kLabelPortKey] = qint64(port);
    if (type)
      preferences->values()[PrinterSettingsProvider::kLabelTypeKey] = QString::fromLatin1(type);
    // A new provider over the same store, so that it starts from the values just written.
    printers = std::make_unique<PrinterSettingsProvider>(preferences);
  }
  // Declared before the provider on purpose: members are initialised in the order of their
  // declaration, and the provider's initialiser uses this store.
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<PrinterSettingsProvider> printers =
      std::make_unique<PrinterSettingsProvider>(preferences);
  QList<QByteArray> sent;
  QStringList sentTo;
};

TEST_F(QrCheckpointPrintTest, WithoutAHostNothingIsBuiltOrSent) {
  // The port and the type are set, so the missing host alone is what stops the print.
  usePrinter(QString(), 6101, "zebra");
  QrManageCheckpointsTab* tab = openTab();
  runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(snackBarText(), QStringLiteral("Štítková tiskárna není nastavena. Nastavte ji v "
                                           "Nastavení → Tiskárny."));
}

TEST_F(QrCheckpointPrintTest, TheLanguageFollowsTheTypeAndTheLabelItsRules) {
  struct Case {
    const char* type;
    bool zpl;
  };
  for (const Case& c : {Case{"zebra", true}, Case{"datamax", false}, Case{nullptr, false},
                        Case{"brother", false}}) {
    SCOPED_TRACE(c.type ? c.type : "no setting");
    // The recorded sends of the previous case would otherwise break the check for exactly one.
    sent.clear();
    sentTo.clear();
    usePrinter(QStringLiteral("10.0.0.5"), 6101, c.type);
    QrManageCheckpointsTab* tab = openTab();
    runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
    ASSERT_EQ(sent.size(), 1);
    // The start of the program tells the language: a ZPL label opens with ^XA, and among these
    // cases the zebra type alone expects it.
    EXPECT_EQ(sent[0].startsWith("^XA"), c.zpl);
    // Not loaded into the management list: the default name; no label: "#" and the order.
    EXPECT_TRUE(sent[0].contains("QR hra"));
    EXPECT_TRUE(sent[0].contains("#4"));
    EXPECT_EQ(sentTo, QStringList{"10.0.0.5:6101"});
    EXPECT_EQ(snackBarText(), QStringLiteral("Štítek vytištěn ✓"));
  }
}

// The label carries the names as they are: Latin-1's Czech letters print (and are cut), one it
// lacks fails the print with the encoding error, and nothing is sent; no letter is swapped.
TEST_F(QrCheckpointPrintTest, ALetterThePrinterLacksFailsThePrintAndNothingIsChanged) {
  usePrinter(QStringLiteral("10.0.0.5"), 6101, "zebra");
  struct Case {
    const char* what;
    const char* game;
    const char* label;
    const char* code;
    const char* printed;  // a text the program must hold; none: the print fails
  };
  // The cut counts characters: "Lesní výprava na Ostrý" is exactly 22 long, as is "Mýtina u lávky
  // nad údo". Latin-1 has ý, í, á and ú but not č, ř or Ř, and the three failing cases put such a
  // letter into the label, the game's name and the code in turn.
  const Case cases[] = {
      {"Latin-1 letters, cut to 22", "Lesní výprava na Ostrý vrch", "Mýtina u lávky nad údolím",
       "LES-1", "^FDLesní výprava na Ostrý^FS"},
      {"the label's č", "Les", "Noční hlídka", "LES-1", nullptr},
      {"the game's ř", "Říční výprava", "Brod", "LES-1", nullptr},
      {"the code's Ř", "Les", "Brod", "ŘEKA-1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on(
        "GET", QStringLiteral("/api/v2/qr/games"),
        endpoint_test::reply(
            200, {{"data", {{"games", Json::array({gameRow(1, c.game, kStarted, nullptr)})}}}}));
    // The game's name on the label is taken from the holder's list, so each case loads its own
    // name there before printing.
    runTask(games->fetchAllGames());
    sent.clear();
    QrManageCheckpointsTab* tab = openTab();
    // A changed copy of the loaded checkpoint. It keeps the id 31, so its row still counts as
    // shown and the outcome is told.
    QrCheckpoint checkpoint = tab->checkpoints().at(0);
    checkpoint.sLabel = QString::fromUtf8(c.label);
    checkpoint.sCode = QString::fromUtf8(c.code);
    runTask(tab->printCheckpoint(checkpoint));
    if (c.printed) {
      ASSERT_EQ(sent.size(), 1);
      // The program is in Latin-1, one byte for each character, so it is decoded that way before
      // it is compared with UTF-8 text.
      const QString program = QString::fromLatin1(sent[0]);
      EXPECT_TRUE(program.contains(QString::fromUtf8(c.printed))) << program.toStdString();
      EXPECT_TRUE(program.contains(QStringLiteral("^FDMýtina u lávky nad údo^FS")));
      EXPECT_EQ(snackBarText(), QStringLiteral("Štítek vytištěn ✓"));
    } else {
      // The failure comes while the label is being built, before the send function is called, so
      // no half-made label reaches the printer.
      EXPECT_TRUE(sent.isEmpty());
      EXPECT_EQ(snackBarText(), QStringLiteral("Tisk selhal: Contains invalid characters."));
      EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant,
                SnackBarVariant::Error);
    }
  }
}

// "Štítek vytištěn ✓" (or the failure) is told only while the checkpoint's row is shown: a reload
// during the send that drops or replaces the row keeps it quiet; one that keeps the row does not.
TEST_F(QrCheckpointPrintTest, TheAnswerIsToldOnlyWhileItsRowIsShown) {
  usePrinter(QStringLiteral("10.0.0.5"), 6101, "zebra");
  const Json kept = Json::array(
      {{{"nId", 31}, {"nGameId", 1}, {"sCode", "LES-1"}, {"nOrder", 4}, {"nPoints", 10}}});
  // Checkpoint 35 stands where 31 stood and has the same order, so the id is what tells that the
  // row has been replaced.
  const Json replaced = Json::array(
      {{{"nId", 35}, {"nGameId", 1}, {"sCode", "LES-5"}, {"nOrder", 4}, {"nPoints", 10}}});
  struct Case {
    const char* what;
    Json during;  // the list a reload brings while the label is on its way
    bool fails;
    bool told;
  };
  const Case cases[] = {
      {"row kept", kept, false, true},
      {"row kept, send failed", kept, true, true},
      {"row removed", Json::array(), false, false},
      {"row replaced", replaced, false, false},
      {"row replaced, send failed", replaced, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The send function of the previous case left another list scripted, so the original one is
    // put back before the tab opens.
    server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
              endpoint_test::reply(200, {{"data", {{"checkpoints", kept}}}}));
    QrManageCheckpointsTab* tab = openTab();
    QPointer<QrManageCheckpointsTab> page(tab);
    QrLabelPrinting printing;
    printing.settings = [this] { return printers.get(); };
    // The reload happens inside the send, and the failure is thrown after it. In both outcomes the
    // tab therefore has its new list before it decides whether to tell the result.
    printing.send = [this, page, during = c.during, fails = c.fails](QByteArray, QString,
                                                                     int) -> QCoro::Task<void> {
      server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
                endpoint_test::reply(200, {{"data", {{"checkpoints", during}}}}));
      if (page) co_await page->load();
      if (fails) throw PrinterException(QStringLiteral("Nelze se připojit"));
    };
    tab->setPrinting(printing);
    // A message still showing from the previous case would be taken for this one's answer.
    SnackBarHost::of(window.get())->hideCurrent();
    runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
    // Silence is expected for a failure as well as for a success once the row is gone.
    EXPECT_EQ(!snackBarText().isEmpty(), c.told) << snackBarText().toStdString();
    if (c.told) {
      EXPECT_EQ(snackBarText(), c.fails ? QStringLiteral("Tisk selhal: PrinterException: Nelze se "
                                                         "připojit")
                                        : QStringLiteral("Štítek vytištěn ✓"));
    }
  }
}

// Uses the real PrinterService over a local connection: first with a listener that takes the
// bytes, then with nothing listening on the same port.
TEST_F(QrCheckpointPrintTest, ThePrinterGetsExactlyTheDriversBytesOrTheFailureIsShown) {
  QTcpServer printer;
  // No port is given, so the system picks a free one, which is read back for the settings.
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
  QByteArray received;
  bool closed = false;
  QObject::connect(&printer, &QTcpServer::newConnection, &printer, [&] {
    QTcpSocket* socket = printer.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [&, socket] { received += socket->readAll(); });
    // The end of the connection marks the end of the label; bytes may come in several parts, so
    // the first arrival says nothing about completeness.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&] { closed = true; });
  });
  usePrinter(QStringLiteral("127.0.0.1"), printer.serverPort(), "zebra");
  QrManageCheckpointsTab* tab = openTab(false);
  runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
  // Printing can finish on the sender's side before this socket has read everything, so the
  // comparison waits for the connection to close.
  ASSERT_TRUE(screen_test::waitFor([&] { return closed; }));
  // The expected bytes come from the driver itself, with the default name because the games were
  // not loaded. The comparison thus covers the way to the printer: nothing added, lost or
  // converted.
  EXPECT_EQ(received,
            LabelPrinterDriver::forType(LabelPrinterType::zebra)
                ->buildCheckpointLabel(tab->checkpoints().at(0), QStringLiteral("QR hra")));
  EXPECT_EQ(snackBarText(), QStringLiteral("Štítek vytištěn ✓"));

  // Read before closing, because a QTcpServer that is not listening reports port 0.
  const quint16 port = printer.serverPort();
  printer.close();
  runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
  // Compares the beginning of the message, up to the address; the text after the dash is left open
  // and shown if the check fails.
  EXPECT_TRUE(snackBarText().startsWith(
      QStringLiteral("Tisk selhal: PrinterException: Nelze se připojit ke štítkové tiskárně "
                     "127.0.0.1:%1 — ")
          .arg(port)))
      << snackBarText().toStdString();
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
}

}  // namespace
