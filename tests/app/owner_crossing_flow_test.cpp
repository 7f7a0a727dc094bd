// What one owner leaves on this device never goes out, nor shows, as another's: the whole
// application against two stand-in servers X and Y that know the leader "jana" under the same id,
// with a second user "petr" on X. The previous owner leaves a change queued so that the next
// sign-in asks the user-switch question, and everything below happens while it waits or after it
// is answered: a stopwatch time of X is not sent to Y by the pending-changes retry, jana's saved
// game is not pushed as petr's, petr's result is not sent under jana's session after "Odhlásit
// se", petr sees neither jana's results nor her unfinished game, and "Smazat změny a pokračovat"
// discards jana's items but keeps what petr queued meanwhile. When nothing of hers waits, her
// explored cells and her last explorer download time go without a question.

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "app/app_context.h"
#include "config/api_config.h"
#include "config/server_origin.h"
#include "devserver/dev_server.h"
#include "game_logic/arcade/alchemy/alchemy_logic.h"
#include "game_logic/arcade/hangman/hangman_logic.h"
#include "models/diary/camper.h"
#include "models/explorer/explorer_records.h"
#include "models/qorm_for_qt.h"
#include "navigation/router.h"
#include "platform/preferences/preference_store.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/logic/alchemy_page.h"
#include "services/arcade/arcade_score_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_sync.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/dialogs.h"
#include "widgets/dashboard/dashboard_cards.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

// Named: the application tests share unity batches, and their file-local names would meet.
namespace owner_crossing_test {

const QString kEventPath = QStringLiteral("/api/v2/event");
const QString kStopwatchPath = QStringLiteral("/api/v2/stopwatch/results");
const QString kResultPath = QStringLiteral("/api/v2/arcade/result");
const QString kGameStatePath = QStringLiteral("/api/v2/arcade/game-state");
constexpr qint64 kPetrId = 8;

void addUser(devserver::DevServer& server, qint64 id, const char* name, const char* password) {
  devserver::DevUser user;
  user.id = id;
  user.username = QString::fromLatin1(name);
  user.groupId = 3;
  user.groupName = QStringLiteral("Vedoucí");
  user.email = user.username + QStringLiteral("@orvik.test");
  server.store().addUser(user, QString::fromUtf8(password), 100);
}

// A result of hangman, told apart from every other by its word.
std::shared_ptr<ArcadeGameResult> hangmanResult(const char* word) {
  return std::make_shared<ArcadeGameResult>(QStringLiteral("hangman"), QStringLiteral("easy"), 0,
                                            40, QDateTime::currentDateTime(), false,
                                            Json{{"won", false}, {"word", word}});
}

class OwnerCrossingFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serveAppFrom(x, app);
    addUser(x, kPetrId, "petr", "petr-heslo");
    devserver::DevCamper eva;
    eva.id = 20;
    eva.groupId = 1;
    eva.name = QStringLiteral("Eva");
    eva.surname = QStringLiteral("Nová");
    x.store().diary().putCamper(eva);
    ASSERT_TRUE(y.start());
    addUser(y, testing_support::kServedUserId, "jana", "jana-heslo");
  }

  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }
  SyncProvider* sync() const { return app.registry->read<SyncProvider>(); }
  ArcadeScoreProvider* scores() const { return app.registry->read<ArcadeScoreProvider>(); }
  StopwatchProvider* stopwatch() const { return app.registry->read<StopwatchProvider>(); }
  DataProvider* data() const { return app.registry->read<DataProvider>(); }
  ChatProvider* chat() const { return app.registry->read<ChatProvider>(); }

  // A chat message queued by `personId` on the server the client talks to now.
  void queueChatMessage(const char* text, qint64 personId) {
    PendingChatMessage message;
    message.localId = QString::fromLatin1(text);
    message.room = QStringLiteral("general");
    message.text = QString::fromLatin1(text);
    message.createdAt = QDateTime::currentDateTime();
    message.personId = personId;
    message.ownerOrigin = serverOriginKey(ApiConfig::currentBaseUrl());
    runTask(chat()->savePendingMessage(message));
  }

  QStringList queuedChatTexts() const {
    QStringList texts;
    for (const auto& message : runTask(chat()->loadPendingMessages())) texts << message.text;
    return texts;
  }

  // The notes of the events POSTed to `server` by `user`'s live session.
  static QStringList eventNotesSentBy(const devserver::DevServer& server, qint64 user) {
    QStringList notes;
    for (const auto& request : server.requests()) {
      if (request.method != QLatin1String("POST") || request.path != kEventPath) continue;
      if (sender(server, request) != user) continue;
      notes << QString::fromStdString(request.json().value_or(Json()).value("sNote", ""));
    }
    return notes;
  }

  // Signs in and waits for the dashboard's first sync run to have ended.
  void signIn(devserver::DevServer& server, const char* name, const char* password) {
    server.clearRequests();
    ASSERT_TRUE(runTask(auth()->login(QString::fromLatin1(name), QString::fromUtf8(password)),
                        std::chrono::seconds(60)));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }, 30000));
  }

  // jana leaves X with a diary change queued (so the next sign-in asks) after `before`.
  void janaLeavesX(const std::function<void()>& before = {}) {
    app.start();
    signIn(x, "jana", "jana-heslo");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        waitUntil([&] { return x.countRequests(QStringLiteral("GET"), kEventPath) > 0; }, 30000));
    if (before) before();
    if (HasFatalFailure()) return;
    runTask(data()->addPendingEvent(createPendingEvent(QStringLiteral("Janina"), {20}, 1)));
    // The session ends (as when it can no longer be renewed); what was queued stays.
    runTask(auth()->logout());
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  }

  DialogOverlay* switchQuestion() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
        return overlay;
    }
    return nullptr;
  }

  // Signs in and waits for the question, which stays open.
  void signInAndWaitForTheQuestion(devserver::DevServer& server, const char* name,
                                   const char* password) {
    signIn(server, name, password);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return switchQuestion() != nullptr; }));
    ASSERT_TRUE(auth()->userSwitched());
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

  // The user whose session sent `request`, while that session lives.
  static std::optional<qint64> sender(const devserver::DevServer& server,
                                      const devserver::RecordedRequest& request) {
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer ")) return std::nullopt;
    return server.store().userForAccessToken(QString::fromLatin1(header.mid(7)));
  }

  // The bodies of the POSTs to `path` received so far.
  static QList<Json> posted(const devserver::DevServer& server, const QString& path) {
    QList<Json> bodies;
    for (const auto& request : server.requests()) {
      if (request.method != QLatin1String("POST") || request.path != path) continue;
      bodies << request.json().value_or(Json());
    }
    return bodies;
  }

  // Words of the hangman results POSTed to `server` by `user`'s live session.
  static QStringList resultWordsSentBy(const devserver::DevServer& server, qint64 user) {
    QStringList words;
    for (const auto& request : server.requests()) {
      if (request.method != QLatin1String("POST") || request.path != kResultPath) continue;
      if (sender(server, request) != user) continue;
      const Json body = request.json().value_or(Json());
      words << QString::fromStdString(body.value("metadata", Json::object()).value("word", ""));
    }
    return words;
  }

  devserver::DevServer x;
  devserver::DevServer y;
  AppHarness app;
};

TEST_F(OwnerCrossingFlowTest, AStopwatchTimeOfOneServerIsNeverSentToTheOther) {
  janaLeavesX([&] {
    // X cannot take the time now: it stays queued.
    x.scriptNext(devserver::Method::Post, kStopwatchPath, {500, R"({"error":"busy"})"});
    runTask(stopwatch()->createEvent(QStringLiteral("Sprint"), false));
    ASSERT_FALSE(stopwatch()->events().isEmpty());
    stopwatch()->selectEvent(stopwatch()->events().first());
    Camper camper;
    camper.nId = 6;
    camper.sName = QStringLiteral("Ota");
    camper.sSurname = QStringLiteral("Rychlý");
    stopwatch()->selectCamper(camper);
    stopwatch()->startTimer();
    stopwatch()->stopTimer();
    runTask(stopwatch()->saveAndReset(), std::chrono::seconds(30));
    ASSERT_EQ(x.countRequests(QStringLiteral("POST"), kStopwatchPath), 1);
  });
  if (HasFatalFailure()) return;

  // Y is picked, and the same name and id sign in there; the question is dismissed.
  runTask(app.context->settingsProvider()->setServer(y.url().toString()));
  signInAndWaitForTheQuestion(y, "jana", "jana-heslo");
  if (HasFatalFailure()) return;
  switchQuestion()->finish(std::nullopt);
  // What the pending-changes card's "Zkusit znovu" runs, and a whole sync run.
  runTask(stopwatch()->syncPending(), std::chrono::seconds(30));
  runTask(sync()->sync(true), std::chrono::seconds(60));
  EXPECT_EQ(y.countRequests(QStringLiteral("POST"), kStopwatchPath), 0);
  EXPECT_EQ(y.countRequests(QStringLiteral("POST"), kEventPath), 0);

  // Nor once the question is answered by discarding: Y never has X's time.
  app.window->router()->push(QStringLiteral("/home/karma"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/karma")));
  app.window->router()->pop();
  ASSERT_TRUE(waitUntil([&] { return switchQuestion() != nullptr; }));
  answer(QStringLiteral("Smazat změny a pokračovat"));
  ASSERT_TRUE(waitUntil([&] { return !auth()->userSwitched(); }));
  runTask(stopwatch()->syncPending(), std::chrono::seconds(30));
  EXPECT_EQ(y.countRequests(QStringLiteral("POST"), kStopwatchPath), 0);
}

TEST_F(OwnerCrossingFlowTest, ThePreviousUsersSavedGameIsNeverPushedAsTheNextUsers) {
  QStringList discovered = AlchemyLogic::startElements();
  discovered << QStringLiteral("steam") << QStringLiteral("mud");
  const QString janasState = AlchemyLogic(discovered).toJson();
  janaLeavesX([&] {
    // Her discoveries are kept on this device; X has not had them yet.
    runTask(scores()->service()->saveGameState(
        std::make_shared<ArcadeSavedGame>(QStringLiteral("elements"), QStringLiteral("classic"),
                                          janasState, 0, 30, QDateTime::currentDateTime())));
  });
  if (HasFatalFailure()) return;

  signInAndWaitForTheQuestion(x, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  switchQuestion()->finish(std::nullopt);
  app.window->router()->push(QStringLiteral("/home/games/alchemy"));
  auto* page = app.waitForPage<AlchemyPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }, 30000));
  app.window->router()->pop();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  for (const Json& body : posted(x, kGameStatePath)) {
    EXPECT_NE(QString::fromStdString(body.value("state_json", "")), janasState);
  }
  const auto petrsCopy = runTask(scores()->service()->readServerGameState());
  EXPECT_NE(petrsCopy.stateJson, janasState);
}

TEST_F(OwnerCrossingFlowTest, AResultPlayedWhileTheQuestionWaitedIsNeverSentAsThePreviousUsers) {
  janaLeavesX();
  if (HasFatalFailure()) return;
  signInAndWaitForTheQuestion(x, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  // petr loses a game while the question waits: stored, not sent.
  runTask(scores()->saveResult(hangmanResult("PETROVO")), std::chrono::seconds(30));
  EXPECT_EQ(x.countRequests(QStringLiteral("POST"), kResultPath), 0);
  answer(QStringLiteral("Odhlásit se"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));

  // jana is back: her change goes, petr's result does not go under her name.
  signIn(x, "jana", "jana-heslo");
  if (HasFatalFailure()) return;
  EXPECT_EQ(switchQuestion(), nullptr);
  ASSERT_TRUE(
      waitUntil([&] { return x.countRequests(QStringLiteral("POST"), kEventPath) == 1; }, 30000));
  runTask(scores()->syncPending(), std::chrono::seconds(30));
  EXPECT_TRUE(resultWordsSentBy(x, testing_support::kServedUserId).isEmpty());
  EXPECT_EQ(scores()->service()->pendingCount(), 0);
}

TEST_F(OwnerCrossingFlowTest, TheNextUserSeesNeitherThePreviousUsersResultsNorHerUnfinishedGame) {
  janaLeavesX([&] {
    runTask(scores()->saveResult(hangmanResult("JANINO")), std::chrono::seconds(30));
    ASSERT_EQ(resultWordsSentBy(x, testing_support::kServedUserId), QStringList{"JANINO"});
    runTask(scores()->service()->saveGameState(
        std::make_shared<ArcadeSavedGame>(QStringLiteral("hangman"), QStringLiteral("easy"),
                                          HangmanGame::newGame(QStringLiteral("TAJNÉ")).toJson(), 0,
                                          12, QDateTime::currentDateTime())));
  });
  if (HasFatalFailure()) return;
  signInAndWaitForTheQuestion(x, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  switchQuestion()->finish(std::nullopt);

  app.window->router()->push(QStringLiteral("/home/games/hangman"));
  auto* page = app.waitForPage<ArcadeGamePage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }, 30000));
  // No offer to go on with her game: a resume question would hold the start until answered.
  for (auto* button : app.window->findChildren<QAbstractButton*>()) {
    EXPECT_FALSE(button->objectName() == QLatin1String("arcadeResumeContinue") &&
                 button->isVisible());
  }
  // "Moje výsledky" holds none of hers.
  EXPECT_EQ(page->historyTab()->model()->rowCount(), 0);
  EXPECT_TRUE(scores()->history().isEmpty());
}

TEST_F(OwnerCrossingFlowTest, DiscardingThePreviousUsersChangesKeepsWhatTheNextQueuedMeanwhile) {
  janaLeavesX([&] {
    // Her result X could not take stays queued with her change.
    x.scriptNext(devserver::Method::Post, kResultPath, {500, R"({"error":"busy"})"});
    runTask(scores()->saveResult(hangmanResult("JANINO")), std::chrono::seconds(30));
    ASSERT_EQ(x.countRequests(QStringLiteral("POST"), kResultPath), 1);
    queueChatMessage("janina zprava", testing_support::kServedUserId);
  });
  if (HasFatalFailure()) return;
  signInAndWaitForTheQuestion(x, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  // While the question waits petr plays, writes a diary entry and a chat message.
  runTask(scores()->saveResult(hangmanResult("PETROVO")), std::chrono::seconds(30));
  queueChatMessage("petrova zprava", kPetrId);
  runTask(data()->addPendingEvent(createPendingEvent(QStringLiteral("Petrova"), {20}, 2)));
  // The question counts her event, result and message; petr's list and badge hold his own.
  const std::optional<DataOwner> jana = auth()->dataOwners().stored;
  EXPECT_EQ(allPendingChangesCount(data(), jana), 3);
  ASSERT_EQ(data()->pendingEvents().size(), 1);
  EXPECT_EQ(data()->pendingEvents().front()->note, u"Petrova");
  auto* badge = app.window->findChild<DashboardAppBarActions*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(waitUntil([&] { return badge->pendingCount() == 3; }))
      << "his event, result and message: " << badge->pendingCount();

  answer(QStringLiteral("Smazat změny a pokračovat"));
  ASSERT_TRUE(waitUntil([&] { return !auth()->userSwitched(); }));
  EXPECT_EQ(queuedChatTexts(), QStringList{"petrova zprava"});
  runTask(scores()->syncPending(), std::chrono::seconds(30));
  EXPECT_EQ(resultWordsSentBy(x, kPetrId), QStringList{"PETROVO"});
  runTask(sync()->sync(true), std::chrono::seconds(60));
  EXPECT_EQ(eventNotesSentBy(x, kPetrId), QStringList{"Petrova"});
  EXPECT_EQ(x.countRequests(QStringLiteral("POST"), kEventPath), 1) << "none of hers";
  EXPECT_EQ(scores()->service()->pendingCount(), 0);
  EXPECT_EQ(data()->pendingChangesCount(), 0);
}

TEST_F(OwnerCrossingFlowTest, TheNextUserFindsNoneOfThePreviousUsersExplorerData) {
  app.start();
  signIn(x, "jana", "jana-heslo");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(
      waitUntil([&] { return x.countRequests(QStringLiteral("GET"), kEventPath) > 0; }, 30000));
  // Her explored cell went to the server already, so nothing waits and no question is asked.
  auto cell =
      std::make_shared<ExploredCell>(QStringLiteral("8a1e32a5a6a7fff"),
                                     QDateTime::currentDateTime(), QStringLiteral("walk"), true);
  cell->ownerOrigin = serverOriginKey(ApiConfig::currentBaseUrl());
  cell->ownerUserId = QString::number(testing_support::kServedUserId);
  openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->add(cell);
  const std::shared_ptr<PreferenceStore> preferences = PreferenceStore::instance();
  ASSERT_TRUE(preferences);
  runTask(preferences->setString(explorer_sync::kLastSyncAtKey,
                                 QStringLiteral("2026-07-01T10:00:00.000+02:00")));
  runTask(auth()->logout());
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));

  signIn(x, "petr", "petr-heslo");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil(
      [] { return openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->values().empty(); },
      30000));
  // Her last download time would start his download after it, missing his older cells.
  EXPECT_EQ(runTask(preferences->getString(explorer_sync::kLastSyncAtKey)), std::nullopt);
  EXPECT_EQ(switchQuestion(), nullptr);
}

}  // namespace owner_crossing_test
