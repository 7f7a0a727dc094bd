// The create-game dialog against the stand-in server with the real games holder: what each
// choice sends (bot, campers, several seats, a federated player), the options' rules, the checks
// before sending, the buttons while the request runs, a failure that keeps the choices, the tile
// columns by width, and the federation's lists and search (a list that fails leaves the other, one
// character searches nothing, an answer for a superseded text is dropped, a failed search is no
// crash).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <QCoro/QCoroTimer>
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "models/multiplayer/federation_players.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/common/chip.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/federation_player_list.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"
#include "widgets/multiplayer/multiplayer_right_panel.h"

namespace multiplayer_create_game_dialog_test {

using testing_support::runTask;
using testing_support::waitUntil;

// Checks first the function that turns the chosen options into a game's config, then the dialog
// itself, run by clicks and direct calls against a local server. A dialog test opens the dialog,
// picks a game, picks opponents and submits; the answer arrives through the event loop, so it
// waits before reading the recorded request or the game handed to the callback. The fixture's
// window owns the dialogs, and its members carry the result of the last creation.
TEST(MultiplayerGameConfig, PerGameKeys) {
  // The arguments after the game type are big blind, buy-in, deck size, board size and win length.
  // Each game takes its own ones and ignores the rest, so chess gives an empty object. The
  // comparison is on dumped text, which also fixes the order of the keys.
  EXPECT_EQ(buildMultiplayerGameConfig(QStringLiteral("chess"), 20, 1000, 32, 15, 5).dump(), "{}");
  EXPECT_EQ(buildMultiplayerGameConfig(QStringLiteral("poker"), 20, 1000, 32, 15, 5).dump(),
            R"({"buyIn":1000,"smallBlind":10,"bigBlind":20})");
  // The small blind is not passed in but is half the big one: 20 gives 10 above, and 50 gives 25
  // here.
  EXPECT_EQ(buildMultiplayerGameConfig(QStringLiteral("poker"), 50, 500, 32, 15, 5)["smallBlind"],
            25);
  EXPECT_EQ(buildMultiplayerGameConfig(QStringLiteral("piskvorky"), 20, 1000, 32, 13, 5).dump(),
            R"({"size":13,"win_count":5})");
  EXPECT_EQ(buildMultiplayerGameConfig(QStringLiteral("prsi"), 20, 1000, 52, 15, 5).dump(),
            R"({"deckSize":52})");
}

using DialogUser = testing_support::StandInGamePlayer;

// Every test gets a fresh server, three signed-up users and a shown window. GoogleTest builds a
// new fixture for each test, so request counts start from zero and created starts empty.
class CreateGameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts in these tests are Czech, so the locale is set before any widget is
    // built.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    me = std::make_unique<DialogUser>(server, 7, "jana");
    // Two campers who are users of the server too.
    eva = std::make_unique<DialogUser>(server, 8, "eva");
    petr = std::make_unique<DialogUser>(server, 9, "petr");
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
    window->show();
  }
  void TearDown() override {
    // The window goes first and takes the dialogs it still owns with it, while the users and the
    // server they talk to are alive. The base URL is global state, and resetting it keeps this
    // server's address from leaking into the next test.
    window.reset();
    ApiConfig::resetForTests();
  }
  // Opens the dialog as user 7 with three campers on offer. Person 10 has no user on the server,
  // so the tests show him as a choice but do not send him. The window owns the returned dialog; a
  // test that outlasts the dialog holds it in a QPointer.
  MultiplayerCreateGameDialog* open() {
    auto* dialog =
        new MultiplayerCreateGameDialog(window.get(), me->games.get(),
                                        {{8, QStringLiteral("Eva Nová")},
                                         {9, QStringLiteral("Petr Starý")},
                                         {10, QStringLiteral("Jan Malý")}},
                                        [this](const GameSession& session, bool highlight) {
                                          created = session;
                                          highlighted = highlight;
                                        });
    dialog->open();
    return dialog;
  }
  // The body of the last create request.
  Json lastCreate() const {
    // Walks from the newest request back, so earlier creates in the same test do not matter.
    // Without any create, or with a body that is not JSON, the result is a null Json.
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
      const devserver::RecordedRequest& r = server.requests()[i];
      if (r.method == QStringLiteral("POST") && r.path == QStringLiteral("/api/v2/game/sessions"))
        return r.json().value_or(Json());
    }
    return Json();
  }
  int creates() const {
    return server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/game/sessions"));
  }
  // Counts player searches by their path prefix. The slash at its end matters: the request for the
  // list of servers has the same path without it and must not be counted.
  int searches() const {
    int n = 0;
    for (const devserver::RecordedRequest& r : server.requests())
      n += r.path.startsWith(QStringLiteral("/api/v2/federation/servers/")) ? 1 : 0;
    return n;
  }
  QString lastSearch() const {
    // There is no early exit, so the last matching request wins; the result is empty when nothing
    // was searched.
    QString query;
    for (const devserver::RecordedRequest& r : server.requests())
      if (r.path.startsWith(QStringLiteral("/api/v2/federation/servers/"))) query = r.query;
    return query;
  }
  // Waits until the stand-in has answered `path` `count` times and the client has read the
  // answer: a request sent after it comes back after it.
  void waitForAnswered(const QString& method, const QString& path, int count) {
    // The count is the total since the server started, not the number of new requests, so callers
    // that loop pass the earlier count plus one. A failed assertion here returns from this helper
    // but does not stop the calling test.
    ASSERT_TRUE(waitUntil([&] { return server.countRequests(method, path) >= count; }));
    runTask(me->api->fetchFederationServers());
  }
  QString snack() const {
    SnackBar* bar = SnackBarHost::of(window.get())->current();
    return bar ? bar->text() : QString();
  }
  // Looks through all descendants for a widget with both this type and this object name, and gives
  // null when there is none. Several tests use that null to check that a control is not shown.
  template <class T>
  static T* find(QWidget* dialog, const QString& name) {
    return dialog->findChild<T*>(name);
  }
  // The rows of the players played with; none without the list.
  static int knownRows(QWidget* dialog) {
    auto* list = find<FederationPlayerList>(dialog, QStringLiteral("knownPlayers"));
    return list ? list->model()->rowCount() : 0;
  }
  // The rows of `list` that carry the mark, by name.
  static QStringList chosenRows(QWidget* dialog, const char* list) {
    QStringList out;
    auto* view = find<FederationPlayerList>(dialog, QString::fromLatin1(list));
    if (!view) return out;
    // The names come out in row order, so comparing with a list of one name also proves that no
    // second row is marked.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      const QModelIndex index = view->model()->index(row, 0);
      if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) out << index.data().toString();
    }
    return out;
  }

  // Declared first and therefore destroyed last, after the users and the window whose requests go
  // to it.
  devserver::DevServer server;
  std::unique_ptr<DialogUser> me, eva, petr;
  std::unique_ptr<QWidget> window;
  // Filled by the dialog's callback. Tests wait for it to hold a value as the sign that the
  // creation went through, and check that it is still empty when no game may be handed on.
  std::optional<GameSession> created;
  bool highlighted = false;
};

TEST_F(CreateGameDialogTest, ChessAgainstTheBotByDefault) {
  MultiplayerCreateGameDialog* dialog = open();
  find<QPushButton>(dialog, QStringLiteral("createTile_chess"))->click();
  EXPECT_EQ(dialog->step(), 1);
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  const Json body = lastCreate();
  EXPECT_EQ(body["sGameType"], "chess");
  // The bot travels as a local opponent with person id 0.
  EXPECT_EQ(body["opponents"].dump(), R"([{"type":"local","personId":0}])");
  // The difficulty and the config may be left out of the body, so a missing key is read as
  // "random" and as an empty object. A different value that was sent would still fail.
  EXPECT_EQ(body.value("sBotDifficulty", Json("random")), "random");
  EXPECT_EQ(body.value("sConfigJson", Json::object()).dump(), "{}");
  EXPECT_TRUE(highlighted);
}

TEST_F(CreateGameDialogTest, GomokuSizesLowerTheWinLengthOnlyWhenLarger) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("piskvorky"));
  find<Chip>(dialog, QStringLiteral("optionChip_size_10"))->click();
  find<Chip>(dialog, QStringLiteral("optionChip_size_13"))->click();
  // Neither 10 nor 13 is smaller than a win length of 5, so both sizes leave it alone. After 4 is
  // chosen by hand, growing the board to 19 keeps the 4 and does not put 5 back.
  EXPECT_EQ(dialog->winLength(), 5);
  find<Chip>(dialog, QStringLiteral("optionChip_win_4"))->click();
  find<Chip>(dialog, QStringLiteral("optionChip_size_19"))->click();
  EXPECT_EQ(dialog->boardSize(), 19);
  EXPECT_EQ(dialog->winLength(), 4);
}

TEST_F(CreateGameDialogTest, SeveralSeatsCountTheBotAndSendItLast) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("clovece_nezlob_se"));
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  // With no seat taken the dialog refuses by itself: the message shows and no request reaches the
  // server.
  ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Vyber soupeře"); }));
  EXPECT_EQ(creates(), 0);
  find<Chip>(dialog, QStringLiteral("ludoCamper_9"))->click();
  find<Chip>(dialog, QStringLiteral("ludoCamper_8"))->click();
  find<QCheckBox>(dialog, QStringLiteral("ludoBot"))->click();
  // Two campers and the bot make three, which fills the limit. The bot takes a seat like any
  // player.
  EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("ludoCount"))->text(),
            QStringLiteral("Vybráno 3 z max 3 protihráčů"));
  // Full: only the campers not chosen are off.
  EXPECT_FALSE(find<Chip>(dialog, QStringLiteral("ludoCamper_10"))->isEnabled());
  // The choices already made stay enabled at the limit, or nobody could be taken off again to make
  // room for another.
  EXPECT_TRUE(find<Chip>(dialog, QStringLiteral("ludoCamper_8"))->isEnabled());
  EXPECT_TRUE(find<QCheckBox>(dialog, QStringLiteral("ludoBot"))->isEnabled());
  EXPECT_TRUE(find<QPushButton>(dialog, QStringLiteral("createSubmit"))->isEnabled());
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  const Json body = lastCreate();
  QList<qint64> ids;
  for (const Json& o : body["opponents"]) ids << o["personId"].get<qint64>();
  // The campers go out in the order they were tapped, 9 before 8, although the dialog was given 8
  // first. The bot follows as person 0.
  EXPECT_EQ(ids, (QList<qint64>{9, 8, 0}));
}

TEST_F(CreateGameDialogTest, APlayerWithoutACamperIsRefusedAndAFailureKeepsTheChoices) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("poker"));
  // Going to poker and back first makes sure that nothing of the abandoned game stays in the chess
  // step.
  dialog->backToTypes();
  dialog->chooseGameType(QStringLiteral("chess"));
  find<Chip>(dialog, QStringLiteral("opponentPlayer"))->click();
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Vyber soupeře"); }));
  EXPECT_EQ(creates(), 0);
  // The server refuses the game: everything chosen stays for another try.
  dialog->setOpponent(8);
  // With the server stopped before the click, the request has nothing to answer it and must end in
  // an error.
  server.stop();
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  // Read straight after the click, before the event loop runs again. The click itself must switch
  // the dialog to its creating state, so that a second click cannot send the game twice and no
  // button can leave the step meanwhile.
  EXPECT_TRUE(dialog->isCreating());
  EXPECT_FALSE(find<QPushButton>(dialog, QStringLiteral("createSubmit"))->isEnabled());
  EXPECT_FALSE(find<QPushButton>(dialog, QStringLiteral("createCancel"))->isEnabled());
  EXPECT_FALSE(find<QPushButton>(dialog, QStringLiteral("createChange"))->isEnabled());
  EXPECT_FALSE(find<QToolButton>(dialog, QStringLiteral("createLeading"))->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !dialog->isCreating(); }));
  EXPECT_TRUE(snack().startsWith(QStringLiteral("Chyba: "))) << snack().toStdString();
  EXPECT_FALSE(created);
  EXPECT_EQ(dialog->gameType(), QStringLiteral("chess"));
  EXPECT_FALSE(dialog->vsBot());
  // The chosen camper is read from the box on screen, so the choice must survive both in the
  // dialog's state and in what it shows after the failure.
  EXPECT_EQ(find<QComboBox>(dialog, QStringLiteral("camperChoice"))->currentText(),
            QStringLiteral("Eva Nová"));
}

TEST_F(CreateGameDialogTest, TilesTakeFourThreeOrTwoColumnsByWidth) {
  MultiplayerCreateGameDialog* dialog = open();
  // Four columns start at 600 and three at 400; below that there are two. Each limit is tried on
  // both sides, 600 with 599 and 400 with 399.
  for (const auto& [width, columns] : {std::pair{700, 4}, {600, 4}, {599, 3}, {400, 3}, {399, 2}}) {
    SCOPED_TRACE(width);
    window->resize(width, 800);
    // The dialog takes its width from the window through events, so the columns are read once it
    // has caught up.
    ASSERT_TRUE(waitUntil([&] { return dialog->width() == width; }));
    EXPECT_EQ(dialog->tileColumns(), columns);
  }
}

TEST_F(CreateGameDialogTest, FederatedOpponentsSearchFromTwoCharactersAndSendThePayload) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("chess"));
  find<Chip>(dialog, QStringLiteral("opponentRemote"))->click();
  ASSERT_TRUE(waitUntil([&] {
    return !dialog->isFederationLoading() &&
           find<QComboBox>(dialog, QStringLiteral("federationServer"));
  }));
  EXPECT_EQ(knownRows(dialog), 2);
  dialog->selectServer(1);
  QLineEdit* search = dialog->searchField();
  ASSERT_TRUE(search->isVisible());
  // Taken before typing, so the later check counts the searches of this typing alone.
  const int before = searches();
  QTest::keyClicks(search, QStringLiteral("o"));
  EXPECT_FALSE(dialog->isSearchScheduled()) << "one character searches nothing";
  // Typing on without a pause asks once, for the whole text.
  QTest::keyClicks(search, QStringLiteral("nd"));
  EXPECT_TRUE(dialog->isSearchScheduled());
  ASSERT_TRUE(waitUntil([&] { return dialog->searchResults().size() == 1; }));
  // The lone "o" is too short, "on" schedules a search and "ond" replaces it before it runs. One
  // request goes out, with the whole text.
  EXPECT_EQ(searches(), before + 1);
  EXPECT_EQ(lastSearch(), QStringLiteral("search=ond"));
  EXPECT_EQ(dialog->searchResults().first().fullName(), QStringLiteral("Ondřej Veselý"));
  dialog->selectSearchResult(dialog->searchResults().first());
  // Another server empties the hits and the chosen hit.
  dialog->selectServer(2);
  EXPECT_TRUE(dialog->searchResults().isEmpty());
  EXPECT_FALSE(dialog->selectedRemotePlayer());
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Vyber hráče ze serveru"); }));
  // This player belongs to server 2, and the next call selects server 1. The two differ so that
  // the payload shows which of them is used.
  dialog->selectKnownPlayer(KnownRemotePlayer::fromJson(Json{{"nRemotePersonId", 51},
                                                             {"sName", "Matěj"},
                                                             {"sSurname", "Horák"},
                                                             {"sNickname", "Mates"},
                                                             {"nServerId", 2},
                                                             {"sServerName", "Tábor Sever"}}));
  dialog->selectServer(1);
  EXPECT_TRUE(dialog->selectedKnownPlayer()) << "another server keeps the known player";
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  // The server id comes from the known player's own record, 2, and not from the server selected at
  // that moment, 1.
  EXPECT_EQ(lastCreate()["opponents"].dump(),
            R"([{"type":"remote","serverId":2,"remotePersonId":51,"sName":"Matěj",)"
            R"("sSurname":"Horák","sNickname":"Mates"}])");
  ASSERT_EQ(created->participants.size(), 2);
  EXPECT_TRUE(created->participants[1].bIsRemote);
  // The nickname goes before the first name and surname, so this is "Mates" and not "Matěj Horák".
  EXPECT_EQ(created->participants[1].resolvedName(), QStringLiteral("Mates"));
}

// The players played with and the search's hits are lists whose rows are chosen by a click or by
// Space or Enter on the keyboard's row; one mark over both lists shows the choice, the keyboard
// stays on its list across the rebuild a choice makes, and the lists and rows say what they are.
TEST_F(CreateGameDialogTest, FederatedRowsAreChosenByClickOrKeyboardWithOneMark) {
  // A widget has the keyboard focus only in the active window, so without this the focus checks
  // further down would fail whatever the dialog does.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("chess"));
  dialog->chooseRemote();
  ASSERT_TRUE(waitUntil([&] { return !dialog->isFederationLoading(); }));
  auto* known = find<FederationPlayerList>(dialog, QStringLiteral("knownPlayers"));
  ASSERT_TRUE(known);
  EXPECT_EQ(known->accessibleName(), QStringLiteral("Dříve hrál s"));
  const QModelIndex second = known->model()->index(1, 0);
  EXPECT_EQ(second.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Mates"));
  EXPECT_TRUE(second.data(Qt::AccessibleDescriptionRole)
                  .toString()
                  .startsWith(QStringLiteral("Tábor Sever")));
  EXPECT_TRUE(chosenRows(dialog, "knownPlayers").isEmpty());

  // An item view gets its mouse events on the viewport, and visualRect gives the row in the
  // viewport's coordinates, so the two fit together.
  QTest::mouseClick(known->viewport(), Qt::LeftButton, {}, known->visualRect(second).center());
  ASSERT_TRUE(dialog->selectedKnownPlayer());
  EXPECT_EQ(dialog->selectedKnownPlayer()->nRemotePersonId, 51);
  EXPECT_EQ(chosenRows(dialog, "knownPlayers"), QStringList{QStringLiteral("Mates")});

  dialog->selectServer(1);
  // Calling the search directly skips the typing delay, and runTask returns when it has finished,
  // so the hits can be looked up at once.
  runTask(dialog->searchPlayers(QStringLiteral("lá")));
  auto* hits = find<FederationPlayerList>(dialog, QStringLiteral("searchHits"));
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->accessibleName(), QStringLiteral("Nalezení hráči"));
  ASSERT_EQ(hits->model()->rowCount(), 2);
  EXPECT_EQ(hits->model()->index(1, 0).data().toString(), QStringLiteral("Klára Dvořáková"));

  // The keyboard: Tab lands on the first hit, Space chooses it; the mark leaves the known player.
  hits->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(hits->hasFocus());
  EXPECT_EQ(hits->currentIndex().row(), 0);
  QTest::keyClick(hits, Qt::Key_Space);
  ASSERT_TRUE(dialog->selectedRemotePlayer());
  EXPECT_EQ(dialog->selectedRemotePlayer()->nPersonId, 41);
  EXPECT_FALSE(dialog->selectedKnownPlayer());
  EXPECT_TRUE(chosenRows(dialog, "knownPlayers").isEmpty());
  EXPECT_EQ(chosenRows(dialog, "searchHits"), QStringList{QStringLiteral("Teri")});
  // The rebuilt list has the keyboard on the same row: Down and Enter take the next hit.
  hits = find<FederationPlayerList>(dialog, QStringLiteral("searchHits"));
  ASSERT_TRUE(hits);
  EXPECT_TRUE(hits->hasFocus());
  EXPECT_EQ(hits->currentIndex().row(), 0);
  QTest::keyClick(hits, Qt::Key_Down);
  QTest::keyClick(hits, Qt::Key_Return);
  EXPECT_EQ(dialog->selectedRemotePlayer()->nPersonId, 43);
  EXPECT_EQ(chosenRows(dialog, "searchHits"), QStringList{QStringLiteral("Klára Dvořáková")});

  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  EXPECT_EQ(lastCreate()["opponents"][0]["remotePersonId"], 43);
  // A hit is sent with the server it was searched on, here 1.
  EXPECT_EQ(lastCreate()["opponents"][0]["serverId"], 1);
}

// Each of the two federation lists that fails to load is empty while the other shows; without a
// server there is nothing to search on. Another tap on "Jiný server" loads both again.
TEST_F(CreateGameDialogTest, AFailedFederationListLeavesTheOtherAndAnotherTapLoadsAgain) {
  // One row for each list that fails: the known players expected to show and whether the box of
  // servers is there. Without the servers the two known players remain; without the known players
  // the servers do.
  struct Case {
    const char* failing;
    int known;
    bool servers;
  };
  const Case cases[] = {{"/api/v2/federation/servers", 2, false},
                        {"/api/v2/federation/known-players", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    me->games = std::make_unique<GameProvider>(me->api.get(), nullptr);  // nothing held yet
    MultiplayerCreateGameDialog* dialog = open();
    dialog->chooseGameType(QStringLiteral("chess"));
    // The scripted answer serves one request and must be in place before the tap that sends it.
    // The second tap then gets the server's usual answer, which is how the reload can succeed.
    server.scriptNext(devserver::Method::Get, QString::fromLatin1(c.failing),
                      devserver::ScriptedAnswer{.status = 500});
    find<Chip>(dialog, QStringLiteral("opponentRemote"))->click();
    // Loading has begun as soon as the click returns, and the box of servers appears only with the
    // answer.
    EXPECT_TRUE(dialog->isFederationLoading());
    EXPECT_FALSE(find<QComboBox>(dialog, QStringLiteral("federationServer")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isFederationLoading(); }));
    ASSERT_FALSE(dialog->isFederationLoading());
    EXPECT_EQ(knownRows(dialog), c.known);
    EXPECT_EQ(find<QComboBox>(dialog, QStringLiteral("federationServer")) != nullptr, c.servers);
    EXPECT_FALSE(dialog->searchField()->isVisible()) << "no server chosen: nothing to search on";
    find<Chip>(dialog, QStringLiteral("opponentRemote"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isFederationLoading(); }));
    EXPECT_EQ(knownRows(dialog), 2);
    EXPECT_TRUE(find<QComboBox>(dialog, QStringLiteral("federationServer")));
    // The dialog works with the provider through a plain pointer, and the next round replaces that
    // provider. The dialog therefore has to end here first.
    dialog->finish(std::nullopt);
  }
}

TEST_F(CreateGameDialogTest, OnlyTheNewestTextsHitsAreShownAndAFailedSearchIsLogged) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("chess"));
  dialog->chooseRemote();
  ASSERT_TRUE(waitUntil([&] { return !dialog->isFederationLoading(); }));
  dialog->selectServer(1);
  // The older text's answer comes after the newer one's.
  int answered = 0;
  // A coroutine lambda reads its captures through its closure, so this one has to stay in place
  // until the delayed call resumes. The wait for two answers below comes before setSearch is
  // called again for that reason.
  dialog->setSearch([&answered](qint64, QString text) -> QCoro::Task<QList<Json>> {
    // The delay turns the order round: "Ter" is asked first and answered last, after "Teri".
    if (text == QStringLiteral("Ter")) co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    ++answered;
    if (text == QStringLiteral("Ter"))
      co_return QList<Json>{Json{{"nPersonId", 1}, {"sName", "Old"}}};
    co_return QList<Json>{Json{{"nPersonId", 41}, {"sNickname", "Teri"}}};
  });
  spawn(dialog->searchPlayers(QStringLiteral("Ter")), QStringLiteral("test.search"));
  spawn(dialog->searchPlayers(QStringLiteral("Teri")), QStringLiteral("test.search"));
  ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
  // The late answer for "Ter" has come by now and must not have replaced the hit for "Teri", nor
  // left the dialog marked as searching.
  ASSERT_EQ(dialog->searchResults().size(), 1);
  EXPECT_EQ(dialog->searchResults().first().fullName(), QStringLiteral("Teri"));
  EXPECT_FALSE(dialog->isSearching());
  // A failed search is logged: the hits stay and nothing escapes to the error handler.
  dialog->setSearch([](qint64, QString) -> QCoro::Task<QList<Json>> {
    // The co_return below is not reached, but it makes the lambda a coroutine. The exception is
    // then kept in the task and thrown where the dialog awaits it, as a failed request would be,
    // and not out of the call itself.
    throw std::runtime_error("search failed");
    co_return QList<Json>{};
  });
  runTask(dialog->searchPlayers(QStringLiteral("Klára")));
  EXPECT_FALSE(dialog->isSearching());
  EXPECT_EQ(dialog->searchResults().size(), 1) << "the previous hits stay";
}

// The dialog goes (its window closed) while its requests are under way: their answers find
// nothing to touch, and no game is handed on.
TEST_F(CreateGameDialogTest, ClosedWhileItsRequestsRunTouchesNothing) {
  // Each start sends its request and returns without waiting for the answer. The method and path
  // tell the test which request to wait for once the dialog is gone.
  struct Case {
    const char* name;
    std::function<void(MultiplayerCreateGameDialog*)> start;
    const char* method;
    const char* path;
  };
  const Case cases[] = {
      {"create",
       [](MultiplayerCreateGameDialog* d) {
         d->chooseGameType(QStringLiteral("chess"));
         d->findChild<QPushButton*>(QStringLiteral("createSubmit"))->click();
       },
       "POST", "/api/v2/game/sessions"},
      {"federation",
       [](MultiplayerCreateGameDialog* d) {
         d->chooseGameType(QStringLiteral("chess"));
         d->chooseRemote();
       },
       "GET", "/api/v2/federation/servers"},
      {"search",
       [](MultiplayerCreateGameDialog* d) {
         d->chooseGameType(QStringLiteral("chess"));
         d->selectServer(1);
         spawn(d->searchPlayers(QStringLiteral("Te")), QStringLiteral("test.search"));
       },
       "GET", "/api/v2/federation/servers/1/players"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests add up across the rounds on one server, so the wait below is for one more than
    // there were before this round.
    const int before =
        server.countRequests(QString::fromLatin1(c.method), QString::fromLatin1(c.path));
    QPointer<MultiplayerCreateGameDialog> dialog = open();
    c.start(dialog);
    // Deleted directly, with no turn of the event loop in between, so the answer surely finds the
    // dialog gone.
    delete dialog.data();
    // The answer has to arrive before the check: without this wait, created would be empty simply
    // because nothing had come back yet.
    waitForAnswered(QString::fromLatin1(c.method), QString::fromLatin1(c.path), before + 1);
    EXPECT_FALSE(created);
  }
}

// The user's games are cleared (a sign-out, another user): the dialog ends, also while its create
// request is on its way, and the game that request made is handed to no one.
TEST_F(CreateGameDialogTest, ClearingTheUsersGamesEndsTheDialog) {
  for (const bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "sending" : "choosing");
    QPointer<MultiplayerCreateGameDialog> dialog = open();
    dialog->chooseGameType(QStringLiteral("chess"));
    if (sending) {
      // Holding the answer keeps the create request open while the games are cleared. Otherwise it
      // could finish first and the round would test nothing.
      server.holdAnswers(QStringLiteral("/api/v2/game/sessions"));
      find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
      ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
      ASSERT_EQ(server.heldCount(), 1);
    }
    runTask(me->games->clear());
    // The QPointer turns null when the dialog is really deleted, which may take a turn of the
    // event loop after clear has returned.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_FALSE(dialog);
    if (sending) {
      // Released once the dialog is gone, so the created game comes back to a dialog that no
      // longer exists. The first round sends no create, so the total to wait for is 1.
      server.releaseHeld();
      waitForAnswered(QStringLiteral("POST"), QStringLiteral("/api/v2/game/sessions"), 1);
    }
    EXPECT_FALSE(created);
    EXPECT_EQ(SnackBarHost::of(window.get())->current(), nullptr) << "nothing to report";
  }
}

// Every control the keyboard reaches says what it is, on each step and while creating: the tiles
// and the icon buttons have no text of their own, and "Vytvořit" loses its label to the spinner.
TEST_F(CreateGameDialogTest, EveryControlTheKeyboardReachesHasAName) {
  QPointer<MultiplayerCreateGameDialog> dialog = open();
  // Collects the visible controls that take the keyboard focus and have no name. A button may rely
  // on its own text; boxes, fields and lists need an accessible name, because what they contain
  // does not say what they are for.
  const auto unnamed = [&] {
    QStringList out;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (!button && !qobject_cast<QComboBox*>(w) && !qobject_cast<QLineEdit*>(w) &&
          !qobject_cast<QAbstractItemView*>(w))
        continue;
      // Visibility is asked relative to the dialog, so controls on a hidden part of it are
      // skipped.
      if (!w->isVisibleTo(dialog) || w->focusPolicy() == Qt::NoFocus) continue;
      if (w->accessibleName().isEmpty() && (!button || button->text().isEmpty()))
        out << w->objectName() + QStringLiteral(" (") + w->metaObject()->className() + u')';
    }
    return out;
  };
  struct Step {
    const char* name;
    std::function<void()> go;
  };
  // The steps build on one another in this order: creating submits the game whose seats were
  // opened just before it.
  const Step steps[] = {
      {"types", [] {}},
      {"bot", [&] { dialog->chooseGameType(QStringLiteral("chess")); }},
      {"camper", [&] { dialog->choosePlayer(); }},
      {"other server",
       [&] {
         dialog->chooseRemote();
         ASSERT_TRUE(waitUntil([&] { return !dialog->isFederationLoading(); }));
         dialog->selectServer(1);
         runTask(dialog->searchPlayers(QStringLiteral("Te")));
         ASSERT_FALSE(dialog->searchResults().isEmpty());
       }},
      {"seats", [&] { dialog->chooseGameType(QStringLiteral("clovece_nezlob_se")); }},
      {"creating",
       [&] {
         server.holdAnswers(QStringLiteral("/api/v2/game/sessions"));
         // The bot fills one seat, or the submit would be refused with no opponent. The held
         // answer then keeps the spinner up while the names are checked.
         dialog->setLudoWithBot(true);
         find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.go();
    // Compared as text and not by count, so a failure prints the object name and class of each
    // control without a name.
    EXPECT_EQ(unnamed().join(QStringLiteral(", ")).toStdString(), "");
  }
  EXPECT_TRUE(dialog->isCreating());
  server.releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
}

// Typing goes on in the field across rebuilds of the step, and a rebuild from one of the step's
// own buttons leaves nothing of the old step to find.
TEST_F(CreateGameDialogTest, ARebuildLeavesOneStepBehind) {
  MultiplayerCreateGameDialog* dialog = open();
  dialog->chooseGameType(QStringLiteral("poker"));
  find<Chip>(dialog, QStringLiteral("optionChip_bigBlind_50"))->click();
  find<Chip>(dialog, QStringLiteral("optionChip_buyIn_500"))->click();
  // An old step that was merely waiting for its deletion would still be found by name, giving two
  // submit buttons here. The helpers, which take the first match, could then click the old one.
  EXPECT_EQ(dialog->findChildren<QPushButton*>(QStringLiteral("createSubmit")).size(), 1);
  EXPECT_TRUE(find<Chip>(dialog, QStringLiteral("optionChip_bigBlind_50"))->isChecked());
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  // Poker fills seats as well, so it too is refused without an opponent. The refusal must keep the
  // options: the config sent after adding the bot still has the buy-in of 500 and the blinds of 25
  // and 50.
  ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Vyber soupeře"); }));
  EXPECT_EQ(creates(), 0);
  find<QCheckBox>(dialog, QStringLiteral("ludoBot"))->click();
  find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
  ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
  EXPECT_EQ(lastCreate()["sConfigJson"].dump(), R"({"buyIn":500,"smallBlind":25,"bigBlind":50})");
}

// The "+" of the sessions page and of the catalogue's panel open the dialog; the game it creates
// opens at once, with the last move shown when that was chosen.
TEST_F(CreateGameDialogTest, ThePlusButtonsOpenItAndTheNewGameOpensAtOnce) {
  // Four rounds: the page and the panel, each with the last move shown and without it.
  for (const bool highlight : {true, false}) {
    for (const bool page : {true, false}) {
      SCOPED_TRACE(std::string(page ? "page" : "panel") + (highlight ? " highlight" : ""));
      // Declared before the opener, which holds the push callback that writes here, and so
      // destroyed after it.
      QStringList pushed;
      const GamePagePush push = [&pushed](const QString& location, std::any) {
        pushed << location;
      };
      QAbstractButton* plus = nullptr;
      std::unique_ptr<QWidget> opener;
      if (page) {
        auto* screen = new MultiplayerSessionsScreen(me->games.get(), push, window.get());
        plus = screen->createButton();
        // The window is the parent, but the opener is deleted at the end of each round. A QObject
        // leaves its parent when it is deleted, so the window does not delete it a second time.
        opener.reset(screen);
      } else {
        auto* panel = new MultiplayerRightPanel(me->games.get(), push, {}, window.get());
        plus = panel->createButton();
        opener.reset(panel);
      }
      opener->show();
      ASSERT_TRUE(plus->isEnabled());
      plus->click();
      auto* dialog = window->findChild<MultiplayerCreateGameDialog*>();
      ASSERT_TRUE(dialog);
      dialog->chooseGameType(QStringLiteral("chess"));
      dialog->setHighlightLastMove(highlight);
      find<QPushButton>(dialog, QStringLiteral("createSubmit"))->click();
      ASSERT_TRUE(waitUntil([&] { return !pushed.isEmpty(); }));
      ASSERT_EQ(pushed.size(), 1);
      EXPECT_TRUE(pushed.first().startsWith(QStringLiteral("/home/games/multiplayer/")));
      // The query is there when the last move is to be shown and is left out otherwise, so both
      // values are checked.
      EXPECT_EQ(pushed.first().endsWith(QStringLiteral("?highlight=true")), highlight);
      QPointer<MultiplayerCreateGameDialog> gone(dialog);
      // The next round finds its dialog by type alone, so the old one must be gone before that
      // round begins.
      ASSERT_TRUE(waitUntil([&] { return !gone; }));
    }
  }
}

}  // namespace multiplayer_create_game_dialog_test
