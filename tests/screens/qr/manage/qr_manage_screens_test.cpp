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

#include "platform/preferences/fake_preference_store.h"
#include "printing/label/label_printer_driver.h"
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
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/qr/qr_team_colors.h"

using testing_support::runTask;

namespace {

Json gameRow(qint64 id, const char* name, Json started, Json ended) {
  return {{"nId", id},        {"sName", name},        {"sDescription", nullptr},
          {"sMode", "free"},  {"dtStarted", started}, {"dtEnded", ended},
          {"nCheckpoints", 2}};
}

const char* const kStarted = "2025-07-01T09:00:00.000Z";

class QrManageScreensTest : public screen_test::ScreenWindowEnv<endpoint_test::EndpointTest> {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    setUncaughtErrorHandler([this](const UncaughtError& error) { uncaught << error.context; });
    server.on("GET", QStringLiteral("/api/v2/qr/games"),
              endpoint_test::reply(
                  200, {{"data",
                         {{"games", Json::array({gameRow(1, "Les", kStarted, nullptr),
                                                 gameRow(2, "Zítra", nullptr, nullptr)})}}}}));
    server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
              endpoint_test::reply(200, {{"data", {{"checkpoints", Json::array()}}}}));
    server.on("GET", QStringLiteral("/api/v2/qr/stickers"),
              endpoint_test::reply(200, {{"data", {{"stickers", Json::array()}}}}));
    games = std::make_unique<QrGamesProvider>(api.get(), nullptr);
    openWindow();
    showWindow();
  }
  void TearDown() override {
    closeWindow();
    games.reset();
    setUncaughtErrorHandler({});
    EndpointTest::TearDown();
  }

  QrManageScreen* openList() {
    auto* screen = new QrManageScreen(games.get(), [this](const QString& path) { pushed << path; });
    navigator->push(screen, QStringLiteral("/home/games/qr/manage"));
    EXPECT_TRUE(screen_test::waitFor([&] {
      return server.count("GET", QStringLiteral("/api/v2/qr/games")) >= 1 && !games->isLoadingAll();
    }));
    return screen;
  }

  // The bodies the server got for `method` on `path`, in arrival order, as sent.
  QStringList bodies(const QByteArray& method, const QString& path) const {
    QStringList out;
    for (const auto& request : server.requests()) {
      if (request.method == method && request.path == path) out << QString::fromUtf8(request.body);
    }
    return out;
  }

  template <class T>
  T* inOverlay(const char* name) {
    ModalOverlay* top = overlay();
    return top ? top->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }

  QPushButton* overlayButton(const QString& text) {
    ModalOverlay* top = overlay();
    if (!top) return nullptr;
    for (auto* button : top->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }

  std::unique_ptr<QrGamesProvider> games;
  QStringList pushed;
  QStringList uncaught;
};

TEST_F(QrManageScreensTest, TheCheckpointEditorsSendTheirKeysInOrder) {
  struct Case {
    const char* what;
    QrCheckpointDraft draft;
    bool isNew;
    const char* body;
  };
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
    server.on("POST", QStringLiteral("/api/v2/qr/game/1/checkpoint"), endpoint_test::empty(500));
    const QrCheckpointRequest r = QrManageCheckpointsTab::requestOf(c.draft, c.isNew);
    EXPECT_THROW(runTask(games->createCheckpoint(1, r.points, r.code, r.hint, r.label, r.order,
                                                 r.stickerId)),
                 std::exception);
    const QStringList sent = bodies("POST", QStringLiteral("/api/v2/qr/game/1/checkpoint"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), QString::fromLatin1(c.body));
  }
  // Editing: a cleared label or hint is left out, and a code is never sent.
  const QrCheckpointRequest edit = QrManageCheckpointsTab::requestOf(
      {.label = "", .points = "4", .order = "2", .hint = "  ", .code = "K1", .ownCode = true},
      false);
  server.on("PUT", QStringLiteral("/api/v2/qr/checkpoint/9"), endpoint_test::empty(500));
  EXPECT_THROW(runTask(games->updateCheckpoint(9, edit.points, edit.hint, edit.label, edit.order)),
               std::exception);
  EXPECT_EQ(bodies("PUT", QStringLiteral("/api/v2/qr/checkpoint/9")),
            QStringList{R"({"nOrder":2,"nPoints":4})"});
}

TEST_F(QrManageScreensTest, TheCardMenuFollowsTheStatus) {
  const QDateTime at(QDate(2025, 7, 1), QTime(9, 0), Qt::UTC);
  struct Case {
    const char* what;
    std::optional<QDateTime> started, ended;
    QStringList actions;
  };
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
  spawn(screen->showGameDialog(std::nullopt), QStringLiteral("test"));
  ASSERT_TRUE(screen_test::waitFor([&] { return inOverlay<QLineEdit>("gameName") != nullptr; }));
  inOverlay<QLineEdit>("gameName")->setText(QStringLiteral("   "));
  QPushButton* save = overlayButton(QStringLiteral("Uložit"));
  ASSERT_NE(save, nullptr);
  save->click();
  // Still open, the name marked.
  ASSERT_NE(inOverlay<QLineEdit>("gameName"), nullptr);
  EXPECT_TRUE(inOverlay<QLineEdit>("gameName")->property("error").toBool());

  inOverlay<QLineEdit>("gameName")->setText(QStringLiteral(" Noc "));
  inOverlay<QLineEdit>("gameDescription")->setText(QStringLiteral("   "));
  save = overlayButton(QStringLiteral("Uložit"));
  save->click();
  save->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return games->allGames().size() == 3; }));
  EXPECT_EQ(bodies("POST", QStringLiteral("/api/v2/qr/game")),
            QStringList{R"({"sName":"Noc","sMode":"free"})"});
}

TEST_F(QrManageScreensTest, ABlankDescriptionIsLeftOutAlsoWhenEditing) {
  server.on(
      "PUT", QStringLiteral("/api/v2/qr/game/1"),
      endpoint_test::reply(200, {{"data", {{"game", gameRow(1, "Les", kStarted, nullptr)}}}}));
  QrManageScreen* screen = openList();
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
  screen->setConfirm([](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> {
    co_return std::nullopt;
  });
  for (const char* action : {"start", "end", "delete"}) {
    runTask(screen->handleAction(games->allGames().at(0), QString::fromLatin1(action)));
  }
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "GET");
}

TEST_F(QrManageScreensTest, AnEmptyListSaysSoAndKeepsTheAddButton) {
  server.on("GET", QStringLiteral("/api/v2/qr/games"),
            endpoint_test::reply(200, {{"data", {{"games", Json::array()}}}}));
  QrManageScreen* screen = openList();
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return screen->findChild<QWidget*>(QStringLiteral("noGames")) != nullptr; }));
  auto* add = screen->findChild<QPushButton*>(QStringLiteral("createGameButton"));
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->isVisibleTo(screen));
}

TEST_F(QrManageScreensTest, AFailedChangeIsToldInARedSnackBarNotACrashReport) {
  server.on("POST", QStringLiteral("/api/v2/qr/game/2/start"),
            endpoint_test::reply(500, {{"message", "Databáze neodpovídá"}}));
  QrManageScreen* screen = openList();
  screen->setConfirm(
      [](QWidget*, ConfirmDialogOptions) -> QCoro::Task<std::optional<bool>> { co_return true; });
  spawn(screen->handleAction(games->allGames().at(1), QStringLiteral("start")),
        QStringLiteral("QrManageScreen.handleAction"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !snackBarText().isEmpty(); }));
  SnackBar* bar = SnackBarHost::of(window.get())->current();
  EXPECT_EQ(bar->options().variant, SnackBarVariant::Error);
  EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(u',').toStdString();
  EXPECT_FALSE(games->allGames().at(1).dtStarted);
}

TEST_F(QrManageScreensTest, AFailedTabLoadKeepsTheListAndIsToldNotReported) {
  auto* tab = new QrManageCheckpointsTab(games.get(), 1);
  navigator->push(tab, QStringLiteral("/home/games/qr/manage/1"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !tab->isLoading(); }));
  server.on("GET", QStringLiteral("/api/v2/qr/checkpoints/1"),
            endpoint_test::reply(500, {{"message", "Chyba"}}));
  runTask(tab->load());
  EXPECT_FALSE(tab->isLoading());
  ASSERT_FALSE(snackBarText().isEmpty());
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  EXPECT_NE(tab->findChild<QLabel*>(QStringLiteral("noCheckpoints")), nullptr);
  EXPECT_TRUE(uncaught.isEmpty());
}

TEST_F(QrManageScreensTest, TheDetailTitleComesFromTheManagedList) {
  runTask(games->fetchAllGames());
  auto* known = new QrManageGameDetailScreen(games.get(), 1);
  navigator->push(known, QStringLiteral("/home/games/qr/manage/1"));
  auto* title = known->findChild<QLabel*>(QStringLiteral("gameTitle"));
  EXPECT_EQ(title->text(), QStringLiteral("Les"));
  auto* chip = known->findChild<QLabel*>(QStringLiteral("qrStatusChip"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->text(), QStringLiteral("Aktivní"));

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
  detail->tabBar()->setCurrentIndex(2);
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("GET", QStringLiteral("/api/v2/qr/stickers")) == 1; }));
  detail->tabBar()->setCurrentIndex(0);
  EXPECT_TRUE(screen_test::waitFor([&] { return loads() == 2; }));
}

TEST_F(QrManageScreensTest, AStickerListThatDoesNotReadOpensTheEditorWithNoPoolStickers) {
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
  const auto* stickers = window->findChild<QComboBox*>(QStringLiteral("stickerChoice"));
  ASSERT_TRUE(stickers);
  EXPECT_EQ(stickers->count(), 0);
  EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(u' ').toStdString();
}

TEST(QrTeamColors, ThePaletteAndHowAColourIsRead) {
  EXPECT_EQ(qrTeamPalette(), (QStringList{"#E53935", "#FB8C00", "#FDD835", "#43A047", "#00ACC1",
                                          "#1E88E5", "#8E24AA", "#F06292", "#6D4C41", "#546E7A"}));
  struct Case {
    const char* text;
    const char* color;
  };
  const Case cases[] = {{"#E53935", "#e53935"}, {"E53935", "#e53935"}, {"#80E53935", "#e53935"},
                        {"red", "#9e9e9e"},     {"", "#9e9e9e"},       {"#E53", "#ee5533"},
                        {"##1E88E5", "#1e88e5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QColor color = qrTeamColor(QString::fromLatin1(c.text));
    EXPECT_EQ(color.name(), QString::fromLatin1(c.color));
    EXPECT_EQ(color.alpha(), 255);
  }
}

class QrManageTeamsTest : public QrManageScreensTest {
 protected:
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
  scriptTeams(Json::array({{{"nTeamId", 4}, {"nPersonId", 1}},
                           {{"nTeamId", 6}, {"nPersonId", 1}},
                           {{"nTeamId", 6}, {"nPersonId", 2}},
                           {{"nTeamId", 6}, {"nPersonId", 3}},
                           {{"nTeamId", 6}, {"nPersonId", 4}},
                           {{"nTeamId", 6}, {"nPersonId", 5}}}));
  AppLocalizations::setLocale(QStringLiteral("en"));
  QrManageTeamsTab* tab = openTeams(teamGame());
  QStringList initials, counts;
  for (auto* label : tab->findChildren<QLabel*>(QStringLiteral("teamAvatar"))) {
    initials << label->text();
  }
  for (auto* label : tab->findChildren<QLabel*>(QStringLiteral("memberCount"))) {
    counts << label->text();
  }
  EXPECT_EQ(initials, (QStringList{"L", "?", "S"}));
  EXPECT_EQ(counts, (QStringList{"1 členů", "0 členů", "5 členů"}));
}

TEST_F(QrManageTeamsTest, CandidatesAreAllButThisTeamsMembers) {
  const QList<Camper> all{camper(1, "Eva"), camper(2, "Jan"), camper(3, "Ola")};
  QrTeam team;
  team.members = {{2}};
  QList<qint64> ids;
  for (const Camper& c : QrManageTeamsTab::candidatesFor(all, team)) ids << c.nId;
  EXPECT_EQ(ids, (QList<qint64>{1, 3}));
  team.members = {{1}, {2}, {3}};
  EXPECT_TRUE(QrManageTeamsTab::candidatesFor(all, team).isEmpty());

  QList<qint64> chosen;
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
  server.on("POST", QStringLiteral("/api/v2/qr/team/4/assign"),
            [&answered](const testing_support::RecordedRequest&) {
              ++answered;
              return answered == 2 ? endpoint_test::empty(500)
                                   : endpoint_test::reply(200, {{"data", Json::object()}});
            });
  QrManageTeamsTab* tab = openTeams(teamGame());
  const int loadsBefore = server.count("GET", QStringLiteral("/api/v2/qr/teams/1"));
  spawn(tab->assignMembers(tab->teams().at(0)), QStringLiteral("test"));
  ASSERT_TRUE(screen_test::waitFor([&] {
    return overlay() &&
           overlay()->findChildren<QCheckBox*>(QStringLiteral("camperChoice")).size() == 3;
  }));
  const auto boxes = overlay()->findChildren<QCheckBox*>(QStringLiteral("camperChoice"));
  boxes[2]->click();
  boxes[0]->click();
  boxes[1]->click();
  overlayButton(QStringLiteral("Uložit"))->click();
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
  QCoreApplication::processEvents();
  EXPECT_EQ(targets().size(), 1);
  QTest::keyClick(batch, Qt::Key_Return);
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 2 && !tab->isLoading(); }));
  tab->findChild<QCheckBox*>(QStringLiteral("unusedOnly"))->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return targets().size() == 3 && !tab->isLoading(); }));
  auto* clear = tab->findChild<QToolButton*>(QStringLiteral("clearBatch"));
  ASSERT_TRUE(clear->isVisibleTo(tab));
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
  for (const char* count : {"0", ""}) {
    inOverlay<QLineEdit>("stickerCount")->setText(QString::fromLatin1(count));
    overlayButton(QStringLiteral("Uložit"))->click();
    ASSERT_NE(inOverlay<QLineEdit>("stickerCount"), nullptr) << count;
  }
  inOverlay<QLineEdit>("stickerCount")->setText(QStringLiteral("12"));
  overlayButton(QStringLiteral("Uložit"))->click();
  ASSERT_TRUE(screen_test::waitFor(
      [&] { return server.count("GET", QStringLiteral("/api/v2/qr/stickers")) == 2; }));
  EXPECT_EQ(bodies("POST", QStringLiteral("/api/v2/qr/stickers/generate")),
            QStringList{R"({"nCount":12})"});
}

class QrCheckpointPrintTest : public QrManageScreensTest {
 protected:
  void SetUp() override {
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
    printing.settings = [this] { return printers.get(); };
    if (fakeSend) {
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
    EXPECT_TRUE(
        screen_test::waitFor([&] { return !tab->isLoading() && !tab->checkpoints().isEmpty(); }));
    return tab;
  }
  void usePrinter(const QString& host, int port, const char* type) {
    preferences->values()[PrinterSettingsProvider::kLabelHostKey] = host;
    preferences->values()[PrinterSettingsProvider::kLabelPortKey] = qint64(port);
    if (type)
      preferences->values()[PrinterSettingsProvider::kLabelTypeKey] = QString::fromLatin1(type);
    printers = std::make_unique<PrinterSettingsProvider>(preferences);
  }
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<PrinterSettingsProvider> printers =
      std::make_unique<PrinterSettingsProvider>(preferences);
  QList<QByteArray> sent;
  QStringList sentTo;
};

TEST_F(QrCheckpointPrintTest, WithoutAHostNothingIsBuiltOrSent) {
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
    sent.clear();
    sentTo.clear();
    usePrinter(QStringLiteral("10.0.0.5"), 6101, c.type);
    QrManageCheckpointsTab* tab = openTab();
    runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].startsWith("^XA"), c.zpl);
    // Not loaded into the management list: the default name; no label: "#" and the order.
    EXPECT_TRUE(sent[0].contains("QR hra"));
    EXPECT_TRUE(sent[0].contains("#4"));
    EXPECT_EQ(sentTo, QStringList{"10.0.0.5:6101"});
    EXPECT_EQ(snackBarText(), QStringLiteral("Štítek vytištěn ✓"));
  }
}

TEST_F(QrCheckpointPrintTest, CzechNamesFoldAndAreCutButTheCodeStaysExact) {
  server.on("GET", QStringLiteral("/api/v2/qr/games"),
            endpoint_test::reply(
                200, {{"data",
                       {{"games", Json::array({gameRow(1, "Říční výprava přes čtyři ostrůvky",
                                                       kStarted, nullptr)})}}}}));
  runTask(games->fetchAllGames());
  usePrinter(QStringLiteral("10.0.0.5"), 6101, "zebra");
  QrManageCheckpointsTab* tab = openTab();
  QrCheckpoint checkpoint = tab->checkpoints().at(0);
  checkpoint.sLabel = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy");
  runTask(tab->printCheckpoint(checkpoint));
  ASSERT_EQ(sent.size(), 1);
  const QString program = QString::fromLatin1(sent[0]);
  EXPECT_TRUE(program.contains(QStringLiteral("Rícní výprava pres cty"))) << program.toStdString();
  EXPECT_TRUE(program.contains(QStringLiteral("Zlutoucký kun úpel dáb")));
  EXPECT_FALSE(program.contains(QStringLiteral("Rícní výprava pres ctyr")));

  // A code the printer cannot carry exactly still fails, and nothing is sent.
  checkpoint.sCode = QStringLiteral("ŘEKA-1");
  runTask(tab->printCheckpoint(checkpoint));
  EXPECT_EQ(sent.size(), 1);
  EXPECT_TRUE(snackBarText().startsWith(QStringLiteral("Tisk selhal: ")));
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
  EXPECT_EQ(QrManageCheckpointsTab::foldForLabel(QStringLiteral("řšČěžů áé Ł")),
            QStringLiteral("rsCezu áé Ł"));
}

TEST_F(QrCheckpointPrintTest, ThePrinterGetsExactlyTheDriversBytesOrTheFailureIsShown) {
  QTcpServer printer;
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
  QByteArray received;
  bool closed = false;
  QObject::connect(&printer, &QTcpServer::newConnection, &printer, [&] {
    QTcpSocket* socket = printer.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [&, socket] { received += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&] { closed = true; });
  });
  usePrinter(QStringLiteral("127.0.0.1"), printer.serverPort(), "zebra");
  QrManageCheckpointsTab* tab = openTab(false);
  runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
  ASSERT_TRUE(screen_test::waitFor([&] { return closed; }));
  EXPECT_EQ(received,
            LabelPrinterDriver::forType(LabelPrinterType::zebra)
                ->buildCheckpointLabel(tab->checkpoints().at(0), QStringLiteral("QR hra")));
  EXPECT_EQ(snackBarText(), QStringLiteral("Štítek vytištěn ✓"));

  const quint16 port = printer.serverPort();
  printer.close();
  runTask(tab->printCheckpoint(tab->checkpoints().at(0)));
  EXPECT_TRUE(snackBarText().startsWith(
      QStringLiteral("Tisk selhal: PrinterException: Nelze se připojit ke štítkové tiskárně "
                     "127.0.0.1:%1 — ")
          .arg(port)))
      << snackBarText().toStdString();
  EXPECT_EQ(SnackBarHost::of(window.get())->current()->options().variant, SnackBarVariant::Error);
}

}  // namespace
