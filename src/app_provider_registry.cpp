/*
 * Keeps the application's services and state holders in one ordered table keyed by C++ type, and
 * makes the lazy ones at their first lookup. `build` fills the table with ready pointers from the
 * AppContext and with factories, indexes it by type and publishes the registry for `instance`.
 * `_lookup` runs a factory when its entry has no object yet and keeps the result. Factories take
 * what they need from the same registry, but an entry may reach only those registered above it.
 * That order rules out cycles and lets the destructor free entries back to front. `enterViewTree`
 * makes the eager entries without waiting for a first use.
 */
#include "app_provider_registry.h"

#include <QPointer>
#include <stdexcept>
#include <unordered_map>

#include "app_context.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth_provider.h"
#include "providers/compass_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/data_provider.h"
#include "providers/explorer_competition_provider.h"
#include "providers/explorer_trail_provider.h"
#include "providers/flashlight_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/karma_provider.h"
#include "providers/noise_meter_provider.h"
#include "providers/printer_settings_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/qr_login_codes_provider.h"
#include "providers/quiz_provider.h"
#include "providers/reports_provider.h"
#include "providers/sound_library_provider.h"
#include "providers/stopwatch_provider.h"
#include "providers/sync_provider.h"
#include "providers/wish_box_provider.h"
#include "providers/world_explorer_provider.h"
#include "services/explorer_trail_service.h"
#include "services/health_connect_service.h"
#include "services/health_import_service.h"
#include "services/report_download_service.h"
#include "services/sound_library_service.h"

namespace {
// Not owning: `build` sets it and the destructor clears it, while the caller of `build` holds the
// registry itself.
AppProviderRegistry* gInstance = nullptr;
}  // namespace

// The context is kept by reference and factories read it whenever they happen to run, so it has to
// outlive the registry.
AppProviderRegistry::AppProviderRegistry(AppContext& context) : _context(context) {}

AppProviderRegistry::~AppProviderRegistry() {
  // Later entries may hold what earlier ones created, never the other way round.
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) it->owned.reset();
  // Cleared only if it still names this registry: when a newer one was built before this one went,
  // the newer one stays published.
  if (gInstance == this) gInstance = nullptr;
}

AppProviderRegistry* AppProviderRegistry::instance() { return gInstance; }

// Registers an object the registry does not own: `owned` stays empty, so the destructor leaves it
// alone. With no factory either, a null pointer registered here is simply what a lookup returns.
// The key is the static type T deduced from the argument, not the object's dynamic type.
template <class T>
void AppProviderRegistry::_addValue(const char* typeName, RegistryEntryKind kind, T* instance) {
  Entry entry(std::type_index(typeid(T)), QString::fromLatin1(typeName), kind);
  entry.instance = instance;
  _entries.push_back(std::move(entry));
}

template <class T>
void AppProviderRegistry::_addCreated(
    const char* typeName, RegistryEntryKind kind,
    std::function<std::unique_ptr<T>(AppProviderRegistry&)> make) {
  Entry entry(std::type_index(typeid(T)), QString::fromLatin1(typeName), kind);
  entry.create = [make = std::move(make)](AppProviderRegistry& registry) -> std::shared_ptr<void> {
    // The shared_ptr is made as one of T before it becomes one of void, so it remembers how to
    // delete a T although the entry no longer knows the type.
    return std::shared_ptr<T>(make(registry));
  };
  _entries.push_back(std::move(entry));
}

// Only registers: no factory runs in here. The order of the calls matters, since an entry must
// stand below everything its factory looks up; moving one above its dependency makes its first
// lookup throw.
std::unique_ptr<AppProviderRegistry> AppProviderRegistry::build(AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  std::unique_ptr<AppProviderRegistry> registry(new AppProviderRegistry(context));
  R& reg = *registry;
  AppContext& c = context;

  reg._addValue("DatabaseService", Kind::value, c.database());
  reg._addValue("AuthService", Kind::value, c.authService());
  reg._addValue("ApiService", Kind::value, c.api());
  reg._addValue("PushNotificationService", Kind::value, c.pushNotifications());
  reg._addValue("AuthProvider", Kind::observableValue, c.authProvider());
  reg._addValue("SettingsProvider", Kind::observableValue, c.settingsProvider());
  reg._addValue("NotificationProvider", Kind::observableValue, c.notificationProvider());
  reg._addValue("UpdateProvider", Kind::observableValue, c.updateProvider());
  reg._addCreated<DataProvider>("DataProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<DataProvider>(r.context().database());
  });
  reg._addCreated<SyncProvider>("SyncProvider", Kind::lazyObservable, [](R& r) {
    DataProvider* data = r.read<DataProvider>();
    auto sync = std::make_unique<SyncProvider>(r.context().sync(), data);
    // A user switch not yet answered holds every run back (the dashboard asks).
    QPointer<AuthProvider> auth(r.read<AuthProvider>());
    // The hold may be asked long after this factory has returned, so it keeps a QPointer: once the
    // AuthProvider is gone the answer is false, and nothing is held back.
    sync->setHold([auth] { return auth && auth->userSwitched(); });
    return sync;
  });
  reg._addValue("UpdateService", Kind::value, c.updates());
  reg._addCreated<KarmaProvider>("KarmaProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<KarmaProvider>(r.read<ApiService>());
  });
  reg._addCreated<ReportsProvider>("ReportsProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<ReportsProvider>(r.read<ApiService>());
  });
  reg._addCreated<ReportDownloadService>("ReportDownloadService", Kind::lazyService, [](R& r) {
    return std::make_unique<ReportDownloadService>(r.read<AuthService>());
  });
  reg._addCreated<QrGamesProvider>("QrGamesProvider", Kind::lazyObservable, [](R& r) {
    ApiService* api = r.read<ApiService>();
    DatabaseService* database = r.read<DatabaseService>();
    return std::make_unique<QrGamesProvider>(api, database);
  });
  reg._addCreated<QrLoginCodesProvider>("QrLoginCodesProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<QrLoginCodesProvider>(r.read<ApiService>());
  });
  reg._addCreated<CreativeGamesProvider>("CreativeGamesProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<CreativeGamesProvider>(r.read<ApiService>());
  });
  reg._addCreated<ArcadeScoreProvider>("ArcadeScoreProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<ArcadeScoreProvider>(r.context().arcadeScores());
  });
  reg._addCreated<StopwatchProvider>("StopwatchProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<StopwatchProvider>(r.context().stopwatch());
  });
  reg._addCreated<QuizProvider>("QuizProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<QuizProvider>(r.read<ApiService>());
  });
  reg._addValue("WordPoolService", Kind::value, c.wordPools());
  reg._addCreated<SoundLibraryService>("SoundLibraryService", Kind::lazyService, [](R& r) {
    return std::make_unique<SoundLibraryService>(r.read<ApiService>());
  });
  reg._addCreated<SoundLibraryProvider>("SoundLibraryProvider", Kind::lazyObservable, [](R& r) {
    ApiService* api = r.read<ApiService>();
    SoundLibraryService* service = r.read<SoundLibraryService>();
    return std::make_unique<SoundLibraryProvider>(api, service);
  });
  reg._addCreated<ConnectivityProvider>("ConnectivityProvider", Kind::lazyObservable, [](R&) {
    return std::make_unique<ConnectivityProvider>();
  });
  reg._addValue("GameProvider", Kind::observableValue, c.gameProvider());
  reg._addValue("ChatProvider", Kind::observableValue, c.chatProvider());
  reg._addCreated<ExplorerTrailService>("ExplorerTrailService", Kind::lazyService, [](R&) {
    return std::make_unique<ExplorerTrailService>();
  });
  reg._addCreated<WorldExplorerProvider>("WorldExplorerProvider", Kind::lazyObservable, [](R& r) {
    ApiService* api = r.read<ApiService>();
    AuthProvider* auth = r.read<AuthProvider>();
    ExplorerTrailService* trails = r.read<ExplorerTrailService>();
    // SettingsService has no entry of its own; this provider is handed a fresh instance to own, as
    // HealthSyncProvider is below.
    return std::make_unique<WorldExplorerProvider>(api, auth, trails,
                                                   std::make_unique<SettingsService>());
  });
  reg._addCreated<ExplorerTrailProvider>("ExplorerTrailProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<ExplorerTrailProvider>(r.read<ExplorerTrailService>());
  });
  reg._addCreated<ExplorerCompetitionProvider>(
      "ExplorerCompetitionProvider", Kind::lazyObservable,
      [](R& r) { return std::make_unique<ExplorerCompetitionProvider>(r.read<ApiService>()); });
  reg._addCreated<HealthConnectService>("HealthConnectService", Kind::lazyService, [](R&) {
    HealthConnectService::preparePlatform();
    return std::make_unique<HealthConnectService>();
  });
  // Being eager, this entry also brings its lazy dependencies to life: making it creates
  // HealthConnectService and ExplorerTrailService if nothing has asked for them yet. The import
  // service belongs to the provider, yet works on the same connector and trail service that other
  // users get from the registry.
  reg._addCreated<HealthSyncProvider>("HealthSyncProvider", Kind::eagerObservable, [](R& r) {
    ApiService* api = r.read<ApiService>();
    HealthConnectService* connector = r.read<HealthConnectService>();
    ExplorerTrailService* trails = r.read<ExplorerTrailService>();
    auto import = std::make_unique<HealthImportService>(api, connector, trails);
    AuthProvider* auth = r.read<AuthProvider>();
    return std::make_unique<HealthSyncProvider>(std::move(import), connector,
                                                std::make_unique<SettingsService>(), auth);
  });
  reg._addCreated<CompassProvider>("CompassProvider", Kind::lazyObservable,
                                   [](R&) { return std::make_unique<CompassProvider>(); });
  reg._addCreated<FlashlightProvider>("FlashlightProvider", Kind::lazyObservable,
                                      [](R&) { return std::make_unique<FlashlightProvider>(); });
  reg._addCreated<NoiseMeterProvider>("NoiseMeterProvider", Kind::lazyObservable,
                                      [](R&) { return std::make_unique<NoiseMeterProvider>(); });
  reg._addCreated<WishBoxProvider>("WishBoxProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<WishBoxProvider>(r.read<ApiService>());
  });
  reg._addCreated<PrinterSettingsProvider>("PrinterSettingsProvider", Kind::lazyObservable, [](R&) {
    return std::make_unique<PrinterSettingsProvider>();
  });

  // Positions are stored because `_lookup` compares them to enforce the order. `emplace` keeps the
  // first position of a type, so a second entry of the same type would never be found.
  for (int i = 0; i < static_cast<int>(reg._entries.size()); ++i) {
    reg._indexByType.emplace(reg._entries[i].type, i);
  }
  gInstance = registry.get();
  return registry;
}

// Finds the entry of a type and makes its object if need be. An unregistered type throws, as does
// a lookup that breaks the order.
void* AppProviderRegistry::_lookup(std::type_index type) {
  const auto found = _indexByType.find(type);
  if (found == _indexByType.end()) {
    throw std::logic_error(std::string("No registry entry for ") + type.name());
  }
  const int index = found->second;
  Entry& entry = _entries[index];
  // `_creating` is the position of the entry whose factory is running, negative when none is.
  // While SyncProvider (position 9) is being made, DataProvider (8) and AuthProvider (4) may be
  // looked up; UpdateService (10) throws, and so does SyncProvider itself, which stops endless
  // recursion.
  if (_creating >= 0 && index >= _creating) {
    throw std::logic_error("Registry entry " + _entries[_creating].typeName.toStdString() +
                           " looked up " + entry.typeName.toStdString() +
                           ", which is not above it");
  }
  if (!entry.instance && entry.create) {
    // Factories nest, so the outer position is saved: making DataProvider for SyncProvider moves
    // `_creating` from 9 to 8 and then back to 9.
    const int outer = _creating;
    _creating = index;
    std::shared_ptr<void> made;
    try {
      made = entry.create(*this);
    } catch (...) {
      // Without this, later lookups would be judged as if the failed factory were still running.
      // The entry stays empty, so the next lookup tries again.
      _creating = outer;
      throw;
    }
    _creating = outer;
    entry.owned = std::move(made);
    entry.instance = entry.owned.get();
    // Counted after the factory returns, so a dependency made along the way gets the lower number:
    // with the counter at 3, DataProvider takes 3 and SyncProvider 4.
    entry.creationOrder = _createdCount++;
  }
  return entry.instance;
}

void AppProviderRegistry::enterViewTree() {
  if (_inViewTree) return;
  // Set before the loop, so a call arriving while the eager entries are being made returns at
  // once.
  _inViewTree = true;
  for (const Entry& entry : _entries) {
    if (entry.kind == RegistryEntryKind::eagerObservable) _lookup(entry.type);
  }
}

// A snapshot that creates nothing: a lazy entry not yet looked up is listed as having no instance,
// while a registered value counts as present from the start.
QList<AppProviderRegistry::EntryInfo> AppProviderRegistry::entries() const {
  QList<EntryInfo> list;
  list.reserve(static_cast<qsizetype>(_entries.size()));
  for (const Entry& entry : _entries) {
    list.append({entry.typeName, entry.kind, entry.instance != nullptr, entry.creationOrder});
  }
  return list;
}
