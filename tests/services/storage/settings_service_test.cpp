/*
 * Checks the typed getters and setters of the settings service against an in-memory preference
 * store and a fixed clock. Most tests write through a setter, look at the raw value under its key,
 * then read it back through the getter; others put a raw value straight into the store to reach
 * states the setters don't produce. The store's write log shows which calls write and in what
 * order. Calls that return a task are driven to completion with runTask, so each step is finished
 * before the next check.
 */
#include "services/storage/settings_service.h"

#include <gtest/gtest.h>

#include "platform/preferences/fake_preference_store.h"
#include "support/run_task.h"
#include "utils/clock.h"
#include "utils/json.h"

using testing_support::runTask;

namespace {

// The store and the clock are process-wide, so each test installs its own pair and takes it out
// again. The service member is built before SetUp runs, so it has to find the store when a method
// is called and not in its constructor.
class SettingsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PreferenceStore::setInstance(store);
    // The clock is handed over as a plain pointer to a fixture member, so TearDown must uninstall
    // it before the fixture is destroyed.
    Clock::install(&clock);
  }
  void TearDown() override {
    Clock::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  // Reads past the service, so a test can pin the stored form; a round trip alone would still pass
  // if setter and getter changed together.
  QVariant stored(const char* key) { return store->values().value(QString::fromLatin1(key)); }

  std::shared_ptr<FakePreferenceStore> store = std::make_shared<FakePreferenceStore>();
  FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 0))};
  SettingsService settings;
};

TEST_F(SettingsServiceTest, AFreshInstallationReadsTheDefaults) {
  EXPECT_EQ(runTask(settings.getServerUrl()), std::nullopt);
  EXPECT_EQ(runTask(settings.getSelectedYear()), 2026);
  EXPECT_EQ(runTask(settings.getThemeMode()), ThemeMode::system);
  EXPECT_EQ(runTask(settings.getLocale()), std::nullopt);
  EXPECT_EQ(
      runTask(settings.getVisibleQuickActions()),
      QStringList({QStringLiteral("campers"), QStringLiteral("feed"), QStringLiteral("qr_games")}));
  EXPECT_EQ(runTask(settings.getQuickActionsUserOverrides()), QStringList());
  EXPECT_TRUE(runTask(settings.getQuickActionsServerConfig()).isEmpty());
  EXPECT_TRUE(runTask(settings.getGamesServerConfig()).isEmpty());
  EXPECT_TRUE(runTask(settings.getQrScanLock()));
  EXPECT_FALSE(runTask(settings.getUseHwScanner()));
  EXPECT_TRUE(runTask(settings.getFcmContentSyncEnabled()));
  EXPECT_EQ(runTask(settings.getSocialFeedOriginFilter()), std::nullopt);
  EXPECT_EQ(runTask(settings.getPoiCategories()), std::nullopt);
  EXPECT_EQ(runTask(settings.getExplorerDebugGpsAccuracy()), 60.0);
  EXPECT_EQ(runTask(settings.getExplorerHexOpacity()), 0.55);
  EXPECT_FALSE(runTask(settings.getExplorerAdminViewAll()));
  EXPECT_EQ(runTask(settings.getExplorerTrailInterval()), 10);
  EXPECT_TRUE(runTask(settings.getExplorerAutoStartTrail()));
  // Only the migration of trail recording writes anything on a fresh installation.
  EXPECT_EQ(store->writeLog(), QStringList());
  // This getter has to come after the empty-log check, since the read itself writes. The marker is
  // logged before the flag.
  EXPECT_TRUE(runTask(settings.getExplorerTrailEnabled()));
  EXPECT_EQ(store->writeLog(), QStringList({QStringLiteral("explorer_trail_reenable_migration_v1"),
                                            QStringLiteral("explorer_trail_enabled")}));
}

// Three states share one key: a year, 0 for all years, and no key for the current year. Storing
// nothing for "all years" would make it read back as 2026 here.
TEST_F(SettingsServiceTest, AllYearsIsStoredAsZeroAndAMissingYearIsTheCurrentOne) {
  runTask(settings.setSelectedYear(std::nullopt));
  EXPECT_EQ(stored("selected_year"), QVariant(qint64(0)));
  EXPECT_EQ(runTask(settings.getSelectedYear()), std::nullopt);

  runTask(settings.setSelectedYear(2023));
  EXPECT_EQ(runTask(settings.getSelectedYear()), 2023);

  store->values().remove(QStringLiteral("selected_year"));
  EXPECT_EQ(runTask(settings.getSelectedYear()), 2026);
  // Nothing is written between the two reads, so the default year is worked out from the clock on
  // each read and not remembered.
  clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
  EXPECT_EQ(runTask(settings.getSelectedYear()), 2027);
}

TEST_F(SettingsServiceTest, AvailableYearsRunFromNowBackTo2020) {
  // Both ends are included: 2026 down to 2020 gives seven years, and a clock in 2020 gives just
  // one.
  EXPECT_EQ(settings.getAvailableYears(), QList<int>({2026, 2025, 2024, 2023, 2022, 2021, 2020}));
  clock.set(QDateTime(QDate(2020, 12, 31), QTime(23, 59)));
  EXPECT_EQ(settings.getAvailableYears(), QList<int>({2020}));
  EXPECT_EQ(store->writeLog(), QStringList());
}

TEST_F(SettingsServiceTest, ThemeModesAreStoredByNameAndUnknownNamesReadAsSystem) {
  const std::pair<ThemeMode, const char*> written[] = {
      {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}, {ThemeMode::system, "system"}};
  for (const auto& [mode, name] : written) {
    runTask(settings.setThemeMode(mode));
    EXPECT_EQ(stored("theme_mode"), QVariant(QString::fromLatin1(name)));
    EXPECT_EQ(runTask(settings.getThemeMode()), mode);
  }
  // Put in directly because the setter takes only the enum. "Dark" shows that names are matched by
  // exact case.
  for (const char* other : {"", "Dark", "blue"}) {
    store->values().insert(QStringLiteral("theme_mode"), QString::fromLatin1(other));
    EXPECT_EQ(runTask(settings.getThemeMode()), ThemeMode::system) << other;
  }
}

TEST_F(SettingsServiceTest, OnlyTheLanguageOfALocaleIsKept) {
  runTask(settings.setLocale(QLocale(QStringLiteral("en_GB"))));
  EXPECT_EQ(stored("locale_code"), QVariant(QStringLiteral("en")));
  EXPECT_EQ(runTask(settings.getLocale())->language(), QLocale::English);

  // A legacy code is kept in its current form.
  runTask(settings.setLocale(QLocale(QStringLiteral("iw"))));
  EXPECT_EQ(stored("locale_code"), QVariant(QStringLiteral("he")));

  runTask(settings.setLocale(std::nullopt));
  EXPECT_FALSE(store->values().contains(QStringLiteral("locale_code")));
  // A key holding a null string reads the same as a missing key: no locale chosen.
  store->values().insert(QStringLiteral("locale_code"), QString());
  EXPECT_EQ(runTask(settings.getLocale()), std::nullopt);
}

TEST_F(SettingsServiceTest, NoServerUrlRemovesTheKey) {
  runTask(settings.setServerUrl(QStringLiteral("https://camp.example.org")));
  EXPECT_EQ(runTask(settings.getServerUrl()), QStringLiteral("https://camp.example.org"));
  runTask(settings.setServerUrl(std::nullopt));
  EXPECT_FALSE(store->values().contains(QStringLiteral("server_url")));
  EXPECT_EQ(runTask(settings.getServerUrl()), std::nullopt);
}

TEST_F(SettingsServiceTest, KeySetsKeepTheirOrderAndAnEmptyPoiSetIsNotNone) {
  // A repeated key is dropped and its first position kept: karma, chat, karma becomes karma, chat.
  runTask(settings.setVisibleQuickActions(
      {QStringLiteral("karma"), QStringLiteral("chat"), QStringLiteral("karma")}));
  EXPECT_EQ(stored("quick_actions_visible"),
            QVariant(QStringList({QStringLiteral("karma"), QStringLiteral("chat")})));
  EXPECT_EQ(runTask(settings.getVisibleQuickActions()),
            QStringList({QStringLiteral("karma"), QStringLiteral("chat")}));

  // A stored empty list must stay distinct from the unset state, which reads as nullopt on a fresh
  // installation.
  runTask(settings.setPoiCategories({}));
  EXPECT_EQ(runTask(settings.getPoiCategories()), QStringList());
}

TEST_F(SettingsServiceTest, ServerMapsAreStoredAsAJsonObjectOfTexts) {
  const QMap<QString, QString> policy{{QStringLiteral("chat"), QStringLiteral("forced")},
                                      {QStringLiteral("quiz"), QStringLiteral("hidden")}};
  runTask(settings.setQuickActionsServerConfig(policy));
  const auto text = stored("quick_actions_server_config").toString();
  // Compared as parsed JSON, so spacing and key order in the stored text don't matter.
  EXPECT_EQ(*json::parse(text.toUtf8()), Json::parse(R"({"chat":"forced","quiz":"hidden"})"));
  EXPECT_EQ(runTask(settings.getQuickActionsServerConfig()), policy);

  // An entry with an empty text must survive the round trip and not be dropped. QString compares
  // null and empty as equal, so either may come back.
  runTask(settings.setGamesServerConfig({{QStringLiteral("sudoku"), QString()}}));
  EXPECT_EQ(runTask(settings.getGamesServerConfig()),
            (QMap<QString, QString>{{QStringLiteral("sudoku"), QString()}}));
}

TEST_F(SettingsServiceTest, AMalformedServerMapFailsItsGetterAndStaysAsItIs) {
  // One text that isn't JSON, then three valid ones of the wrong shape: an array, an object with a
  // number as value, and a bare string.
  for (const char* bad : {"not json", "[\"a\"]", "{\"chat\": 1}", "\"text\""}) {
    const QString text = QString::fromLatin1(bad);
    store->values().insert(QStringLiteral("games_server_config"), text);
    // Emptied just before the read, so the check below covers only what the getter does.
    store->clearWriteLog();
    EXPECT_ANY_THROW(runTask(settings.getGamesServerConfig())) << bad;
    EXPECT_EQ(stored("games_server_config"), QVariant(text));
    EXPECT_EQ(store->writeLog(), QStringList());
  }
}

TEST_F(SettingsServiceTest, TrailRecordingIsSwitchedOnOnceThenFollowsTheUser) {
  // A stored false without the marker is overridden once: the first read returns true and sets the
  // marker.
  store->values().insert(QStringLiteral("explorer_trail_enabled"), false);
  EXPECT_TRUE(runTask(settings.getExplorerTrailEnabled()));
  EXPECT_EQ(stored("explorer_trail_reenable_migration_v1"), QVariant(true));

  runTask(settings.setExplorerTrailEnabled(false));
  store->clearWriteLog();
  // A second service over the same store stands for a restart: the marker in the store, not state
  // in the object, keeps the user's false from being overridden again.
  SettingsService afterRestart;
  EXPECT_FALSE(runTask(afterRestart.getExplorerTrailEnabled()));
  EXPECT_EQ(store->writeLog(), QStringList());

  // With the marker but no choice stored, recording is off.
  store->values().remove(QStringLiteral("explorer_trail_enabled"));
  EXPECT_FALSE(runTask(settings.getExplorerTrailEnabled()));
  // A marker stored as false counts as not migrated.
  store->values().insert(QStringLiteral("explorer_trail_reenable_migration_v1"), false);
  EXPECT_TRUE(runTask(settings.getExplorerTrailEnabled()));
}

TEST_F(SettingsServiceTest, StoreFailuresReachTheCaller) {
  store->setFailWrites(true);
  EXPECT_THROW(runTask(settings.setThemeMode(ThemeMode::dark)), PreferenceWriteError);
  // Clearing the URL removes its key, and a failed removal is reported like a failed write.
  EXPECT_THROW(runTask(settings.setServerUrl(std::nullopt)), PreferenceWriteError);
  store->setFailWrites(false);
  // The getter must throw here and not fall back to its default of true, which would hide the
  // failure.
  store->setFailingReads({QStringLiteral("qr_scan_lock")});
  EXPECT_THROW(runTask(settings.getQrScanLock()), PreferenceTypeError);
}

}  // namespace
