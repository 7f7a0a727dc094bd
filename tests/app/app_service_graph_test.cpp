// The service graph as the start-up builds it: the stored server URL reaching every URL, one shared
// instance of each service, the context handing out the graph's own objects, and nothing started.

#include "app/app_service_graph.h"

#include <gtest/gtest.h>

#include "app/app_bootstrap.h"
#include "app/app_context.h"
#include "config/api_config.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/run_task.h"

using testing_support::runTask;

namespace {

// Unlike a fixture that starts the app in SetUp, this one only installs the stores, so that a test
// can fill them before it calls start().
class ServiceGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::resetForTests();
    SecureStore::install(&secure);
    PreferenceStore::setInstance(preferences);
  }
  void TearDown() override {
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
    ApiConfig::resetForTests();
  }

  // Runs the whole bootstrap on whatever the fake stores hold at that moment; values a test adds
  // later are seen only by code that reads the stores again.
  std::unique_ptr<AppContext> start() {
    AppBootstrap bootstrap(std::make_unique<StartupLogger>());
    return runTask(bootstrap.init());
  }

  FakeSecureStore secure;
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
};

// The base URL is checked through the client, the static configuration, a media path and the
// version file, since each could pick up the stored address separately.
TEST_F(ServiceGraph, StoredServerUrlIsTheBaseOfEveryUrlFromTheStart) {
  struct Case {
    std::optional<QString> stored;
    QString base;  // empty: the built-in default
    bool holderHasUrl;
  };
  // An empty stored text counts as no server, just like a missing one. The last case shows a
  // trailing slash cut from the base, so that joining it with "/media/a.jpg" gives a single slash.
  const Case cases[] = {
      {std::nullopt, {}, false},
      {QStringLiteral(""), {}, false},
      {QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("http://127.0.0.1:8123"), true},
      {QStringLiteral("https://tabor.example.cz/orvik/"),
       QStringLiteral("https://tabor.example.cz/orvik"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
    // ApiConfig keeps its base URL statically, so without this reset a case with no stored server
    // could inherit the address of the case before.
    ApiConfig::resetForTests();
    preferences->values().clear();
    // The key is left out entirely for the nullopt case, which keeps "nothing stored" distinct
    // from "an empty text stored".
    if (c.stored) preferences->values().insert(QStringLiteral("server_url"), *c.stored);
    const QString base = c.base.isEmpty() ? ApiConfig::defaultBaseUrl() : c.base;

    auto context = start();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->api()->baseUrl(), base);
    EXPECT_EQ(ApiConfig::currentBaseUrl(), base);
    EXPECT_EQ(ApiConfig::mediaUrl(QStringLiteral("/media/a.jpg")),
              base + QStringLiteral("/media/a.jpg"));
    EXPECT_EQ(ApiConfig::versionCheckFallbackUrl(), base + QStringLiteral("/app/version.json"));
    // Without a server the router asks for one.
    EXPECT_EQ(context->settingsProvider()->serverUrl().has_value(), c.holderHasUrl);
    if (c.holderHasUrl) {
      // The settings holder gives back the text as it was stored, slash included, while the base
      // above has lost it.
      EXPECT_EQ(*context->settingsProvider()->serverUrl(), *c.stored);
    }
  }
}

// Services with separate clients or databases would each work alone but drift apart in base URL or
// data, so the pointers are compared one by one.
TEST_F(ServiceGraph, ServicesShareOneServerClientTokenStoreAndDatabase) {
  secure.values().insert(QStringLiteral("user_id"), QStringLiteral("42"));
  auto context = start();
  ASSERT_NE(context, nullptr);
  const AppServiceGraph& graph = context->graph();
  ApiService* api = graph.core.api.get();
  DatabaseService* database = graph.core.database.get();

  EXPECT_EQ(graph.features.arcadeScores->api(), api);
  EXPECT_EQ(graph.features.arcadeScores->database(), database);
  EXPECT_EQ(graph.features.stopwatch->api(), api);
  EXPECT_EQ(graph.features.stopwatch->database(), database);
  EXPECT_EQ(graph.features.wordPools->api(), api);
  EXPECT_EQ(graph.features.wordPools->preferences(), preferences.get());
  EXPECT_EQ(graph.features.errorReports->api(), api);
  EXPECT_EQ(graph.features.errorReports->database(), database);
  EXPECT_EQ(graph.features.errorReports->deviceInfoService(), graph.core.deviceInfo.get());
  // The user id comes from the graph's token store, read when asked.
  EXPECT_EQ(runTask(graph.features.errorReports->currentUserId()), QStringLiteral("42"));
  secure.values().remove(QStringLiteral("user_id"));
  // The same service answers "42" and then nothing once the key is gone, so it does not keep the
  // user id from its first read.
  EXPECT_EQ(runTask(graph.features.errorReports->currentUserId()), std::nullopt);
  EXPECT_EQ(graph.providers.notificationProvider->localNotificationService(),
            graph.features.localNotifications.get());
}

// The pairs hold plain addresses because the members have unrelated types. A new accessor on the
// context needs a row of its own here.
TEST_F(ServiceGraph, ContextHandsOutTheGraphsOwnObjects) {
  auto context = start();
  ASSERT_NE(context, nullptr);
  const AppServiceGraph& g = context->graph();
  const std::pair<const void*, const void*> members[] = {
      {context->database(), g.core.database.get()},
      {context->authService(), g.core.authService.get()},
      {context->api(), g.core.api.get()},
      {context->pushNotifications(), g.features.pushNotifications.get()},
      {context->updates(), g.features.updates.get()},
      {context->wordPools(), g.features.wordPools.get()},
      {context->errorReports(), g.features.errorReports.get()},
      {context->sync(), g.features.sync.get()},
      {context->arcadeScores(), g.features.arcadeScores.get()},
      {context->stopwatch(), g.features.stopwatch.get()},
      {context->authProvider(), g.providers.authProvider.get()},
      {context->settingsProvider(), g.providers.settingsProvider.get()},
      {context->notificationProvider(), g.providers.notificationProvider.get()},
      {context->updateProvider(), g.providers.updateProvider.get()},
      {context->gameProvider(), g.providers.gameProvider.get()},
      {context->chatProvider(), g.providers.chatProvider.get()},
  };
  for (size_t i = 0; i < std::size(members); ++i) {
    // The trace is only the row number counted from 0; a failure at 7, for example, is the sync
    // service.
    SCOPED_TRACE(i);
    // Without the null check, an accessor and a graph member that were both null would compare as
    // equal and pass.
    EXPECT_NE(members[i].first, nullptr);
    EXPECT_EQ(members[i].first, members[i].second);
  }
  EXPECT_NE(context->runtime, nullptr);
  // The runtime exists after the start-up but is not running; starting it is a separate step.
  EXPECT_FALSE(context->runtime->isStarted());
}

TEST_F(ServiceGraph, BuildingStartsNothingButTheSettingsLoad) {
  // The graph is created directly, without the bootstrap, so anything found running below was
  // started by the creation itself.
  auto graph = runTask(AppServiceGraph::create(
      std::make_unique<DatabaseService>(), std::make_unique<DeviceInfoService>(),
      QStringLiteral("http://127.0.0.1:8123"), std::make_unique<SettingsService>()));
  ASSERT_NE(graph, nullptr);
  EXPECT_FALSE(graph->features.localNotifications->isInitialized());
  EXPECT_FALSE(graph->providers.notificationProvider->isPolling());
  EXPECT_FALSE(graph->providers.gameProvider->isPolling());
  EXPECT_FALSE(graph->providers.chatProvider->isConnected());
  EXPECT_FALSE(graph->providers.updateProvider->isObserving());
  EXPECT_FALSE(graph->features.pushCoordinator->isAttached());
  // The settings holder has run its initial load (the fake store answers at once).
  EXPECT_FALSE(graph->providers.settingsProvider->isLoading());
  // This test stores no server_url in the preferences, so the address can only have come from the
  // argument passed to create().
  EXPECT_EQ(graph->providers.settingsProvider->serverUrl(),
            QStringLiteral("http://127.0.0.1:8123"));
}

}  // namespace
