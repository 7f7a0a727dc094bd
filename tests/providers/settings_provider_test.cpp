/*
 * Checks how the settings holder reads stored preferences, what its setters write and announce,
 * and how server policies decide which quick actions and games are shown. Each test fills a fake
 * preference store, builds a holder whose load starts in its constructor, then compares the
 * holder, the store's values, its write log and a count of notifications. Holding or failing the
 * store's reads and writes exposes the states in between. The order matters: stored values, held
 * reads and error handlers must be in place before the holder is built.
 */
#include "providers/settings_provider.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QCoreApplication>
#include <functional>

#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/spawn.h"

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The holder and the API client both start with A, and B is the address to switch to. Neither is a
// prefix of the other, so startsWith() tells which one the client uses.
const QString kServerA = QStringLiteral("https://a.example.org");
const QString kServerB = QStringLiteral("https://b.example.org");

// Installs the fake store and a fixed clock globally before each test and removes them afterwards.
// The members are declared in order of dependence: auth points to secure, and api points to auth
// and deviceInfo, so each outlives what uses it.
class SettingsProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreferenceStore::setInstance(store);
    Clock::install(&clock);
  }
  void TearDown() override {
    // A handler set by a test may refer to that test's local variables, so it must not stay
    // installed once the test has ended.
    setUncaughtErrorHandler({});
    Clock::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  // A holder whose initial load has run over the store's current content.
  std::unique_ptr<SettingsProvider> makeProvider() {
    // The counter is connected after construction, so a notification sent from within the
    // constructor is not counted. Tests set notifications back to 0 after this call, since one
    // test may build several holders.
    auto provider = std::make_unique<SettingsProvider>(&settings, &api, kServerA);
    QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
    return provider;
  }

  // A key that is not in the store gives an invalid QVariant, which equals none of the expected
  // values.
  QVariant stored(const QString& key) { return store->values().value(key); }

  std::shared_ptr<FakePreferenceStore> store = std::make_shared<FakePreferenceStore>();
  // Makes 2026 the current year, which a fresh holder selects and which comes first among the
  // available years.
  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(12, 0))};
  FakeSecureStore secure;
  AuthService auth{&secure};
  DeviceInfoService deviceInfo;
  ApiService api{&auth, &deviceInfo, kServerA};
  SettingsService settings;
  int notifications = 0;
};

// One setter whose value differs from a fresh holder's, the key it writes and what it stores.
struct SetterCase {
  const char* name;
  // Returns the task unfinished, so a test can look at the holder between the call and the end of
  // the write.
  std::function<QCoro::Task<void>(SettingsProvider&)> set;
  std::function<bool(const SettingsProvider&)> holdsNewValue;
  // Also the whole expected write log: one setter call writes this key once and nothing else.
  QString key;
  QVariant storedValue;
};

// Each value must differ from the one held over an empty store, or the setter would see no change
// and write nothing. That is why the scan lock, on at first, is switched off and the hardware
// scanner, off at first, is switched on. Having no year is a change from 2026 and is stored as 0,
// and a locale is stored as its language code.
std::vector<SetterCase> setterCases() {
  return {
      {"year", [](SettingsProvider& p) { return p.setSelectedYear(std::nullopt); },
       [](const SettingsProvider& p) { return !p.selectedYear(); }, QStringLiteral("selected_year"),
       QVariant(qint64(0))},
      {"theme", [](SettingsProvider& p) { return p.setThemeMode(ThemeMode::dark); },
       [](const SettingsProvider& p) { return p.themeMode() == ThemeMode::dark; },
       QStringLiteral("theme_mode"), QVariant(QStringLiteral("dark"))},
      {"locale", [](SettingsProvider& p) { return p.setLocale(QLocale(QLocale::English)); },
       [](const SettingsProvider& p) { return p.locale() == QLocale(QLocale::English); },
       QStringLiteral("locale_code"), QVariant(QStringLiteral("en"))},
      {"qrScanLock", [](SettingsProvider& p) { return p.setQrScanLock(false); },
       [](const SettingsProvider& p) { return !p.qrScanLock(); }, QStringLiteral("qr_scan_lock"),
       QVariant(false)},
      {"useHwScanner", [](SettingsProvider& p) { return p.setUseHwScanner(true); },
       [](const SettingsProvider& p) { return p.useHwScanner(); }, QStringLiteral("use_hw_scanner"),
       QVariant(true)},
      {"fcmContentSync", [](SettingsProvider& p) { return p.setFcmContentSyncEnabled(false); },
       [](const SettingsProvider& p) { return !p.fcmContentSyncEnabled(); },
       QStringLiteral("fcm_content_sync_enabled"), QVariant(false)},
      {"originFilter",
       [](SettingsProvider& p) { return p.setSocialFeedOriginFilter(EventOriginFilter::users); },
       [](const SettingsProvider& p) {
         return p.socialFeedOriginFilter() == EventOriginFilter::users;
       },
       QStringLiteral("social_feed_origin_filter"), QVariant(QStringLiteral("users"))},
  };
}

// The value is in memory at once, but listeners hear of it only after the store has taken it. With
// the write held, the new value is visible, one write is pending and the count is 0; after the
// release the count is 1.
TEST_F(SettingsProviderTest, SettersHoldTheValueWaitForTheWriteThenNotifyOnlyOnChange) {
  for (const SetterCase& c : setterCases()) {
    SCOPED_TRACE(c.name);
    // The cases share one store. Emptying it gives each new holder the defaults, from which the
    // case's value differs.
    store->values().clear();
    store->clearWriteLog();
    auto provider = makeProvider();
    notifications = 0;

    store->holdWrites(true);
    auto pending = c.set(*provider);
    EXPECT_TRUE(c.holdsNewValue(*provider));
    EXPECT_EQ(store->pendingWrites(), 1);
    EXPECT_EQ(notifications, 0);
    store->releaseWrites();
    runTask(std::move(pending));
    // Ends the holding before the repeated call, so that an unwanted second write would finish and
    // show up in the log.
    store->holdWrites(false);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(stored(c.key), c.storedValue);
    EXPECT_EQ(store->writeLog(), QStringList{c.key});

    // The same value again: no write, no notification.
    runTask(c.set(*provider));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store->writeLog(), QStringList{c.key});
  }
}

// The exception reaches the caller, and the holder and the store then differ: the new value is
// held in memory, the key is not stored and no listener is told.
TEST_F(SettingsProviderTest, AFailedWriteKeepsTheValueInMemoryWithoutNotifying) {
  for (const SetterCase& c : setterCases()) {
    SCOPED_TRACE(c.name);
    // The previous round left writes failing, so this is switched off until the new holder exists.
    store->setFailWrites(false);
    store->values().clear();
    auto provider = makeProvider();
    notifications = 0;
    store->setFailWrites(true);
    EXPECT_THROW(runTask(c.set(*provider)), PreferenceWriteError);
    EXPECT_TRUE(c.holdsNewValue(*provider));
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(store->values().contains(c.key));
  }
}

// Unlike the setters, the two policy calls do not compare with what is held. Two equal calls of
// each kind give four writes and four notifications.
TEST_F(SettingsProviderTest, ServerPoliciesAreStoredAndAnnouncedEvenWhenUnchanged) {
  auto provider = makeProvider();
  notifications = 0;
  const QMap<QString, QString> policy{{QStringLiteral("chat"), QStringLiteral("hidden")}};
  runTask(provider->applyServerQuickActions(policy));
  runTask(provider->applyServerQuickActions(policy));
  runTask(provider->applyServerGamesConfig({{QStringLiteral("sudoku"), QStringLiteral("hidden")}}));
  runTask(provider->applyServerGamesConfig({{QStringLiteral("sudoku"), QStringLiteral("hidden")}}));
  EXPECT_EQ(notifications, 4);
  EXPECT_EQ(store->writeLog(), QStringList({QStringLiteral("quick_actions_server_config"),
                                            QStringLiteral("quick_actions_server_config"),
                                            QStringLiteral("games_server_config"),
                                            QStringLiteral("games_server_config")}));
  EXPECT_EQ(provider->quickActionsServerConfig(), policy);
}

// The order is the reverse of the other setters: the address is written first, and only then do
// the holder and the API client take it over. While the write is held, both still use A.
TEST_F(SettingsProviderTest, SetServerWritesFirstThenHoldsItAndPointsTheClientThere) {
  auto provider = makeProvider();
  notifications = 0;
  store->holdWrites(true);
  auto pending = provider->setServer(kServerB);
  EXPECT_EQ(provider->serverUrl(), kServerA);
  EXPECT_TRUE(api.baseUrl().startsWith(kServerA));
  store->releaseWrites();
  runTask(std::move(pending));
  EXPECT_EQ(provider->serverUrl(), kServerB);
  EXPECT_TRUE(api.baseUrl().startsWith(kServerB));
  EXPECT_EQ(stored(QStringLiteral("server_url")), QVariant(kServerB));
  EXPECT_EQ(notifications, 1);
}

// Because the write comes first, a failure leaves the holder, the client and the listeners
// untouched. This is checked for setting a server and for forgetting one.
TEST_F(SettingsProviderTest, AFailedServerWriteChangesNothing) {
  auto provider = makeProvider();
  notifications = 0;
  store->setFailWrites(true);
  EXPECT_THROW(runTask(provider->setServer(kServerB)), PreferenceWriteError);
  EXPECT_EQ(provider->serverUrl(), kServerA);
  EXPECT_TRUE(api.baseUrl().startsWith(kServerA));

  // Gives changeServer() a token it could remove. The token must survive, which shows that the
  // tokens are not cleared until the server has been forgotten in the store.
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("t"));
  EXPECT_THROW(runTask(provider->changeServer(&auth)), PreferenceWriteError);
  EXPECT_EQ(provider->serverUrl(), kServerA);
  EXPECT_TRUE(secure.values().contains(QStringLiteral("access_token")));
  EXPECT_EQ(notifications, 0);
}

// An address the server client cannot use is refused before the write: stored, it would come back
// at every start.
TEST_F(SettingsProviderTest, AnUnusableServerAddressIsRefusedAndChangesNothing) {
  // A good address is stored beforehand, so the test can tell a refusal from a write that replaced
  // or removed it.
  store->values().insert(QStringLiteral("server_url"), kServerA);
  auto provider = makeProvider();
  // Empty, blank, plain text without a scheme, a host without a scheme, and a scheme without a
  // host.
  for (const char* typed : {"", "   ", "not a server", "://nohost", "http://"}) {
    SCOPED_TRACE(typed);
    notifications = 0;
    try {
      runTask(provider->setServer(QString::fromUtf8(typed)));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refused) {
      // The message is searched for within what(), so further text around it is allowed.
      EXPECT_NE(
          QString::fromUtf8(refused.what()).indexOf(QStringLiteral("Neplatná adresa serveru")), -1)
          << refused.what();
    }
    EXPECT_EQ(provider->serverUrl(), kServerA);
    EXPECT_TRUE(api.baseUrl().startsWith(kServerA));
    EXPECT_EQ(stored(QStringLiteral("server_url")), QVariant(kServerA));
    EXPECT_EQ(notifications, 0);
  }
}

// The steps run in a fixed order: the stored address goes first, then the tokens, then listeners
// are told. A listener that reacts by showing a signed-out state must already find the secure
// store empty.
TEST_F(SettingsProviderTest, ChangeServerForgetsTheServerAndTheTokensBeforeNotifying) {
  store->values().insert(QStringLiteral("server_url"), kServerA);
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("access"));
  secure.values().insert(QStringLiteral("refresh_token"), QStringLiteral("refresh"));
  auto provider = makeProvider();
  notifications = 0;
  bool tokensGoneAtNotification = false;
  // Looks at the secure store at the moment of the signal. A check after the task has ended could
  // not tell whether the tokens went before or after the notification.
  QObject::connect(provider.get(), &ChangeNotifier::changed, [this, &tokensGoneAtNotification] {
    tokensGoneAtNotification = secure.values().isEmpty();
  });

  store->holdWrites(true);
  auto pending = provider->changeServer(&auth);
  // The removal is still held, so the holder keeps its server until the store has let go of it.
  EXPECT_EQ(provider->serverUrl(), kServerA);
  store->releaseWrites();
  runTask(std::move(pending));
  EXPECT_EQ(provider->serverUrl(), std::nullopt);
  EXPECT_FALSE(store->values().contains(QStringLiteral("server_url")));
  EXPECT_TRUE(secure.values().isEmpty());
  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(tokensGoneAtNotification);
}

TEST_F(SettingsProviderTest, TheInitialLoadHoldsTheStoredValues) {
  // The values differ from what a holder has before its load, so a key the load skipped would
  // show. The two policies are stored as JSON text, and a year of 0 is read back as no year.
  auto& v = store->values();
  v.insert(QStringLiteral("selected_year"), qint64(0));
  v.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
  v.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
  v.insert(QStringLiteral("quick_actions_visible"), QStringList{QStringLiteral("karma")});
  v.insert(QStringLiteral("quick_actions_user_overrides"), QStringList{QStringLiteral("feed")});
  v.insert(QStringLiteral("quick_actions_server_config"), QStringLiteral(R"({"chat":"forced"})"));
  v.insert(QStringLiteral("games_server_config"), QStringLiteral(R"({"sudoku":"hidden"})"));
  v.insert(QStringLiteral("qr_scan_lock"), false);
  v.insert(QStringLiteral("use_hw_scanner"), true);
  v.insert(QStringLiteral("fcm_content_sync_enabled"), false);
  v.insert(QStringLiteral("social_feed_origin_filter"), QStringLiteral("system"));
  // Differs from the address given to the constructor, to show which of the two is used.
  v.insert(QStringLiteral("server_url"), kServerB);

  auto provider = makeProvider();
  EXPECT_FALSE(provider->isLoading());
  EXPECT_EQ(provider->selectedYear(), std::nullopt);
  EXPECT_EQ(provider->themeMode(), ThemeMode::dark);
  EXPECT_EQ(provider->locale()->language(), QLocale::English);
  EXPECT_EQ(provider->visibleQuickActions(), QStringList{QStringLiteral("karma")});
  EXPECT_EQ(provider->quickActionsUserOverrides(), QStringList{QStringLiteral("feed")});
  EXPECT_TRUE(provider->isQuickActionForced(QStringLiteral("chat")));
  EXPECT_FALSE(provider->isGameVisible(QStringLiteral("sudoku")));
  EXPECT_FALSE(provider->qrScanLock());
  EXPECT_TRUE(provider->useHwScanner());
  EXPECT_FALSE(provider->fcmContentSyncEnabled());
  EXPECT_EQ(provider->socialFeedOriginFilter(), EventOriginFilter::system);
  // The server URL is the one given, not reloaded.
  EXPECT_EQ(provider->serverUrl(), kServerA);
  EXPECT_EQ(provider->availableYears().first(), 2026);
  // Loading only reads: no default or converted value is written back.
  EXPECT_EQ(store->writeLog(), QStringList());
}

// What a setter holds and stores while the load still reads is newer than what the load reads:
// the load leaves it, also when it equals the value held before the load (the stored one differs).
TEST_F(SettingsProviderTest, ValuesSetWhileTheLoadReadsWinAndStayStored) {
  auto& v = store->values();
  v.insert(QStringLiteral("selected_year"), qint64(2024));
  v.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));
  v.insert(QStringLiteral("locale_code"), QStringLiteral("en"));
  v.insert(QStringLiteral("quick_actions_server_config"), QStringLiteral(R"({"chat":"forced"})"));
  // Stops the load at its reads, so the setters below run while isLoading() is still true.
  store->holdReads(true);
  auto provider = makeProvider();
  ASSERT_TRUE(provider->isLoading());

  // The year a fresh holder starts with (this year), stored as 2024.
  runTask(provider->setSelectedYear(2026));
  // The year above equals the one already held, yet it has to be written, because the store says
  // 2024. Skipping equal values is right only once the load has finished.
  runTask(provider->setThemeMode(ThemeMode::light));
  runTask(provider->applyServerQuickActions({{QStringLiteral("chat"), QStringLiteral("hidden")}}));
  store->holdReads(false);
  // Reads are released on every round of the wait, so it does not matter how many of them were
  // already waiting at the first release.
  ASSERT_TRUE(waitUntil([&] {
    store->releaseReads();
    return !provider->isLoading();
  }));

  EXPECT_EQ(provider->selectedYear(), 2026);
  EXPECT_EQ(provider->themeMode(), ThemeMode::light);
  // The stored policy said forced, so hidden can only come from the call made during the load.
  EXPECT_TRUE(provider->isQuickActionHidden(QStringLiteral("chat")));
  // What nobody set comes from the store.
  EXPECT_EQ(provider->locale()->language(), QLocale::English);
  // The store has the newer values as well, so the next start will read what the user chose.
  EXPECT_EQ(stored(QStringLiteral("selected_year")).toLongLong(), 2026);
  EXPECT_EQ(stored(QStringLiteral("theme_mode")), QStringLiteral("light"));

  // Once loaded, setting the held value again writes nothing.
  store->clearWriteLog();
  runTask(provider->setThemeMode(ThemeMode::light));
  EXPECT_EQ(store->writeLog(), QStringList());
}

// A read that throws ends the load where it stands. Settings read earlier are kept, later ones
// keep their initial values, and isLoading() stays true. The error goes to the uncaught error
// handler once, as a fatal crash.
TEST_F(SettingsProviderTest, AFailingReadEndsTheLoadThereAndReportsACrash) {
  std::vector<UncaughtError> reports;
  // Must be set before the holder is built, because the load that fails starts in its constructor.
  setUncaughtErrorHandler([&reports](const UncaughtError& e) { reports.push_back(e); });
  store->values().insert(QStringLiteral("theme_mode"), QStringLiteral("light"));
  // The opposite of the initial value, so the check below shows that this key was not read.
  store->values().insert(QStringLiteral("qr_scan_lock"), false);
  store->setFailingReads({QStringLiteral("games_server_config")});

  auto provider = makeProvider();
  EXPECT_EQ(provider->themeMode(), ThemeMode::light);
  EXPECT_EQ(provider->visibleQuickActions().size(),
            3);                         // the stored default, read before the failure
  EXPECT_TRUE(provider->qrScanLock());  // never read
  EXPECT_TRUE(provider->isLoading());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, ErrorKind::crash);
  EXPECT_TRUE(reports[0].fatal);
}

TEST_F(SettingsProviderTest, BeforeTheLoadEveryQuickActionIsVisibleAndTheYearIsTheCurrentOne) {
  // The failing read below would be reported as a crash. This test looks only at the holder, so
  // the report is discarded.
  setUncaughtErrorHandler([](const UncaughtError&) {});
  // An empty stored list would hide the actions if it were read. The year's read fails before the
  // load gets to it, which leaves the holder in its initial state.
  store->values().insert(QStringLiteral("quick_actions_visible"), QStringList());
  store->setFailingReads({QStringLiteral("selected_year")});
  auto provider = makeProvider();
  EXPECT_EQ(provider->selectedYear(), 2026);
  // Before the load all the known keys are visible. Once the load has read a store without this
  // key, only three default ones are.
  EXPECT_EQ(provider->visibleQuickActions(), SettingsService::allQuickActionKeys());
  EXPECT_TRUE(provider->isQuickActionVisible(QStringLiteral("reports")));
  EXPECT_EQ(provider->themeMode(), ThemeMode::system);
  EXPECT_EQ(provider->locale(), std::nullopt);
  EXPECT_TRUE(provider->qrScanLock());
  EXPECT_FALSE(provider->useHwScanner());
  EXPECT_TRUE(provider->fcmContentSyncEnabled());
  EXPECT_EQ(provider->socialFeedOriginFilter(), EventOriginFilter::all);
}

// Forced shows the action and hidden hides it, whatever the user did. Enabled shows it and
// disabled hides it until the user has chosen; from then on the visible set decides. With default
// or no entry the visible set decides from the start. For example, enabled with a user choice and
// the key missing from the set gives not visible.
TEST_F(SettingsProviderTest, QuickActionPolicyTable) {
  struct Case {
    const char* policy;  // nullptr: no entry
    bool userChose;
    bool inVisibleSet;
    bool visible;
  };
  // The columns are policy, userChose, inVisibleSet and the expected visibility. The row with a
  // capital F shows that policy names are matched by exact case: read as forced, it would be
  // visible.
  const Case cases[] = {
      {"forced", false, false, true},  {"forced", true, false, true},
      {"hidden", false, true, false},  {"hidden", true, true, false},
      {"enabled", false, false, true}, {"enabled", true, false, false},
      {"enabled", true, true, true},   {"disabled", false, true, false},
      {"disabled", true, true, true},  {"disabled", true, false, false},
      {"default", false, true, true},  {"default", true, false, false},
      {nullptr, false, true, true},    {nullptr, true, false, false},
      {"Forced", false, false, false}, {"", false, true, true},
  };
  for (const Case& c : cases) {
    store->values().clear();
    const QString key = QStringLiteral("karma");
    // Without an entry the key is left out of the store altogether, so the holder has no server
    // policy.
    if (c.policy) {
      store->values().insert(QStringLiteral("quick_actions_server_config"),
                             QStringLiteral(R"({"karma":"%1"})").arg(QLatin1String(c.policy)));
    }
    store->values().insert(QStringLiteral("quick_actions_visible"),
                           c.inVisibleSet ? QStringList{key} : QStringList());
    store->values().insert(QStringLiteral("quick_actions_user_overrides"),
                           c.userChose ? QStringList{key} : QStringList());
    auto provider = makeProvider();
    // The text used for a missing entry equals neither forced nor hidden, so both checks below
    // then expect false.
    const QString policy = c.policy ? QString::fromLatin1(c.policy) : QStringLiteral("(none)");
    EXPECT_EQ(provider->isQuickActionVisible(key), c.visible)
        << policy.toStdString() << " userChose=" << c.userChose << " inVisible=" << c.inVisibleSet;
    // These two answers depend on the policy alone, not on the user's choice or the visible set.
    EXPECT_EQ(provider->isQuickActionForced(key), policy == QStringLiteral("forced"));
    EXPECT_EQ(provider->isQuickActionHidden(key), policy == QStringLiteral("hidden"));
  }
}

// The key is visible through the policy alone, since the visible set does not contain it.
// Switching it off therefore cannot work by removing it from the set: recording it as an override
// is what makes the set count.
TEST_F(SettingsProviderTest, SwitchingAnActionOffOverridesTheServersEnabledForGood) {
  store->values().insert(QStringLiteral("quick_actions_server_config"),
                         QStringLiteral(R"({"karma":"enabled"})"));
  auto provider = makeProvider();
  notifications = 0;
  const QString karma = QStringLiteral("karma");
  ASSERT_FALSE(provider->visibleQuickActions().contains(karma));
  EXPECT_TRUE(provider->isQuickActionVisible(karma));

  store->holdWrites(true);
  // Starts two writes that run one after the other, the visible set and then the overrides. Both
  // changes are in memory at once, but the single notification waits for the second write.
  auto pending = provider->setQuickActionVisible(karma, false);
  EXPECT_FALSE(provider->isQuickActionVisible(karma));
  EXPECT_TRUE(provider->quickActionsUserOverrides().contains(karma));
  store->releaseWrites();  // the visible set
  // Lets the setter resume after its first write and reach the second, which then counts as
  // pending. Without this the second release could come too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(store->pendingWrites(), 1);
  EXPECT_EQ(notifications, 0);
  store->releaseWrites();  // the overrides
  runTask(std::move(pending));
  store->holdWrites(false);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(store->writeLog(), QStringList({QStringLiteral("quick_actions_visible"),
                                            QStringLiteral("quick_actions_user_overrides")}));

  // Switching it on again keeps the key among the overrides, once.
  runTask(provider->setQuickActionVisible(karma, true));
  EXPECT_TRUE(provider->isQuickActionVisible(karma));
  EXPECT_EQ(stored(QStringLiteral("quick_actions_user_overrides")), QVariant(QStringList{karma}));
  // The three default keys come first and karma is added at the end. The order is part of the
  // stored value, so it is compared too.
  EXPECT_EQ(stored(QStringLiteral("quick_actions_visible")),
            QVariant(QStringList({QStringLiteral("campers"), QStringLiteral("feed"),
                                  QStringLiteral("qr_games"), karma})));
  EXPECT_EQ(notifications, 2);
}

// A game has no user choice, so the server's text decides alone, again by exact case: Hidden with
// a capital leaves the game visible. A game the server does not mention is visible as well.
TEST_F(SettingsProviderTest, OnlyHiddenHidesAGame) {
  store->values().insert(QStringLiteral("games_server_config"),
                         QStringLiteral(R"({"a":"hidden","b":"","c":"Hidden","d":"visible"})"));
  auto provider = makeProvider();
  EXPECT_FALSE(provider->isGameVisible(QStringLiteral("a")));
  EXPECT_TRUE(provider->isGameVisible(QStringLiteral("b")));
  EXPECT_TRUE(provider->isGameVisible(QStringLiteral("c")));
  EXPECT_TRUE(provider->isGameVisible(QStringLiteral("d")));
  EXPECT_TRUE(provider->isGameVisible(QStringLiteral("unknown")));
}

}  // namespace
