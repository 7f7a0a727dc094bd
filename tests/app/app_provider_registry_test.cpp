// The registry over the context of a real start-up: the 37 entries with their kinds, one shared
// instance each, lazy creation with what it looks up, the eager health holder, and ownership.

#include "registry/app_provider_registry.h"
#include "app/app_registry.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <algorithm>

#include "app/app_bootstrap.h"
#include "app/app_context.h"
#include "config/api_config.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/arcade_score_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/quiz_provider.h"
#include "providers/reports_provider.h"
#include "providers/sound_library_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "providers/sync_provider.h"
#include "providers/wish_box_provider.h"
#include "services/auth/account_lifecycle.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/health/health_connect_service.h"
#include "services/sound_library_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "services/sync/sync_service.h"
#include "support/run_task.h"

using testing_support::runTask;
using Kind = RegistryEntryKind;

namespace {

// Each test runs against a context that the real bootstrap built on fake stores, with a fresh
// registry over it. The test suite therefore checks the registry's wiring against real services
// instead of stubs.
class Registry : public ::testing::Test {
 protected:
  // The fakes have to be installed before the bootstrap runs, because init() reads the stores. The
  // registry comes last since it is built from the finished context.
  void SetUp() override {
    ApiConfig::resetForTests();
    SecureStore::install(&secure);
    PreferenceStore::setInstance(preferences);
    AppBootstrap bootstrap(std::make_unique<StartupLogger>());
    context = runTask(bootstrap.init());
    // A fatal failure here leaves SetUp before the null context is dereferenced, and GoogleTest
    // then skips the test body while still running TearDown.
    ASSERT_NE(context, nullptr);
    registry = buildAppProviderRegistry(*context);
  }
  // The teardown order is the reverse of SetUp. What the registry created holds pointers to the
  // context's objects, so the registry goes before the context, and the stores are taken out only
  // once neither can reach them.
  void TearDown() override {
    registry.reset();
    context.reset();
    // The secure store was installed by address and the fake is a member of this fixture, so the
    // pointer must be withdrawn before the fixture dies.
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
    ApiConfig::resetForTests();
  }

  // The names of what the registry created, in the order it created them.
  QStringList created() const {
    // The context's own objects report created as true but carry no creation order, so filtering
    // on the order leaves just what the registry made itself.
    QList<AppProviderRegistry::EntryInfo> made;
    for (const auto& entry : registry->entries()) {
      if (entry.creationOrder) made << entry;
    }
    // entries() comes in registration order, which can differ from creation order:
    // HealthConnectService is registered after ExplorerTrailService but created before it. The
    // comparison may dereference both orders because entries without one were left out above.
    std::sort(made.begin(), made.end(),
              [](const auto& a, const auto& b) { return *a.creationOrder < *b.creationOrder; });
    QStringList names;
    for (const auto& entry : made) names << entry.typeName;
    return names;
  }

  // Declared first and so destroyed last, after the registry and the context, even if a test
  // leaves either of them alive.
  FakeSecureStore secure;
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<AppContext> context;
  std::unique_ptr<AppProviderRegistry> registry;
};

// The table fixes the registration order as well as the kinds, so adding, moving or retyping an
// entry must be repeated here at the same position.
TEST_F(Registry, HoldsTheEntriesInOrderWithTheirKinds) {
  const std::pair<const char*, Kind> expected[] = {
      {"DatabaseService", Kind::value},
      {"AuthService", Kind::value},
      {"ApiService", Kind::value},
      {"PushNotificationService", Kind::value},
      {"AuthProvider", Kind::observableValue},
      {"SettingsProvider", Kind::observableValue},
      {"NotificationProvider", Kind::observableValue},
      {"UpdateProvider", Kind::observableValue},
      {"DataProvider", Kind::lazyObservable},
      {"SyncProvider", Kind::lazyObservable},
      {"UpdateService", Kind::value},
      {"KarmaProvider", Kind::lazyObservable},
      {"ReportsProvider", Kind::lazyObservable},
      {"ReportDownloadService", Kind::lazyService},
      {"QrGamesProvider", Kind::lazyObservable},
      {"QrLoginCodesProvider", Kind::lazyObservable},
      {"CreativeGamesProvider", Kind::lazyObservable},
      {"ArcadeScoreProvider", Kind::lazyObservable},
      {"StopwatchProvider", Kind::lazyObservable},
      {"QuizProvider", Kind::lazyObservable},
      {"WordPoolService", Kind::value},
      {"SoundLibraryService", Kind::lazyService},
      {"SoundLibraryProvider", Kind::lazyObservable},
      {"ConnectivityProvider", Kind::lazyObservable},
      {"GameProvider", Kind::observableValue},
      {"ChatProvider", Kind::observableValue},
      {"ExplorerTrailService", Kind::lazyService},
      {"WorldExplorerProvider", Kind::lazyObservable},
      {"ExplorerTrailProvider", Kind::lazyObservable},
      {"ExplorerCompetitionProvider", Kind::lazyObservable},
      {"HealthConnectService", Kind::lazyService},
      {"HealthSyncProvider", Kind::eagerObservable},
      {"CompassProvider", Kind::lazyObservable},
      {"FlashlightProvider", Kind::lazyObservable},
      {"NoiseMeterProvider", Kind::lazyObservable},
      {"WishBoxProvider", Kind::lazyObservable},
      {"PrinterSettingsProvider", Kind::lazyObservable},
  };
  const auto entries = registry->entries();
  // The size check is fatal because the loop indexes the expected array by the registry's count;
  // one entry too many would read past its end.
  ASSERT_EQ(entries.size(), static_cast<qsizetype>(std::size(expected)));
  for (qsizetype i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(entries[i].typeName, QString::fromLatin1(expected[i].first));
    EXPECT_EQ(entries[i].kind, expected[i].second);
    // Building creates nothing: only the context's own objects exist.
    const bool fromContext =
        expected[i].second == Kind::value || expected[i].second == Kind::observableValue;
    // For the twelve value kinds, created is true right after building, and for lazy and eager
    // entries it is false, the eager health holder included, as the view tree has not been entered
    // yet.
    EXPECT_EQ(entries[i].created, fromContext);
  }
  EXPECT_EQ(AppProviderRegistry::instance(), registry.get());
}

// Comparing addresses shows that the registry passes on the context's objects and makes no copies
// of its own.
TEST_F(Registry, ValuesAreTheContextsOwnInstances) {
  EXPECT_EQ(registry->read<DatabaseService>(), context->database());
  EXPECT_EQ(registry->read<AuthService>(), context->authService());
  EXPECT_EQ(registry->read<ApiService>(), context->api());
  EXPECT_EQ(registry->read<PushNotificationService>(), context->pushNotifications());
  EXPECT_EQ(registry->read<AuthProvider>(), context->authProvider());
  EXPECT_EQ(registry->read<SettingsProvider>(), context->settingsProvider());
  EXPECT_EQ(registry->read<NotificationProvider>(), context->notificationProvider());
  EXPECT_EQ(registry->read<UpdateProvider>(), context->updateProvider());
  EXPECT_EQ(registry->read<UpdateService>(), context->updates());
  EXPECT_EQ(registry->read<WordPoolService>(), context->wordPools());
  EXPECT_EQ(registry->read<GameProvider>(), context->gameProvider());
  EXPECT_EQ(registry->read<ChatProvider>(), context->chatProvider());
  // Twelve lookups later the creation list is still empty: reading a value entry does not count as
  // a creation.
  EXPECT_TRUE(created().isEmpty());
}

// Each case lists the complete creation order, so an unexpected extra dependency fails the test
// just as a missing one does.
TEST_F(Registry, LazyEntryIsCreatedAtFirstLookupAfterWhatItLooksUp) {
  using Read = void (*)(AppProviderRegistry&);
  // The lookup is a template call whose type differs from case to case; a captureless lambda
  // turned into a plain function pointer lets all cases share one table.
  struct Case {
    const char* name;
    Read read;
    QStringList createdInOrder;
  };
  const Case cases[] = {
      {"QuizProvider",
       [](AppProviderRegistry& r) { r.read<QuizProvider>(); },
       {QStringLiteral("QuizProvider")}},
      {"SyncProvider",
       [](AppProviderRegistry& r) { r.read<SyncProvider>(); },
       {QStringLiteral("DataProvider"), QStringLiteral("SyncProvider")}},
      {"SoundLibraryProvider",
       [](AppProviderRegistry& r) { r.read<SoundLibraryProvider>(); },
       {QStringLiteral("SoundLibraryService"), QStringLiteral("SoundLibraryProvider")}},
      {"WorldExplorerProvider",
       [](AppProviderRegistry& r) { r.read<WorldExplorerProvider>(); },
       {QStringLiteral("ExplorerTrailService"), QStringLiteral("WorldExplorerProvider")}},
      // Looked up before the registry entered the view tree, the eager holder is made on demand.
      {"HealthSyncProvider",
       [](AppProviderRegistry& r) { r.read<HealthSyncProvider>(); },
       {QStringLiteral("HealthConnectService"), QStringLiteral("ExplorerTrailService"),
        QStringLiteral("HealthSyncProvider")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs an empty registry, otherwise entries made by the case before would appear
    // in its list. The context is reused, since it owns none of the lazily created objects.
    registry = buildAppProviderRegistry(*context);
    c.read(*registry);
    // Dependencies come before the entry that asked for them. Reading SyncProvider gives
    // DataProvider, then SyncProvider, though the caller named only the second.
    EXPECT_EQ(created(), c.createdInOrder);
    // A second lookup creates nothing more.
    c.read(*registry);
    EXPECT_EQ(created(), c.createdInOrder);
  }
}

TEST_F(Registry, EveryLookupSharesOneInstance) {
  QuizProvider* quiz = registry->read<QuizProvider>();
  EXPECT_EQ(registry->read<QuizProvider>(), quiz);

  // What a creation looks up is the registry's shared instance, not a private copy.
  auto* explorer = registry->read<WorldExplorerProvider>();
  // The explorer was read first, so this lookup returns the service that the explorer's creation
  // had already brought in.
  auto* trails = registry->read<ExplorerTrailService>();
  EXPECT_EQ(explorer->trailService(), trails);
  EXPECT_EQ(explorer->api(), context->api());
  EXPECT_EQ(explorer->authProvider(), context->authProvider());
  // The trail list, the map and the health import below must work on the same trail service; with
  // separate ones, a change made through one would not reach the others.
  EXPECT_EQ(registry->read<ExplorerTrailProvider>()->service(), trails);
  auto* health = registry->read<HealthSyncProvider>();
  EXPECT_EQ(health->importService()->trailService(), trails);
  // The import service and the holder itself are checked separately, because each keeps its own
  // pointer to the connector and could be wired differently.
  EXPECT_EQ(health->importService()->connector(), registry->read<HealthConnectService>());
  EXPECT_EQ(health->connector(), registry->read<HealthConnectService>());
  EXPECT_EQ(health->authProvider(), context->authProvider());
  // The explorer and the health holder each have their own settings service.
  EXPECT_NE(health->settings(), nullptr);
  // This is the exception to sharing, and it is intended: merging the two settings services would
  // make this line fail.
  EXPECT_NE(health->settings(), explorer->settings());

  EXPECT_EQ(registry->read<SoundLibraryProvider>()->service(),
            registry->read<SoundLibraryService>());
  EXPECT_EQ(registry->read<QrGamesProvider>()->database(), context->database());
  // Creating the provider loads no games; the list stays empty until something asks for it.
  EXPECT_TRUE(registry->read<QrGamesProvider>()->games().isEmpty());
  EXPECT_EQ(registry->read<ArcadeScoreProvider>()->service(), context->arcadeScores());
  EXPECT_EQ(registry->read<StopwatchProvider>()->service(), context->stopwatch());
}

// Two providers show trails from one service. The deletion goes through the list provider, and the
// map's provider has to follow without being told by the test.
TEST_F(Registry, ATrailDeletedInTheListLeavesTheMapAtOnce) {
  auto* store = registry->read<ExplorerTrailService>();
  // A camper signed in: the trail lists show only the signed-in owner's trails.
  const DataOwner camper{QStringLiteral("https://camp.example.org"), QStringLiteral("7")};
  // The same camper fills both places of DataOwners, and the callback holds a copy, so it stays
  // valid however long the service keeps it.
  store->setOwners([camper] { return DataOwners{camper, camper}; });
  const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
  const auto trail = runTask(store->createTrail(start));
  // Three points, 10 seconds and 0.001 degrees of latitude apart: 49.000 at 0 s, 49.001 at 10 s
  // and 49.002 at 20 s. The last one falls on the end time passed to finalizeTrail.
  for (int i = 0; i < 3; ++i) {
    TrailPointExtras at;
    at.timestamp = start.addSecs(i * 10).toMSecsSinceEpoch();
    runTask(store->appendPoint(trail, 49.0 + i * 0.001, 16.0, at));
  }
  ASSERT_TRUE(runTask(store->finalizeTrail(trail, start.addSecs(20))));
  auto* explorer = registry->read<WorldExplorerProvider>();
  explorer->loadRecentTrails();
  // The map must show the trail first, or the empty list at the end would prove nothing.
  ASSERT_EQ(explorer->recentTrails().size(), 1);

  auto* list = registry->read<ExplorerTrailProvider>();
  ASSERT_EQ(list->trails().size(), 1);
  // loadRecentTrails is not called again after this, so the map's list can only become empty by
  // following the deletion itself.
  runTask(list->deleteTrail(list->trails().front()));
  EXPECT_TRUE(list->trails().isEmpty());
  EXPECT_TRUE(explorer->recentTrails().isEmpty());
}

TEST_F(Registry, EnteringTheViewTreeCreatesTheHealthSyncAndWhatItNeedsOnly) {
  registry->enterViewTree();
  const QStringList expected = {QStringLiteral("HealthConnectService"),
                                QStringLiteral("ExplorerTrailService"),
                                QStringLiteral("HealthSyncProvider")};
  // The list is compared as a whole, so any further holder that becomes eager, or a new dependency
  // of the health holder, shows up here.
  EXPECT_EQ(created(), expected);
  EXPECT_TRUE(HealthConnectService::isPlatformPrepared());
  const auto entries = registry->entries();
  const auto explorer = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
    return entry.typeName == QStringLiteral("WorldExplorerProvider");
  });
  // Fatal, because the next line dereferences the iterator and a renamed entry would leave it at
  // the end.
  ASSERT_NE(explorer, entries.end());
  EXPECT_FALSE(explorer->created);

  HealthSyncProvider* health = registry->read<HealthSyncProvider>();
  // Entering a second time must neither replace the holder nor create anything more, so the
  // pointer and the creation list are both checked again.
  registry->enterViewTree();
  EXPECT_EQ(registry->read<HealthSyncProvider>(), health);
  EXPECT_EQ(created(), expected);
  EXPECT_EQ(health->status(), HealthConnectStatus::unsupported);
}

TEST_F(Registry, HealthSyncClearsItsDataWheneverNobodyIsSignedIn) {
  registry->enterViewTree();
  AuthProvider* auth = context->authProvider();
  // A stored access token is what makes checkAuthStatus() report a signed-in user here; emptying
  // the store further down turns the same call into a sign-out.
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  runTask(auth->checkAuthStatus());
  ASSERT_TRUE(auth->isAuthenticated());

  // The spy starts after the sign-in, so notifications from the start-up and the sign-in itself
  // are not counted.
  QSignalSpy cleared(registry->read<HealthSyncProvider>(), &ChangeNotifier::changed);
  auth->notifyListeners();
  // A notification while signed in must leave the health data alone; only the signed-out state
  // clears it.
  EXPECT_EQ(cleared.count(), 0);

  secure.values().clear();
  runTask(auth->checkAuthStatus());
  ASSERT_FALSE(auth->isAuthenticated());
  // At least one is enough, since the auth holder may notify more than once during a check and
  // each signed-out notification may clear again.
  EXPECT_GE(cleared.count(), 1);
}

TEST_F(Registry, DestroysWhatItCreatedInReverseOrderAndNothingElse) {
  // This one read creates two objects, DataProvider and then SyncProvider; with the quiz after
  // them, the reverse order is Quiz, Sync, Data.
  registry->read<SyncProvider>();
  registry->read<QuizProvider>();
  QStringList destroyed;
  for (QObject* object : std::initializer_list<QObject*>{registry->read<DataProvider>(),
                                                         registry->read<SyncProvider>(),
                                                         registry->read<QuizProvider>()}) {
    // The class name is taken now because destroyed is emitted from QObject's own destructor, when
    // the object's meta object no longer reports the derived class.
    const QString name = QString::fromLatin1(object->metaObject()->className());
    QObject::connect(object, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
  }
  // A QPointer turns null when its object is deleted, which lets the test see that the context's
  // auth holder outlives the registry.
  QPointer<AuthProvider> auth = registry->read<AuthProvider>();

  registry.reset();
  EXPECT_EQ(destroyed, (QStringList{QStringLiteral("QuizProvider"), QStringLiteral("SyncProvider"),
                                    QStringLiteral("DataProvider")}));
  EXPECT_FALSE(auth.isNull());
  EXPECT_EQ(AppProviderRegistry::instance(), nullptr);
}

TEST_F(Registry, AChangeOfOwnerClearsTheUserHoldersThatExistAndMakesNoOther) {
  // readIfCreated answers null for an entry that does not exist yet and does not create it, unlike
  // read.
  EXPECT_EQ(registry->readIfCreated<ReportsProvider>(), nullptr);
  ReportsProvider* reports = registry->read<ReportsProvider>();
  EXPECT_EQ(registry->readIfCreated<ReportsProvider>(), reports);
  QSignalSpy cleared(reports, &ChangeNotifier::changed);
  // As the sign-in lifecycle tells the members when the signed-in owner changes.
  account_lifecycle::ownerChanged();
  // One change of owner gives exactly one notification, so screens listening to the reports
  // rebuild once.
  EXPECT_EQ(cleared.count(), 1);
  EXPECT_FALSE(reports->pollTimer().isActive());
  // Telling the members must not bring a holder into being just to clear it.
  EXPECT_EQ(registry->readIfCreated<WishBoxProvider>(), nullptr);
}

// Two senders over one queue could send the same scan twice, so all three ways to the service must
// lead to the same object.
TEST_F(Registry, TheQrQueueHasOneSenderForTheSyncRunTheGamePageAndABackgroundRun) {
  QrScanSyncService* run = context->sync()->qrScanSync();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(&registry->read<QrGamesProvider>()->scanSyncService(), run);
  EXPECT_EQ(QrScanSyncService::application().get(), run);
}

TEST_F(Registry, TypesOutsideTheEntriesAreNotFound) {
  // The QR scan sync belongs to the sync service alone; the error reports reach screens only
  // through the static reporter.
  EXPECT_THROW(registry->read<QrScanSyncService>(), std::logic_error);
  // The context does own an error report service, yet a lookup throws: being in the graph does not
  // make a type a registry entry.
  EXPECT_THROW(registry->read<ErrorReportService>(), std::logic_error);
  // The failed lookups must leave no trace, so a wrong type cannot set off other creations on its
  // way to the exception.
  EXPECT_TRUE(created().isEmpty());
}

}  // namespace
