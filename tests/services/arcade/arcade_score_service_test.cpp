// The result queue against a scripted server and real boxes: what one send run sends, counts and
// logs, the one flight shared by every caller and the follow-up run of a result saved meanwhile,
// the state holder's flags around failures, the leaderboard's last-key rule and the user's clear.

#include <gtest/gtest.h>

#include <QPointer>

#include "../api/endpoint_fixture.h"
#include "config/server_origin.h"
#include "models/arcade/arcade_records.h"
#include "models/qorm_for_qt.h"
#include "providers/arcade_score_provider.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"

namespace {

using endpoint_test::reply;
using testing_support::RecordedRequest;
using testing_support::runTask;
using testing_support::ScriptedReply;

QStringList& arcadeConsole() {
  static QStringList lines;
  return lines;
}

void captureArcadeConsole(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QStringLiteral("[ArcadeSync]"))) arcadeConsole() << message;
}

std::shared_ptr<ArcadeGameResult> result(const char* variant, qint64 score) {
  return std::make_shared<ArcadeGameResult>(QStringLiteral("2048"), QString::fromLatin1(variant),
                                            score, 30, QDateTime(QDate(2025, 7, 14), QTime(14, 5)),
                                            false, Json{{"moves", score}});
}

class ArcadeQueueTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    runTask(database.init());
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    holder = std::make_unique<ArcadeScoreProvider>(service.get());
    arcadeConsole().clear();
    previousHandler = qInstallMessageHandler(captureArcadeConsole);
  }
  void TearDown() override {
    qInstallMessageHandler(previousHandler);
    holder.reset();
    service.reset();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }

  void store3() {
    for (qint64 score : {1, 2, 3}) runTask(database.saveArcadeResult(result("4x4", score)));
  }

  int posts() const { return server.count("POST", QStringLiteral("/api/v2/arcade/result")); }

  DatabaseService database;
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> holder;
  QtMessageHandler previousHandler = nullptr;
};

TEST_F(ArcadeQueueTest, ARefusedResultIsCountedLoggedAndLeftForTheNextRun) {
  store3();
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), [](const RecordedRequest& request) {
    if (request.json()["score"] == 2) return reply(400, {{"error", "bad score"}});
    return reply(201, {{"data", {{"saved", true}}}});
  });
  const ArcadeSyncResult run = runTask(service->syncPending());
  EXPECT_EQ(run.synced, 2);
  ASSERT_EQ(run.errors.size(), 1);
  EXPECT_EQ(run.errors[0], QStringLiteral("HTTP 400 POST /api/v2/arcade/result — bad score"));
  EXPECT_EQ(arcadeConsole(),
            (QStringList{QStringLiteral("[ArcadeSync] Chyba při odesílání výsledku 2048/4x4 "
                                        "skóre=2: HTTP 400 POST /api/v2/arcade/result — bad score"),
                         QStringLiteral("[ArcadeSync] Synced=2, failed=1")}));
  const auto left = database.getUnsyncedArcadeResults();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0]->score, 2);
  EXPECT_EQ(service->pendingCount(), 1);
  // The history keeps sent and unsent alike, oldest first.
  const auto history = service->getHistory(QStringLiteral("2048"), QStringLiteral("4x4"));
  ASSERT_EQ(history.size(), 3);
  EXPECT_EQ(history[0]->score, 1);
  EXPECT_TRUE(history[0]->synced);

  arcadeConsole().clear();
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
  const ArcadeSyncResult again = runTask(service->syncPending());
  EXPECT_EQ(again.synced, 1);
  EXPECT_EQ(service->pendingCount(), 0);
  // An empty queue sends nothing and says nothing.
  arcadeConsole().clear();
  const ArcadeSyncResult empty = runTask(service->syncPending());
  EXPECT_EQ(empty.synced, 0);
  EXPECT_TRUE(empty.errors.isEmpty());
  EXPECT_TRUE(arcadeConsole().isEmpty());
}

TEST_F(ArcadeQueueTest, AResultSentButNotMarkedStaysUnsent) {
  runTask(database.saveArcadeResult(result("4x4", 7)));
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), [](const RecordedRequest&) {
    // The box goes away between the send and the marking.
    openedBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox)->close();
    return reply(201, Json::object());
  });
  const ArcadeSyncResult run = runTask(service->syncPending());
  EXPECT_EQ(run.synced, 0);
  EXPECT_EQ(run.errors.size(), 1);
  qorm::Qorm().openBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox);
  EXPECT_EQ(service->pendingCount(), 1);
}

TEST_F(ArcadeQueueTest, EveryCallerSharesOneFlightAndASaveDuringARunGoesInAFollowUp) {
  runTask(database.saveArcadeResult(result("4x4", 1)));
  bool release = false;
  ScriptedReply held = reply(201, Json::object());
  held.readyWhen = [&release] { return release; };
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), held);

  auto first = service->syncPending();  // the sync run
  auto card = holder->syncPending();    // the pending-changes card, while it runs
  ASSERT_TRUE(testing_support::waitUntil([this] { return posts() == 1; }));
  EXPECT_TRUE(service->isSyncing());
  EXPECT_TRUE(holder->isSyncing());
  auto saved = holder->saveResult(result("4x4", 2));
  release = true;
  const ArcadeSyncResult followUp = runTask(std::move(saved));
  EXPECT_EQ(runTask(std::move(first)).synced, 1);
  EXPECT_EQ(runTask(std::move(card)).synced, 1);
  // The follow-up sent only the new result: two posts in all, none twice.
  EXPECT_EQ(followUp.synced, 1);
  EXPECT_EQ(posts(), 2);
  EXPECT_EQ(service->pendingCount(), 0);
  EXPECT_FALSE(holder->isSyncing());
}

// The page's cloud follows the queue: a send by the general sync (straight through the service)
// that empties it clears the game's failure, and a failing one shows its own.
TEST_F(ArcadeQueueTest, AFailureShownByTheGameFollowsTheQueueWhoeverSendsIt) {
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(503, {{"error", "down"}}));
  const ArcadeSyncResult failed = runTask(holder->saveResult(result("4x4", 1)));
  ASSERT_EQ(failed.errors.size(), 1);
  ASSERT_TRUE(holder->lastSyncError().has_value());
  EXPECT_EQ(holder->pendingCount(), 1);

  int notified = 0;
  QObject::connect(holder.get(), &ChangeNotifier::changed, [&notified] { ++notified; });
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
  EXPECT_EQ(runTask(service->syncPending()).synced, 1);
  EXPECT_FALSE(holder->lastSyncError().has_value());
  EXPECT_EQ(holder->pendingCount(), 0);
  EXPECT_GT(notified, 0) << "the page is told";

  runTask(database.saveArcadeResult(result("4x4", 2)));
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(400, {{"error", "bad score"}}));
  runTask(service->syncPending());
  ASSERT_TRUE(holder->lastSyncError().has_value());
  EXPECT_EQ(*holder->lastSyncError(),
            QStringLiteral("HTTP 400 POST /api/v2/arcade/result — bad score"));
}

TEST_F(ArcadeQueueTest, AFailedBoxWriteLeavesNoSpinnerAndReachesTheCaller) {
  openedBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox)->close();
  int notified = 0;
  QObject::connect(holder.get(), &ChangeNotifier::changed, [&notified] { ++notified; });
  EXPECT_ANY_THROW(runTask(holder->saveResult(result("4x4", 5))));
  EXPECT_FALSE(holder->isSyncing());
  ASSERT_TRUE(holder->lastSyncError().has_value());
  EXPECT_TRUE(holder->lastSyncError()->contains(QStringLiteral("box")))
      << holder->lastSyncError()->toStdString();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(posts(), 0);
}

TEST_F(ArcadeQueueTest, AnUnansweredUserSwitchHoldsTheQueueBack) {
  runTask(database.saveArcadeResult(result("4x4", 1)));  // the previous user's
  bool switched = true;
  holder->setHold([&switched] { return switched; });
  const ArcadeSyncResult held = runTask(holder->saveResult(result("4x4", 2)));
  EXPECT_EQ(held.synced, 0);
  EXPECT_EQ(posts(), 0);
  EXPECT_EQ(service->pendingCount(), 2);
  EXPECT_FALSE(holder->isSyncing());
  runTask(holder->syncPending());
  EXPECT_EQ(posts(), 0);
  switched = false;
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
  EXPECT_EQ(runTask(holder->syncPending()).synced, 2);
}

// Two users on one device, and one user id on two servers: a run sends, and the reads the screens
// show give, only the signed-in owner's results and saved game.
TEST_F(ArcadeQueueTest, OnlyTheSignedInOwnersResultsAreSentAndShown) {
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("7"));
  const QString here = serverOriginKey(api->baseUrl());
  struct Row {
    qint64 score;
    std::optional<QString> origin;
    std::optional<QString> user;
  };
  const Row rows[] = {
      {1, here, QStringLiteral("7")},  // hers
      {2, here, QStringLiteral("8")},  // another user's, played while a switch waited
      {3, QStringLiteral("https://other.example:443"), QStringLiteral("7")},  // her id elsewhere
      {4, std::nullopt, std::nullopt},  // written before results carried an owner
  };
  for (const Row& row : rows) {
    auto stored = result("4x4", row.score);
    stored->ownerOrigin = row.origin;
    stored->ownerUserId = row.user;
    runTask(database.saveArcadeResult(stored));
  }
  DataOwners owners{DataOwner{here, QStringLiteral("7")}, DataOwner{here, QStringLiteral("7")}};
  service->setOwners([&owners] { return owners; });
  EXPECT_EQ(service->pendingCount(), 2);
  QList<qint64> shown;
  for (const auto& r : service->getHistory(QStringLiteral("2048"), QStringLiteral("4x4")))
    shown << r->score;
  EXPECT_EQ(shown, (QList<qint64>{1, 4}));
  EXPECT_EQ(service->getBest(QStringLiteral("2048"), QStringLiteral("4x4"))->score, 4);

  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
  EXPECT_EQ(runTask(service->syncPending()).synced, 2);
  QList<qint64> sent;
  for (const auto& request : server.requestsTo("POST", QStringLiteral("/api/v2/arcade/result")))
    sent << request.json()["score"].get<qint64>();
  EXPECT_EQ(sent, (QList<qint64>{1, 4}));
  EXPECT_EQ(database.getUnsyncedArcadeResults().size(), 2);

  // A saved game is stamped with whoever saved it and offered to no one else.
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("hangman"), QStringLiteral("daily"), QStringLiteral("{\"word\":\"les\"}"), 0,
      0, QDateTime(QDate(2025, 7, 14), QTime(14, 5)))));
  ASSERT_NE(service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("daily")), nullptr);
  owners.signedIn = DataOwner{here, QStringLiteral("8")};
  EXPECT_EQ(service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("daily")), nullptr);
  EXPECT_EQ(service->getHistory(QStringLiteral("2048"), QStringLiteral("4x4")).size(), 1);
}

// B plays while the question about A's changes waits, then signs out; A's run must not send B's
// result under A's name, and B's own run later does.
TEST_F(ArcadeQueueTest, AResultKeepsTheOwnerItWasPlayedUnder) {
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("8"));
  holder->setHold([] { return true; });
  runTask(holder->saveResult(result("4x4", 9)));
  const auto queued = database.getUnsyncedArcadeResults();
  ASSERT_EQ(queued.size(), 1);
  EXPECT_EQ(queued[0]->ownerUserId, QStringLiteral("8"));
  EXPECT_EQ(queued[0]->ownerOrigin, serverOriginKey(api->baseUrl()));

  holder->setHold({});
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("7"));
  EXPECT_EQ(runTask(holder->syncPending()).synced, 0);
  EXPECT_EQ(posts(), 0);
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("8"));
  EXPECT_EQ(runTask(holder->syncPending()).synced, 1);
}

// A game's push of its server copy waits with the queue while a user switch is unanswered.
TEST_F(ArcadeQueueTest, AGamePushIsHeldLikeTheQueue) {
  server.on("POST", QStringLiteral("/api/v2/arcade/game-state"), reply(200, Json::object()));
  bool switched = true;
  holder->setHold([&switched] { return switched; });
  EXPECT_FALSE(runTask(holder->pushServerGameState(QStringLiteral("[\"fire\"]"))));
  switched = false;
  runTask(holder->pushServerGameState(QStringLiteral("[\"fire\"]")));
  EXPECT_EQ(server.count("POST", QStringLiteral("/api/v2/arcade/game-state")), 1);
}

TEST_F(ArcadeQueueTest, TheLeaderboardShowsTheLastRequestedVariant) {
  bool release4 = false;
  bool release5 = false;
  ScriptedReply slowFailure = reply(500, {{"error", "down"}});
  slowFailure.readyWhen = [&release4] { return release4; };
  ScriptedReply rows5 = reply(200, Json::array({{{"displayName", "Eva"}, {"score", 55}}}));
  rows5.readyWhen = [&release5] { return release5; };
  server.on("GET", QStringLiteral("/api/v2/arcade/leaderboard"),
            [&](const RecordedRequest& request) {
              return request.target.contains(QStringLiteral("variant=4x4")) ? slowFailure : rows5;
            });
  auto load4 = holder->fetchLeaderboard(QStringLiteral("2048"), QStringLiteral("4x4"));
  auto load5 = holder->fetchLeaderboard(QStringLiteral("2048"), QStringLiteral("5x5"));
  ASSERT_TRUE(testing_support::waitUntil(
      [this] { return server.count("GET", QStringLiteral("/api/v2/arcade/leaderboard")) == 2; }));
  EXPECT_TRUE(holder->isLoadingLeaderboard());
  release5 = true;
  runTask(std::move(load5));
  ASSERT_EQ(holder->leaderboard().size(), 1);
  EXPECT_EQ(holder->leaderboard()[0].score, 55);
  // The spinner belongs to the last request, which has ended.
  EXPECT_FALSE(holder->isLoadingLeaderboard());
  release4 = true;
  runTask(std::move(load4));
  EXPECT_FALSE(holder->isLoadingLeaderboard());
  EXPECT_FALSE(holder->leaderboardError().has_value()) << "an older load's failure is dropped";
  EXPECT_EQ(holder->leaderboard()[0].displayName, QStringLiteral("Eva"));
}

TEST_F(ArcadeQueueTest, BestHistoryAndTheUsersClear) {
  EXPECT_TRUE(holder->history().isEmpty());
  for (qint64 score : {50, 80, 80}) runTask(database.saveArcadeResult(result("3x3", score)));
  const auto best = service->getBest(QStringLiteral("2048"), QStringLiteral("3x3"));
  ASSERT_TRUE(best);
  EXPECT_EQ(best, service->getHistory(QStringLiteral("2048"), QStringLiteral("3x3")).last());
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("2048"), QStringLiteral("4x4"), QStringLiteral("{}"), 120, 40,
      QDateTime(QDate(2025, 7, 5), QTime(9, 3)))));
  ASSERT_TRUE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));

  // Discarding the previous user's changes empties both boxes.
  account_lifecycle::clearAll();
  EXPECT_EQ(service->pendingCount(), 0);
  EXPECT_TRUE(service->getHistory(QStringLiteral("2048"), QStringLiteral("3x3")).isEmpty());
  EXPECT_FALSE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));
}

// After a user switch the previous owner's results and saved games go, those without an owner
// with them (they are hers); what the next account stored while the question waited stays.
TEST_F(ArcadeQueueTest, DiscardingThePreviousOwnersKeepsTheNextOwnersResultsAndGames) {
  const DataOwner previous{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("7")};
  const DataOwner next{previous.origin, QStringLiteral("8")};
  const auto stamped = [](auto record, const std::optional<DataOwner>& owner) {
    if (owner) {
      record->ownerOrigin = owner->origin;
      record->ownerUserId = owner->userId;
    }
    return record;
  };
  for (const std::optional<DataOwner>& owner :
       {std::optional(previous), std::optional(next), std::optional<DataOwner>()}) {
    runTask(database.saveArcadeResult(stamped(result("3x3", 10), owner)));
  }
  runTask(database.saveArcadeState(stamped(
      std::make_shared<ArcadeSavedGame>(QStringLiteral("2048"), QStringLiteral("4x4"),
                                        QStringLiteral("{}"), 1, 1, QDateTime::currentDateTime()),
      previous)));
  runTask(database.saveArcadeState(stamped(
      std::make_shared<ArcadeSavedGame>(QStringLiteral("2048"), QStringLiteral("5x5"),
                                        QStringLiteral("{}"), 1, 1, QDateTime::currentDateTime()),
      next)));
  // Her result, the unstamped one, and her saved game, which the clear deletes too.
  EXPECT_EQ(account_lifecycle::countAll(previous), 3);

  account_lifecycle::clearAll(previous);
  const auto left = database.getUnsyncedArcadeResults();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0]->ownerUserId, next.userId);
  EXPECT_FALSE(database.getArcadeState(QStringLiteral("2048"), QStringLiteral("4x4"), previous));
  EXPECT_TRUE(database.getArcadeState(QStringLiteral("2048"), QStringLiteral("5x5"), next));
}

TEST_F(ArcadeQueueTest, OwnersInMemoryStoreAtOnceAndEachOwnerKeepsASavedGameOfItsOwn) {
  const QString origin = serverOriginKey(api->baseUrl());
  DataOwner signedIn{origin, QStringLiteral("7")};
  service->setOwners([&signedIn] {
    DataOwners owners;
    owners.signedIn = signedIn;
    owners.stored = signedIn;
    return owners;
  });
  // The keyring answers nobody: neither write waits for it.
  store.holdOperations();
  const auto game = [](const char* state) {
    return std::make_shared<ArcadeSavedGame>(QStringLiteral("2048"), QStringLiteral("4x4"),
                                             QString::fromLatin1(state), 1, 1,
                                             QDateTime::currentDateTime());
  };
  QCoro::Task<void> saving = service->saveGameState(game("jana"));
  EXPECT_TRUE(saving.isReady());
  QCoro::Task<void> storing = service->storeResult(result("4x4", 5));
  EXPECT_TRUE(storing.isReady());
  EXPECT_EQ(store.heldCount(), 0);
  ASSERT_EQ(database.getUnsyncedArcadeResults().size(), 1);
  EXPECT_EQ(database.getUnsyncedArcadeResults()[0]->ownerUserId, QStringLiteral("7"));

  // The next owner neither sees nor replaces nor deletes it, and has one of its own.
  signedIn = DataOwner{origin, QStringLiteral("8")};
  EXPECT_EQ(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")), nullptr);
  runTask(service->clearSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));
  runTask(service->saveGameState(game("petr")));
  EXPECT_EQ(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4"))->stateJson,
            QStringLiteral("petr"));
  signedIn = DataOwner{origin, QStringLiteral("7")};
  ASSERT_NE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")), nullptr);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4"))->stateJson,
            QStringLiteral("jana"));

  // A game an older file kept under the game's key alone is still offered to its owner.
  runTask(service->clearSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));
  auto older = game("older");
  older->ownerOrigin = origin;
  older->ownerUserId = QStringLiteral("7");
  openedBox<ArcadeSavedGame>(DatabaseService::kArcadeSavedGamesBox)
      ->put(
          qorm::Key(
              ArcadeSavedGame::keyFor(QStringLiteral("2048"), QStringLiteral("4x4")).toStdString()),
          older);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4"))->stateJson,
            QStringLiteral("older"));
  store.releaseHeld();
}

// With nobody signed in, a player's "new game" deletes only the copy that names no owner: every
// account's own saved game of the same game and variant stays for its next sign-in, whether who
// is signed in is known in memory or read from the keyring.
TEST_F(ArcadeQueueTest, ClearingAGameWithNobodySignedInKeepsEveryOwnersCopy) {
  const QString origin = serverOriginKey(api->baseUrl());
  const DataOwner jana{origin, QStringLiteral("7")};
  const DataOwner petr{origin, QStringLiteral("8")};
  const auto game = [](const std::optional<DataOwner>& owner) {
    auto saved = std::make_shared<ArcadeSavedGame>(QStringLiteral("2048"), QStringLiteral("4x4"),
                                                   owner ? owner->userId : QStringLiteral("nikdo"),
                                                   1, 1, QDateTime::currentDateTime());
    if (owner) {
      saved->ownerOrigin = owner->origin;
      saved->ownerUserId = owner->userId;
    }
    return saved;
  };
  const struct {
    const char* label;
    bool ownersInMemory;
  } rows[] = {{"owners in memory", true}, {"owners from the keyring", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.ownersInMemory) {
      service->setOwners([] { return DataOwners{}; });
    } else {
      service->setOwners({});
      store.values().remove(QStringLiteral("access_token"));
    }
    for (const std::optional<DataOwner>& owner :
         {std::optional(jana), std::optional(petr), std::optional<DataOwner>()})
      runTask(database.saveArcadeState(game(owner)));

    runTask(service->clearSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));
    for (const DataOwner& owner : {jana, petr}) {
      const auto kept =
          database.getArcadeState(QStringLiteral("2048"), QStringLiteral("4x4"), owner);
      ASSERT_NE(kept, nullptr) << owner.userId.toStdString();
      EXPECT_EQ(kept->stateJson, owner.userId);
    }
    EXPECT_EQ(DatabaseService::countArcadeSavedGames(), 2);
    DatabaseService::clearArcadeBoxes();
  }
}

TEST_F(ArcadeQueueTest, ServerGameStateNeverFails) {
  server.on("GET", QStringLiteral("/api/v2/arcade/game-state"), reply(404, {{"error", "none"}}));
  EXPECT_FALSE(runTask(service->pullServerGameState()).has_value());
  server.on("POST", QStringLiteral("/api/v2/arcade/game-state"), ScriptedReply::dropped());
  EXPECT_FALSE(runTask(service->pushServerGameState(QStringLiteral("{}"))));
}

}  // namespace
