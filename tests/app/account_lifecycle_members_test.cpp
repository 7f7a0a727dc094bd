// Every entry of the registry says what account data it holds (the lifecycle's members that hold
// it, or none and why), and every member of the account lifecycle, made busy under one account,
// goes through every way out of it:
// the whole application against the stand-in server, "jana" first and "petr" after her. Each
// member has a row here (how it is made busy, how much of it a clear deletes, and what must not be
// left of jana in memory); a member without a row fails the test, so a holder that joins later is
// driven too. After each exit nothing still runs, nothing of jana's is held, every item the exit
// deleted was counted in its question, and what it kept stays jana's: petr's session sends none
// of it. Each way out declined leaves everything as it was: what ran runs, tracking goes on with
// its open trail, and every item is still counted.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <map>

#include "app/app_context.h"
#include "config/api_config.h"
#include "config/server_origin.h"
#include "devserver/dev_server.h"
#include "models/diary/camper.h"
#include "models/diary/pending_changes.h"
#include "models/explorer/explorer_records.h"
#include "models/qorm_for_qt.h"
#include "models/record_fields.h"
#include "navigation/router.h"
#include "platform/files/private_dirs.h"
#include "platform/image_cache/image_cache.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/chat_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/explorer/explorer_competition_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/game_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/karma_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/quiz_provider.h"
#include "providers/reports_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "providers/sync_provider.h"
#include "providers/wish_box_provider.h"
#include "registry/app_provider_registry.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/account_data.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/diagnostics/file_log.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

// Named: the application tests share unity batches, and their file-local names would meet.
namespace lifecycle_members_test {

constexpr qint64 kPetrId = 8;
const QString kResultPath = QStringLiteral("/api/v2/arcade/result");
const QString kStopwatchPath = QStringLiteral("/api/v2/stopwatch/results");
const QString kErrorsPath = QStringLiteral("/api/v2/errors");
const QString kExplorerPath = QStringLiteral("/api/v2/explorer");
const QString kLeaderboardPath = QStringLiteral("/api/v2/arcade/leaderboard");
const QString kEventPath = QStringLiteral("/api/v2/event");

enum class Exit {
  signOut,
  sessionExpiry,
  switchDiscarding,
  switchKeeping,
  serverChange,
  clearLocalData,
  // Each way out with a question, answered "cancel".
  signOutDeclined,
  serverChangeDeclined,
  clearLocalDataDeclined
};

bool declined(Exit exit) {
  return exit == Exit::signOutDeclined || exit == Exit::serverChangeDeclined ||
         exit == Exit::clearLocalDataDeclined;
}

// Whether the exit deletes jana's items (else they stay hers, for her next sign-in).
bool clears(Exit exit) {
  return exit != Exit::sessionExpiry && exit != Exit::switchKeeping && !declined(exit);
}
// Whether it deletes every owner's items there and then (not only hers at a user switch).
bool clearsEveryone(Exit exit) {
  return exit == Exit::signOut || exit == Exit::serverChange || exit == Exit::clearLocalData;
}

// A photo downloaded for editing by whoever is signed in, where the application puts it.
QString writtenScratchFile(const QString& name) {
  const QString path = privateAccountScratchDir(QStringLiteral("attachment_edits")) + u'/' + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("fotka");
  return path;
}

// The picture files in `folder`.
QStringList picturesIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.img")}, QDir::Files);
}

std::string exitName(const ::testing::TestParamInfo<Exit>& info) {
  switch (info.param) {
    case Exit::signOut:
      return "SignOut";
    case Exit::sessionExpiry:
      return "SessionExpiry";
    case Exit::switchDiscarding:
      return "UserSwitchDiscarding";
    case Exit::switchKeeping:
      return "UserSwitchKeeping";
    case Exit::serverChange:
      return "ServerChange";
    case Exit::clearLocalData:
      return "ClearLocalData";
    case Exit::signOutDeclined:
      return "SignOutDeclined";
    case Exit::serverChangeDeclined:
      return "ServerChangeDeclined";
    case Exit::clearLocalDataDeclined:
      return "ClearLocalDataDeclined";
  }
  return "Unknown";
}

void addUser(devserver::DevServer& server, qint64 id, const char* name, const char* password) {
  devserver::DevUser user;
  user.id = id;
  user.username = QString::fromLatin1(name);
  user.groupId = 3;
  user.groupName = QStringLiteral("Vedoucí");
  user.email = user.username + QStringLiteral("@orvik.test");
  server.store().addUser(user, QString::fromUtf8(password), 100);
}

PositionFix fixAt(double lat, double lng) {
  PositionFix fix;
  fix.time = QDateTime::currentDateTime();
  fix.latitude = lat;
  fix.longitude = lng;
  fix.accuracy = 5;
  fix.speed = 1;
  return fix;
}

class AccountLifecycleMembersTest : public ::testing::TestWithParam<Exit> {
 protected:
  struct Row {
    // Makes the member busy under jana, signed in on X; answers how many items a clear of hers
    // now deletes from it.
    std::function<int(AccountLifecycleMembersTest&)> busy;
    // Once jana's session is over: nothing of hers is held or shown.
    std::function<void(AccountLifecycleMembersTest&)> holdsNothingOfJana;
    // Under petr: nothing of hers is shown to him.
    std::function<void(AccountLifecycleMembersTest&)> showsPetrNothingOfJana = {};
    // Under petr while the switch question waits: what he makes meanwhile is his, and stays.
    std::function<void(AccountLifecycleMembersTest&)> whileAsked = {};
  };

  void SetUp() override {
    serveAppFrom(x, app);
    addUser(x, kPetrId, "petr", "petr-heslo");
    // A game running on X, so that jana's catalogue holds one.
    devserver::DevQrGame game;
    game.name = QStringLiteral("Janina hra");
    game.created = QDateTime::currentDateTime().addDays(-1);
    game.started = game.created;
    qrGame = x.store().qr().addGame(game);
    x.store().qr().addCheckpoint({.gameId = qrGame, .code = "JANA-1", .order = 1, .points = 1});
    ASSERT_TRUE(y.start());
    addUser(y, kPetrId, "petr", "petr-heslo");
  }

  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }
  // Nothing of the QR games on disk: the list, the game's checkpoints and progress, the list's
  // last download.
  bool qrCachesEmpty() const {
    auto* database = registry()->read<DatabaseService>();
    return database->getQrGames().isEmpty() && database->getQrCheckpoints(qrGame).isEmpty() &&
           database->getQrProgress(qrGame).isEmpty() && !database->getQrGamesLastSync();
  }
  AppProviderRegistry* registry() const { return app.registry.get(); }
  SyncProvider* sync() const { return registry()->read<SyncProvider>(); }
  DataProvider* data() const { return registry()->read<DataProvider>(); }
  ArcadeScoreProvider* scores() const { return registry()->read<ArcadeScoreProvider>(); }
  WorldExplorerProvider* explorer() const { return registry()->read<WorldExplorerProvider>(); }
  DataOwner jana() const {
    return DataOwner{serverOriginKey(x.url().toString()),
                     QString::number(testing_support::kServedUserId)};
  }

  void signIn(devserver::DevServer& server, const char* name, const char* password) {
    ASSERT_TRUE(runTask(auth()->login(QString::fromLatin1(name), QString::fromUtf8(password)),
                        std::chrono::seconds(60)));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }, 30000));
  }

  DialogOverlay* switchQuestion() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
        return overlay;
    }
    return nullptr;
  }

  void answer(const QString& text) {
    DialogOverlay* overlay = switchQuestion();
    ASSERT_NE(overlay, nullptr);
    for (auto* button : overlay->findChildren<QAbstractButton*>()) {
      if (button->text() == text) {
        button->click();
        return;
      }
    }
    FAIL() << "no button " << text.toStdString();
  }

  // Every member, by the name it joins under.
  std::map<QString, Row> rows() {
    using T = AccountLifecycleMembersTest;
    const auto nothing = [](T&) {};
    const auto none = [](T&) { return 0; };
    std::map<QString, Row> table;
    // The signed-in work of the core holders: "nothing still runs" is checked for every member.
    table[QStringLiteral("notifications")] = {none, nothing};
    table[QStringLiteral("push")] = {none, nothing};
    table[QStringLiteral("updates")] = {none, nothing};
    table[QStringLiteral("chat")] = {none, nothing};
    table[QStringLiteral("multiplayer_polling")] = {none, nothing};
    // The account a start shows before the keyring answers: no item of hers to count, and
    // remembered for no later start once her session is over.
    table[QStringLiteral("remembered_account")] = {
        [](T& t) {
          const auto account = runTask(t.registry()->read<AuthService>()->getRememberedAccount());
          EXPECT_TRUE(account && account->userId == t.jana().userId);
          return 0;
        },
        [](T& t) {
          EXPECT_TRUE(waitUntil([&t] {
            const auto account = runTask(t.registry()->read<AuthService>()->getRememberedAccount());
            return !account || account->userId != t.jana().userId;
          }));
        }};
    table[QStringLiteral("multiplayer")] = {
        none, [](T& t) { EXPECT_TRUE(t.registry()->read<GameProvider>()->sessions().isEmpty()); }};
    // The holders of one account's memory: loaded under jana, empty once she has gone.
    table[QStringLiteral("karma")] = {
        [](T& t) {
          auto* karma = t.registry()->read<KarmaProvider>();
          t.x.scriptNext(
              devserver::Method::Get, QStringLiteral("/api/v2/karma"),
              {200, R"({"data":{"leaderboard":[{"nId":7,"sName":"Jana","sSurname":"Nová",)"
                    R"("sNickname":"","sGroupName":"Vedoucí","fReceived":1,"fGiven":0,)"
                    R"("fSelfKarma":0,"fKarma":1,"status":{}}]}})"});
          runTask(karma->fetchLeaderboard(std::nullopt));
          EXPECT_FALSE(karma->leaderboard().isEmpty());
          // A load still on its way at the exit: its answer, held on the stand-in, comes after.
          t.x.holdAnswers(QStringLiteral("/api/v2/karma"));
          t.heldLoad.emplace(karma->fetchLeaderboard(std::nullopt));
          EXPECT_TRUE(waitUntil([&t] { return t.x.heldCount() > 0; }));
          t.x.stopHolding();
          return 0;
        },
        [](T& t) {
          t.x.releaseHeldOf(QStringLiteral("/api/v2/karma"));
          if (t.heldLoad) runTask(std::exchange(t.heldLoad, std::nullopt).value());
          EXPECT_TRUE(t.registry()->read<KarmaProvider>()->leaderboard().isEmpty());
        }};
    table[QStringLiteral("wish_box")] = {
        [](T& t) {
          t.x.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/wishes"),
                         {200, R"({"data":[{"nId":1,"sText":"Janino přání","sType":"wish",)"
                               R"("dCreated":"2026-07-01T10:00:00"}]})"});
          runTask(t.registry()->read<WishBoxProvider>()->loadWishes());
          EXPECT_FALSE(t.registry()->read<WishBoxProvider>()->wishes().isEmpty());
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.registry()->read<WishBoxProvider>()->wishes().isEmpty()); }};
    table[QStringLiteral("reports")] = {
        [](T& t) {
          t.x.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/reports"),
                         {200, R"({"data":[{"nId":1,"status":"done","done":1,"total":1,)"
                               R"("format":"zip"}]})"});
          runTask(t.registry()->read<ReportsProvider>()->loadJobs());
          EXPECT_FALSE(t.registry()->read<ReportsProvider>()->jobs().isEmpty());
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.registry()->read<ReportsProvider>()->jobs().isEmpty()); }};
    table[QStringLiteral("quiz")] = {
        [](T& t) {
          runTask(t.registry()->read<QuizProvider>()->loadSets());
          EXPECT_FALSE(t.registry()->read<QuizProvider>()->sets().isEmpty());
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.registry()->read<QuizProvider>()->sets().isEmpty()); }};
    table[QStringLiteral("drawing_games")] = {
        [](T& t) {
          t.registry()->read<CreativeGamesProvider>();
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.registry()->read<CreativeGamesProvider>()->games().isEmpty()); }};
    table[QStringLiteral("qr_games")] = {
        [](T& t) {
          auto* games = t.registry()->read<QrGamesProvider>();
          runTask(games->fetchGames());
          EXPECT_FALSE(games->games().isEmpty());
          // Her game opened once: its checkpoints and progress are on disk, to open offline.
          runTask(games->loadGame(t.qrGame));
          EXPECT_FALSE(t.qrCachesEmpty());
          // A scan taken offline: queued under jana.
          runTask(games->enqueueScan(
              *createPendingQrScan(QStringLiteral("JANA-1"), 1, std::nullopt, std::nullopt)));
          return 0;  // counted by the scans' queue
        },
        [](T& t) {
          auto* games = t.registry()->read<QrGamesProvider>();
          EXPECT_TRUE(games->games().isEmpty());
          EXPECT_TRUE(games->checkpoints().isEmpty());
          EXPECT_TRUE(games->pendingScansForGame(1).isEmpty());
          // An exit that deletes her data there and then (a sign-out, a change of server,
          // clearing the local data) empties the cached copies too; the others leave them for
          // her until another account signs in.
          const Exit exit = t.GetParam();
          if (exit == Exit::signOut || exit == Exit::serverChange || exit == Exit::clearLocalData) {
            EXPECT_TRUE(t.qrCachesEmpty());
          }
        },
        [](T& t) {
          EXPECT_TRUE(t.registry()->read<QrGamesProvider>()->pendingScansForGame(1).isEmpty());
          // Petr never finds her games, checkpoints or progress in the caches, whatever the way
          // she left.
          EXPECT_TRUE(t.qrCachesEmpty());
        }};
    table[QString::fromLatin1(DatabaseService::kPendingQrScansBox)] = {[](T&) { return 1; },
                                                                       nothing};
    // Tracking with an open trail of three points and three new cells, and a waypoint pinned.
    table[QStringLiteral("explorer_tracking")] = {
        [](T& t) {
          WorldExplorerProvider* explorer = t.explorer();
          explorer->setPositionSourceFactory([&t](const QString&) {
            auto source = std::make_unique<FakePositionSource>();
            t.gps = source.get();
            return std::unique_ptr<PositionSource>(std::move(source));
          });
          runTask(explorer->init());
          runTask(explorer->startTracking());
          EXPECT_TRUE(explorer->isTracking());
          for (int i = 0; i < 3; ++i) t.gps->send(fixAt(49.30 + 0.02 * i, 17.99));
          EXPECT_TRUE(waitUntil([explorer] { return explorer->cellCount() == 3; }));
          auto trail = std::const_pointer_cast<ExplorerTrail>(explorer->activeTrail());
          EXPECT_NE(trail, nullptr);
          if (!trail) return 0;
          // Begun a minute ago, so that the stop keeps it (three points over five seconds).
          trail->startedAt = QDateTime::currentDateTime().addSecs(-60);
          const qint64 start = trail->startedAt.toMSecsSinceEpoch();
          for (int i = 0; i < 3; ++i) {
            TrailPointExtras extras;
            extras.timestamp = start + i * 4000;
            runTask(explorer->trailService()->appendPoint(trail, 49.3 + i * 0.001, 17.99, extras));
          }
          auto waypoint = std::make_shared<ExplorerWaypoint>();
          waypoint->id = QStringLiteral("1700000000000");
          waypoint->lat = 49.3;
          waypoint->lng = 17.99;
          waypoint->name = QStringLiteral("Janin tábor");
          waypoint->icon = QStringLiteral("pin");
          waypoint->createdAt = QDateTime::currentDateTime();
          runTask(explorer->addWaypoint(waypoint));
          return 0;  // counted by the explorer's stores
        },
        [](T& t) {
          WorldExplorerProvider* explorer = t.explorer();
          EXPECT_FALSE(explorer->isTracking());
          EXPECT_EQ(explorer->cellCount(), 0);
          EXPECT_TRUE(explorer->waypoints().isEmpty());
          EXPECT_TRUE(explorer->trailPoints().isEmpty());
          EXPECT_EQ(explorer->activeTrail(), nullptr);
        },
        [](T& t) {
          // Read again for petr, who has explored nothing: none of her cells or waypoints.
          WorldExplorerProvider* explorer = t.explorer();
          EXPECT_TRUE(waitUntil([explorer] { return explorer->initialized(); }));
          EXPECT_FALSE(explorer->isTracking());
          EXPECT_EQ(explorer->cellCount(), 0);
          EXPECT_TRUE(explorer->waypoints().isEmpty());
          // Switched on by petr, it records at once, and a cell she explored is a new one of his.
          runTask(explorer->startTracking());
          EXPECT_TRUE(explorer->isTracking());
          t.gps->send(fixAt(49.30, 17.99));
          EXPECT_TRUE(waitUntil([explorer] { return explorer->cellCount() == 1; }));
          EXPECT_EQ(explorer->unsyncedCells().size(), 1);
          EXPECT_TRUE(explorer->unsyncedRevisits().isEmpty());
          runTask(explorer->stopTracking());
        }};
    // Three cells and the waypoint; the trail, finished by the stop, is the trails' own.
    table[QStringLiteral("explorer_data")] = {[](T&) { return 4; }, nothing};
    table[QString::fromLatin1(DatabaseService::kExplorerTrailsBox)] = {[](T&) { return 1; },
                                                                       nothing};
    // A result the server could not take, and a game saved half-way.
    table[QString::fromLatin1(DatabaseService::kArcadeResultsBox)] = {
        [](T& t) {
          t.x.scriptNext(devserver::Method::Post, kResultPath, {500, R"({"error":"busy"})"});
          runTask(t.scores()->saveResult(std::make_shared<ArcadeGameResult>(
                      QStringLiteral("hangman"), QStringLiteral("easy"), 0, 40,
                      QDateTime::currentDateTime(), false, Json{{"word", "JANINO"}})),
                  std::chrono::seconds(30));
          runTask(t.scores()->service()->saveGameState(std::make_shared<ArcadeSavedGame>(
              QStringLiteral("2048"), QStringLiteral("4x4"), QStringLiteral("{}"), 12, 30,
              QDateTime::currentDateTime())));
          return 2;
        },
        [](T& t) {
          EXPECT_EQ(
              t.scores()->service()->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")),
              nullptr);
          EXPECT_TRUE(t.scores()
                          ->service()
                          ->getHistory(QStringLiteral("hangman"), QStringLiteral("easy"))
                          .isEmpty());
        }};
    table[QString::fromLatin1(DatabaseService::kArcadeResultsBox)].showsPetrNothingOfJana =
        table[QString::fromLatin1(DatabaseService::kArcadeResultsBox)].holdsNothingOfJana;
    // A result the server could not take (the results' store counts it), and a second camper's
    // time still running, measured and not saved: hers, counted, and never saved under petr.
    table[QStringLiteral("stopwatch")] = {
        [](T& t) {
          StopwatchProvider* stopwatch = t.registry()->read<StopwatchProvider>();
          t.x.scriptNext(devserver::Method::Post, kStopwatchPath, {500, R"({"error":"busy"})"});
          runTask(stopwatch->createEvent(QStringLiteral("Sprint"), false));
          EXPECT_FALSE(stopwatch->events().isEmpty());
          if (stopwatch->events().isEmpty()) return 0;
          stopwatch->selectEvent(stopwatch->events().first());
          Camper camper;
          camper.nId = 6;
          camper.sName = QStringLiteral("Ota");
          camper.sSurname = QStringLiteral("Rychlý");
          stopwatch->selectCamper(camper);
          stopwatch->startTimer();
          stopwatch->stopTimer();
          runTask(stopwatch->saveAndReset(), std::chrono::seconds(30));
          camper.nId = 7;
          camper.sName = QStringLiteral("Eva");
          stopwatch->selectCamper(camper);
          stopwatch->startTimer();
          EXPECT_EQ(stopwatch->state(), StopwatchTimerState::running);
          return 1;
        },
        [](T& t) {
          StopwatchProvider* stopwatch = t.registry()->read<StopwatchProvider>();
          // A user switch deletes hers only once answered (below).
          if (clearsEveryone(t.GetParam())) {
            EXPECT_EQ(stopwatch->state(), StopwatchTimerState::idle);
            EXPECT_EQ(stopwatch->unsavedCount(std::nullopt), 0);
          } else {
            EXPECT_EQ(stopwatch->unsavedCount(t.jana()), 1);
          }
        },
        [](T& t) {
          // Whatever is left in memory, petr's save stores and sends nothing of it.
          StopwatchProvider* stopwatch = t.registry()->read<StopwatchProvider>();
          if (t.GetParam() == Exit::switchDiscarding) {
            EXPECT_EQ(stopwatch->unsavedCount(std::nullopt), 0);
          }
          if (stopwatch->state() == StopwatchTimerState::running) stopwatch->stopTimer();
          runTask(stopwatch->saveAndReset(), std::chrono::seconds(30));
          EXPECT_EQ(stopwatch->pendingCount(), 0);
          devserver::DevServer& next = t.GetParam() == Exit::serverChange ? t.y : t.x;
          EXPECT_EQ(next.countRequests(QStringLiteral("POST"), kStopwatchPath), 0);
        }};
    table[QString::fromLatin1(DatabaseService::kStopwatchResultsBox)] = {[](T&) { return 1; },
                                                                         nothing};
    // A picture fetched with her token, and a photo of hers waiting to be edited.
    table[QStringLiteral("pictures")] = {
        [](T& t) {
          ImageCache& pictures = ImageCache::shared();
          EXPECT_TRUE(pictures.store(t.pictureUrl(), QByteArrayLiteral("janin obrazek")));
          EXPECT_TRUE(pictures.contains(t.pictureUrl()));
          t.janasPictures = pictures.directory();
          t.janasEdit = writtenScratchFile(QStringLiteral("attachment_1_1.jpg"));
          EXPECT_TRUE(QFile::exists(t.janasEdit));
          return 0;  // had again from the server
        },
        [](T& t) {
          EXPECT_FALSE(ImageCache::shared().contains(t.pictureUrl()));
          if (clearsEveryone(t.GetParam())) {
            EXPECT_TRUE(picturesIn(t.janasPictures).isEmpty());
          }
          if (clearsEveryone(t.GetParam())) {
            EXPECT_FALSE(QFile::exists(t.janasEdit));
          }
        },
        [](T& t) {
          EXPECT_FALSE(ImageCache::shared().contains(t.pictureUrl()));
          if (t.GetParam() == Exit::switchDiscarding) {
            EXPECT_TRUE(picturesIn(t.janasPictures).isEmpty());
            EXPECT_FALSE(QFile::exists(t.janasEdit));
          }
          if (!t.petrsEdit.isEmpty()) {
            EXPECT_TRUE(QFile::exists(t.petrsEdit));
          }
        },
        [](T& t) { t.petrsEdit = writtenScratchFile(QStringLiteral("attachment_2_1.jpg")); }};
    // Her view of a leaderboard, the players' login codes, the explorer's ranking.
    table[QStringLiteral("arcade_scores")] = {
        [](T& t) {
          t.x.scriptNext(devserver::Method::Get, kLeaderboardPath,
                         {200, R"([{"displayName":"jana","score":40,"playTimeSeconds":30,)"
                               R"("metadata":{},"playedAt":"2026-07-01T10:00:00"}])"});
          runTask(t.scores()->fetchLeaderboard(QStringLiteral("hangman"), QStringLiteral("easy")));
          EXPECT_FALSE(t.scores()->leaderboard().isEmpty());
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.scores()->leaderboard().isEmpty()); }};
    table[QStringLiteral("qr_login_codes")] = {
        [](T& t) {
          auto* codes = t.registry()->read<QrLoginCodesProvider>();
          t.x.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/qr/login-codes"),
                         {200, R"({"data":{"codes":[{"nPersonId":6,"sName":"Ota","sNickname":"",)"
                               R"("sCode":"OTA-1","bEnabled":true,"dtLastUsed":null}]}})"});
          runTask(codes->fetch());
          EXPECT_FALSE(codes->codes().isEmpty());
          return 0;
        },
        [](T& t) { EXPECT_TRUE(t.registry()->read<QrLoginCodesProvider>()->codes().isEmpty()); }};
    table[QStringLiteral("explorer_competition")] = {
        [](T& t) {
          auto* competition = t.registry()->read<ExplorerCompetitionProvider>();
          runTask(competition->setLevel(QStringLiteral("okres")));
          EXPECT_NE(competition->data(), nullptr);
          return 0;
        },
        [](T& t) {
          EXPECT_EQ(t.registry()->read<ExplorerCompetitionProvider>()->data(), nullptr);
        }};
    // A line of the QR log naming her code.
    table[QStringLiteral("qr_log")] = {
        [](T&) {
          QrLog::log(QStringLiteral("scan-online"), QStringLiteral("JANA-1"));
          EXPECT_TRUE(waitUntil([] {
            const auto lines = runTask(QrLog::read());
            return std::any_of(lines.begin(), lines.end(), [](const FileLogEntry& line) {
              return line.detail.contains(QStringLiteral("JANA-1"));
            });
          }));
          return 0;
        },
        [](T& t) {
          if (!clearsEveryone(t.GetParam())) return;
          EXPECT_TRUE(waitUntil([] {
            const auto lines = runTask(QrLog::read());
            return std::none_of(lines.begin(), lines.end(), [](const FileLogEntry& line) {
              return line.detail.contains(QStringLiteral("JANA-1"));
            });
          }));
        }};
    // The diary's queues are counted and cleared by every exit itself (the `diary` counts below).
    // Its send loop is half done at the exit: of her three changes the stand-in took the first,
    // the second's answer is held over the exit (until petr is signed in and asked, where the
    // question comes with his sign-in), the third waits behind it.
    table[QStringLiteral("diary")] = {
        [](T& t) {
          devserver::DevCamper camper;
          camper.id = 6;
          camper.groupId = 3;
          camper.name = QStringLiteral("Ota");
          t.x.store().diary().putCamper(camper);
          const qint64 madeAt = QDateTime::currentMSecsSinceEpoch();
          for (int i = 1; i <= 3; ++i) {
            auto event = createPendingEvent(QStringLiteral("Janina %1").arg(i), {6}, 1);
            // Made within one millisecond, they would share the key of their time.
            event->localId = QString::number(madeAt + i);
            runTask(t.data()->addPendingEvent(event));
          }
          EXPECT_EQ(t.data()->pendingChangesCount(t.jana()), 3);
          auto holdAfterFirst = std::make_shared<QMetaObject::Connection>();
          *holdAfterFirst = QObject::connect(
              &t.x, &devserver::DevServer::answered,
              [&t, holdAfterFirst](const QString& method, const QString& path, int) {
                if (method != QLatin1String("POST") || path != kEventPath) return;
                t.x.holdAnswers(kEventPath);
                QObject::disconnect(*holdAfterFirst);
              });
          t.heldSend.emplace(t.sync()->sync(true));
          EXPECT_TRUE(waitUntil([&t] { return t.x.heldCount() > 0; }, 30000));
          t.x.stopHolding();
          EXPECT_EQ(t.x.countRequests(QStringLiteral("POST"), kEventPath), 2);
          EXPECT_EQ(t.data()->pendingChangesCount(t.jana()), 2);
          return 0;  // counted by the diary itself
        },
        [](T& t) {
          if (!clearsEveryone(t.GetParam())) return;
          // The held answer comes after the exit: the loop goes no further, and nothing of hers
          // is left to go again.
          t.x.releaseHeldOf(kEventPath);
          if (t.heldSend) runTask(std::exchange(t.heldSend, std::nullopt).value());
          EXPECT_EQ(t.x.countRequests(QStringLiteral("POST"), kEventPath), 2);
          EXPECT_EQ(t.data()->pendingChangesCount(t.jana()), 0);
        },
        [](T& t) {
          devserver::DevServer& next = t.GetParam() == Exit::serverChange ? t.y : t.x;
          EXPECT_EQ(next.countRequests(QStringLiteral("POST"), kEventPath), 0);
        },
        [](T& t) {
          // The held answer comes while petr is signed in: her third change is not sent under
          // his session, and the second, whose answer her sign-out cut off, stays hers for her
          // own next run (nothing tells it was taken).
          const int before = t.x.countRequests(QStringLiteral("POST"), kEventPath);
          t.x.releaseHeldOf(kEventPath);
          if (t.heldSend) runTask(std::exchange(t.heldSend, std::nullopt).value());
          EXPECT_EQ(t.x.countRequests(QStringLiteral("POST"), kEventPath), before);
          EXPECT_EQ(t.data()->pendingChangesCount(t.jana()), 2);
        }};
    // A name the records read share: another account's process memory keeps none of hers.
    table[QStringLiteral("shared_names")] = {
        [](T& t) {
          t.janasName = box_fields::sharedText(QString::fromUtf8("Jana z Oddílu Sov"));
          EXPECT_EQ(box_fields::sharedText(QString::fromUtf8("Jana z Oddílu Sov")).constData(),
                    t.janasName.constData());
          return 0;
        },
        [](T& t) {
          EXPECT_NE(box_fields::sharedText(QString::fromUtf8("Jana z Oddílu Sov")).constData(),
                    t.janasName.constData());
        }};
    table[QString::fromLatin1(DatabaseService::kPendingChatMessagesBox)] = {
        [](T& t) {
          PendingChatMessage message;
          message.localId = QStringLiteral("janina-zprava");
          message.room = QStringLiteral("general");
          message.text = QStringLiteral("janina zprava");
          message.createdAt = QDateTime::currentDateTime();
          message.personId = testing_support::kServedUserId;
          message.ownerOrigin = serverOriginKey(ApiConfig::currentBaseUrl());
          runTask(t.registry()->read<ChatProvider>()->savePendingMessage(message));
          return 1;
        },
        nothing};
    // A report the server could not take.
    table[QString::fromLatin1(DatabaseService::kPendingErrorReportsBox)] = {
        [](T& t) {
          t.x.scriptNext(devserver::Method::Post, kErrorsPath, {500, R"({"error":"busy"})"}, 20);
          ErrorReportService* reports = t.app.context->errorReports();
          EXPECT_NE(reports, nullptr);
          if (!reports) return 0;
          runTask(reports->report(QStringLiteral("janina chyba"),
                                  std::make_exception_ptr(std::runtime_error("janina chyba")),
                                  QString(), ErrorKind::caught,
                                  ErrorReportService::ReportOptions{}));
          return 1;
        },
        nothing};
    return table;
  }

  QUrl pictureUrl() const { return QUrl(x.url().toString() + QStringLiteral("/media/janin.jpg")); }

  FakePositionSource* gps = nullptr;
  QString janasPictures;
  QString janasEdit;
  QString petrsEdit;
  QString janasName;
  std::optional<QCoro::Task<void>> heldLoad;
  std::optional<QCoro::Task<void>> heldSend;
  devserver::DevServer x;
  qint64 qrGame = 0;
  devserver::DevServer y;
  AppHarness app;
};

TEST_P(AccountLifecycleMembersTest, NothingOfTheFirstOwnerOutlivesHerExit) {
  const Exit exit = GetParam();
  app.start();
  signIn(x, "jana", "jana-heslo");
  if (HasFatalFailure()) return;

  std::map<QString, Row> table = rows();
  QStringList members;
  for (const AccountMember& member : account_lifecycle::members()) {
    members << member.name;
    EXPECT_TRUE(table.count(member.name)) << "no row for the member " << member.name.toStdString();
  }
  for (const auto& [name, row] : table)
    EXPECT_TRUE(members.contains(name)) << "a row for no member: " << name.toStdString();
  // Every entry of the registry says what account data it holds: members that take part, or none
  // and why.
  for (const AppProviderRegistry::EntryInfo& entry : registry()->entries()) {
    SCOPED_TRACE(entry.typeName.toStdString());
    EXPECT_TRUE(entry.accountData.declared());
    for (const QString& member : entry.accountData.members)
      EXPECT_TRUE(members.contains(member)) << "no member " << member.toStdString();
  }
  if (HasFailure()) return;

  // The stand-in takes nothing of the explorer's meanwhile: its records stay unsent.
  for (const char* path : {"/sync", "/revisits/sync", "/trails/sync", "/waypoints/sync"}) {
    x.scriptNext(devserver::Method::Post, kExplorerPath + QString::fromLatin1(path),
                 {500, R"({"error":"busy"})"}, 20);
  }
  int expected = 0;
  for (const auto& [name, row] : table) {
    SCOPED_TRACE(name.toStdString());
    expected += row.busy(*this);
    if (HasFatalFailure()) return;
  }
  // Every store the busy account left under the data, cache and scratch folders says, where it is
  // made, what account data it holds.
  const std::pair<StorePlace, QString> places[] = {
      {StorePlace::data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)},
      {StorePlace::cache, QStandardPaths::writableLocation(QStandardPaths::CacheLocation)},
      {StorePlace::scratch, QFileInfo(privateScratchPath(QStringLiteral("any"))).path()}};
  for (const auto& [place, folder] : places) {
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
      SCOPED_TRACE((folder + u'/' + name).toStdString());
      const DeclaredStore* store = findDeclaredStore(place, name);
      EXPECT_NE(store, nullptr) << "a store that says nothing";
      if (!store) continue;
      EXPECT_TRUE(store->accountData.declared());
      for (const QString& member : store->accountData.members)
        EXPECT_TRUE(members.contains(member)) << "no member " << member.toStdString();
    }
  }
  if (HasFailure()) return;
  ASSERT_EQ(account_lifecycle::countAll(jana()), expected) << [this] {
    std::string counts;
    for (const AccountMember& member : account_lifecycle::members()) {
      if (member.count)
        counts += member.name.toStdString() + '=' + std::to_string(member.count(jana())) + ' ';
    }
    return counts + " errors posted: " +
           std::to_string(x.countRequests(QStringLiteral("POST"), kErrorsPath));
  }();
  // The diary's changes not yet taken by the server, counted by every question beside the members'.
  const int diaryBefore = data()->pendingChangesCount(jana());
  int diaryAsked = diaryBefore;
  const QStringList runningBefore = account_lifecycle::stillRunning();
  ASSERT_FALSE(runningBefore.isEmpty());
  ASSERT_TRUE(explorer()->isTracking());
  const std::shared_ptr<const ExplorerTrail> openTrail = explorer()->activeTrail();
  ASSERT_NE(openTrail, nullptr);

  if (declined(exit)) {
    std::optional<int> askedThenCancelled;
    const auto cancelled = [&askedThenCancelled](int count) -> QCoro::Task<AccountExitAnswer> {
      askedThenCancelled = count;
      co_return AccountExitAnswer::cancel;
    };
    if (exit == Exit::serverChangeDeclined) {
      ServerChangeParts parts{auth(), registry()->read<SettingsProvider>(), data(),
                              registry()->read<HealthSyncProvider>(),
                              registry()->read<AuthService>()};
      const ServerChangeConfirmation refuse =
          [&askedThenCancelled](int count) -> QCoro::Task<bool> {
        askedThenCancelled = count;
        co_return false;
      };
      EXPECT_FALSE(runTask(changeServerConfirmed(parts, ServerChangeQuestion::always, refuse),
                           std::chrono::seconds(30)));
    } else {
      AccountExit leaving;
      leaving.data = data();
      leaving.ask = cancelled;
      if (exit == Exit::signOutDeclined) {
        QPointer<AuthProvider> signedIn(auth());
        leaving.signOut = [signedIn]() -> QCoro::Task<void> { co_await signedIn->logout(); };
      }
      const AccountExitResult result =
          runTask(leaveAccount(std::move(leaving)), std::chrono::seconds(30));
      EXPECT_EQ(result.answer, AccountExitAnswer::cancel);
    }
    ASSERT_TRUE(askedThenCancelled.has_value());
    EXPECT_EQ(*askedThenCancelled, expected + diaryBefore);
    // Still hers, everything as before: what ran runs again, tracking goes on with the same open
    // trail, which still takes points, and every item is still counted.
    EXPECT_TRUE(auth()->isAuthenticated());
    EXPECT_TRUE(waitUntil([this] { return explorer()->isTracking(); }));
    EXPECT_EQ(explorer()->activeTrail(), openTrail);
    EXPECT_TRUE(waitUntil([&runningBefore] {
      for (const QString& name : runningBefore) {
        if (!account_lifecycle::stillRunning().contains(name)) return false;
      }
      return true;
    })) << account_lifecycle::stillRunning().join(u',').toStdString();
    if (const std::shared_ptr<const ExplorerTrail> trail = explorer()->activeTrail()) {
      const int points = trail->pointCount();
      TrailPointExtras extras;
      extras.timestamp = QDateTime::currentMSecsSinceEpoch();
      runTask(explorer()->trailService()->appendPoint(std::const_pointer_cast<ExplorerTrail>(trail),
                                                      49.31, 17.99, extras));
      EXPECT_EQ(trail->pointCount(), points + 1);
    }
    const int cells = explorer()->cellCount();
    gps->send(fixAt(49.40, 17.99));
    EXPECT_TRUE(waitUntil([this, cells] { return explorer()->cellCount() == cells + 1; }));
    // The new cell is one more unsent item; nothing was lost.
    EXPECT_EQ(account_lifecycle::countAll(jana()), expected + 1);
    EXPECT_FALSE(registry()->read<StopwatchProvider>()->state() == StopwatchTimerState::idle);
    // The load on its way ends as it would have without the question, and the send loop goes on:
    // each of her changes reaches the server once.
    x.releaseHeld();
    if (heldLoad) runTask(std::exchange(heldLoad, std::nullopt).value());
    if (heldSend) runTask(std::exchange(heldSend, std::nullopt).value());
    EXPECT_TRUE(waitUntil([this] { return data()->pendingChangesCount(jana()) == 0; }, 30000));
    EXPECT_EQ(x.countRequests(QStringLiteral("POST"), kEventPath), 3);
    return;
  }

  std::optional<int> asked;
  const auto askedClear = [&asked](int count) -> QCoro::Task<AccountExitAnswer> {
    asked = count;
    co_return AccountExitAnswer::clear;
  };
  QPointer<AuthProvider> signedIn(auth());
  switch (exit) {
    case Exit::signOutDeclined:
    case Exit::serverChangeDeclined:
    case Exit::clearLocalDataDeclined:
      break;
    case Exit::signOut: {
      AccountExit leaving;
      leaving.data = data();
      leaving.ask = askedClear;
      leaving.signOut = [signedIn]() -> QCoro::Task<void> { co_await signedIn->logout(); };
      runTask(leaveAccount(std::move(leaving)), std::chrono::seconds(30));
      break;
    }
    case Exit::clearLocalData: {
      AccountExit leaving;
      leaving.data = data();
      leaving.ask = askedClear;
      runTask(leaveAccount(std::move(leaving)), std::chrono::seconds(30));
      // Still jana's session; it then ends as any session does.
      runTask(auth()->logout());
      break;
    }
    case Exit::serverChange: {
      ServerChangeParts parts{auth(), registry()->read<SettingsProvider>(), data(),
                              registry()->read<HealthSyncProvider>(),
                              registry()->read<AuthService>()};
      const ServerChangeConfirmation confirm = [&asked](int count) -> QCoro::Task<bool> {
        asked = count;
        co_return true;
      };
      ASSERT_TRUE(runTask(changeServerConfirmed(parts, ServerChangeQuestion::always, confirm),
                          std::chrono::seconds(30)));
      break;
    }
    case Exit::sessionExpiry:
    case Exit::switchDiscarding:
    case Exit::switchKeeping:
      // As the server client does when the session cannot be renewed.
      runTask(auth()->logout());
      break;
  }
  ASSERT_FALSE(auth()->isAuthenticated());
  EXPECT_TRUE(waitUntil([] { return account_lifecycle::stillRunning().isEmpty(); }))
      << account_lifecycle::stillRunning().join(u',').toStdString();
  for (const auto& [name, row] : table) {
    SCOPED_TRACE(name.toStdString());
    row.holdsNothingOfJana(*this);
  }

  // petr signs in: on Y after a change of server, else on X, where jana's queue may ask.
  if (exit == Exit::serverChange) {
    runTask(app.context->settingsProvider()->setServer(y.url().toString()));
  }
  devserver::DevServer& next = exit == Exit::serverChange ? y : x;
  next.clearRequests();
  signIn(next, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  if (exit == Exit::switchDiscarding || exit == Exit::switchKeeping ||
      exit == Exit::sessionExpiry) {
    ASSERT_TRUE(waitUntil([&] { return switchQuestion() != nullptr; }));
    // While it asks, petr's own work runs: his notifications are polled.
    EXPECT_TRUE(waitUntil([] {
      return account_lifecycle::stillRunning().contains(QStringLiteral("notifications"));
    }));
    // The question names jana as the owner of what it counts.
    const auto* text = switchQuestion()->findChild<QLabel*>(QStringLiteral("userSwitchMessage"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("jana"))) << text->text().toStdString();
    // Each kind with its own number, on the server named with its port.
    const AccountItemCounts counted = allClearedItemCounts(data(), jana());
    diaryAsked = data()->pendingChangesCount(jana());
    if (text->text() == dashboardUserSwitchMessage(counted, QStringLiteral("jana"),
                                                   QStringLiteral("petr"),
                                                   serverDisplayName(x.url().toString()))) {
      asked = counted.total();
    }
    for (const auto& [name, row] : table) {
      SCOPED_TRACE(name.toStdString());
      if (row.whileAsked) row.whileAsked(*this);
    }
    if (exit == Exit::switchDiscarding) answer(QStringLiteral("Smazat změny a pokračovat"));
    if (exit == Exit::switchKeeping) answer(QStringLiteral("Odhlásit se"));
    if (exit == Exit::sessionExpiry) switchQuestion()->finish(std::nullopt);
    if (exit == Exit::switchKeeping) {
      ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
    } else if (exit == Exit::switchDiscarding) {
      ASSERT_TRUE(waitUntil([&] { return !auth()->userSwitched(); }));
    }
  }
  for (const auto& [name, row] : table) {
    SCOPED_TRACE(name.toStdString());
    if (auth()->isAuthenticated() && row.showsPetrNothingOfJana) row.showsPetrNothingOfJana(*this);
  }

  // Every item deleted was counted in the question; what was kept is still all hers, and none of
  // it went out under petr's session.
  ASSERT_TRUE(asked.has_value());
  const int diary = data()->pendingChangesCount(jana());
  if (clears(exit)) {
    EXPECT_EQ(*asked, expected + diaryAsked);
    EXPECT_EQ(diary, 0);
    EXPECT_EQ(account_lifecycle::countAll(jana()), 0);
  } else {
    // All still hers, as counted.
    EXPECT_EQ(*asked, expected + diaryAsked);
    EXPECT_EQ(diary, diaryAsked);
    if (auth()->isAuthenticated()) runTask(sync()->sync(true), std::chrono::seconds(60));
    EXPECT_EQ(account_lifecycle::countAll(jana()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExit, AccountLifecycleMembersTest,
                         ::testing::Values(Exit::signOut, Exit::sessionExpiry,
                                           Exit::switchDiscarding, Exit::switchKeeping,
                                           Exit::serverChange, Exit::clearLocalData,
                                           Exit::signOutDeclined, Exit::serverChangeDeclined,
                                           Exit::clearLocalDataDeclined),
                         exitName);

}  // namespace lifecycle_members_test
