/*
 * Reads and writes the application's settings as single entries of the preference store, one text
 * key per setting. Most getters and setters go through the small coroutines of the unnamed
 * namespace, which pair a typed store call with a fallback, drop repeated list entries or turn a
 * string map into JSON text and back. Getters that must tell an absent value from an empty or
 * special one talk to the store directly. Reading a default does not save it, so an untouched
 * setting keeps following the default in the code. The trail switch is the exception: its first
 * read writes to the store.
 */
#include "services/storage/settings_service.h"

#include <stdexcept>

#include "platform/preferences/preference_store.h"
#include "utils/clock.h"
#include "utils/json.h"

namespace {

namespace key {
// These texts are the stored names themselves. After changing one, the value saved under the old
// name is no longer found and the getter answers its default.
const QString serverUrl = QStringLiteral("server_url");
const QString selectedYear = QStringLiteral("selected_year");
const QString themeMode = QStringLiteral("theme_mode");
const QString localeCode = QStringLiteral("locale_code");
const QString quickActionsVisible = QStringLiteral("quick_actions_visible");
const QString quickActionsUserOverrides = QStringLiteral("quick_actions_user_overrides");
const QString quickActionsServerConfig = QStringLiteral("quick_actions_server_config");
const QString gamesServerConfig = QStringLiteral("games_server_config");
const QString qrScanLock = QStringLiteral("qr_scan_lock");
const QString useHwScanner = QStringLiteral("use_hw_scanner");
const QString fcmContentSyncEnabled = QStringLiteral("fcm_content_sync_enabled");
const QString socialFeedOriginFilter = QStringLiteral("social_feed_origin_filter");
const QString poiCategories = QStringLiteral("explorer_poi_categories");
const QString gpsAccuracy = QStringLiteral("explorer_debug_max_gps_accuracy");
const QString hexOpacity = QStringLiteral("explorer_hex_opacity");
const QString adminViewAll = QStringLiteral("explorer_admin_view_all");
const QString trailInterval = QStringLiteral("explorer_trail_interval");
const QString autoStartTrail = QStringLiteral("explorer_auto_start_trail");
const QString trailEnabled = QStringLiteral("explorer_trail_enabled");
// Marks that getExplorerTrailEnabled has done its one-time switch. A different text here would run
// the switch again and replace the user's later choice with true.
const QString trailMigration = QStringLiteral("explorer_trail_reenable_migration_v1");
}  // namespace key

constexpr int kFirstYear = 2020;

int currentYear() { return Clock::instance().now().date().year(); }

// Keeps the first occurrence of each entry and the order of the rest: feed, chat, feed becomes
// feed, chat.
QStringList withoutRepeats(QStringList keys) {
  keys.removeDuplicates();
  return keys;
}

// The name is taken by value, here and in the helpers below, so that it lives in the coroutine's
// own frame and not in a caller's temporary that may be gone after a suspension. The fallback is
// used only when the store has no value; a stored false stays false.
QCoro::Task<bool> readBool(QString name, bool fallback) {
  const auto store = PreferenceStore::instance();
  co_return (co_await store->getBool(std::move(name))).value_or(fallback);
}

QCoro::Task<void> writeBool(QString name, bool value) {
  const auto store = PreferenceStore::instance();
  co_await store->setBool(std::move(name), value);
}

QCoro::Task<double> readDouble(QString name, double fallback) {
  const auto store = PreferenceStore::instance();
  co_return (co_await store->getDouble(std::move(name))).value_or(fallback);
}

QCoro::Task<void> writeDouble(QString name, double value) {
  const auto store = PreferenceStore::instance();
  co_await store->setDouble(std::move(name), value);
}

// Repeats are removed on reading as well as on writing, so a list that reached the store with
// repeats still comes out as a set. The fallback is returned exactly as given.
QCoro::Task<QStringList> readKeySet(QString name, QStringList fallback) {
  const auto store = PreferenceStore::instance();
  const auto stored = co_await store->getStringList(std::move(name));
  co_return stored ? withoutRepeats(*stored) : fallback;
}

QCoro::Task<void> writeKeySet(QString name, QStringList keys) {
  const auto store = PreferenceStore::instance();
  co_await store->setStringList(std::move(name), withoutRepeats(std::move(keys)));
}

// Answers an empty map when nothing is stored, but throws for text that does not parse, for JSON
// other than an object and for a member that is not a string, for example {"feed": 1}. One bad
// member fails the whole read, so a caller never gets a partly filled map.
QCoro::Task<QMap<QString, QString>> readServerMap(QString name) {
  const auto store = PreferenceStore::instance();
  // The name is copied here, not moved as in the other helpers, because the error messages below
  // still need it.
  const auto text = co_await store->getString(name);
  QMap<QString, QString> map;
  if (!text) co_return map;
  const auto decoded = json::parse(text->toUtf8());
  if (!decoded || !decoded->is_object()) {
    throw std::runtime_error(
        QStringLiteral("Preference \"%1\" is not a JSON object").arg(name).toStdString());
  }
  for (const auto& [member, value] : decoded->items()) {
    if (!value.is_string()) {
      throw std::runtime_error(QStringLiteral("Preference \"%1\" holds a value that is not a text")
                                   .arg(name)
                                   .toStdString());
    }
    map.insert(json::qstr(member), json::qstr(value.get<std::string>()));
  }
  co_return map;
}

// Replaces the whole stored object: members missing from the new map are gone afterwards, nothing
// is merged.
QCoro::Task<void> writeServerMap(QString name, QMap<QString, QString> map) {
  // Starts as an object so that an empty map is also stored as one; readServerMap throws on any
  // other kind of JSON.
  Json object = Json::object();
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    object[json::str(it.key())] = json::str(it.value());
  const auto store = PreferenceStore::instance();
  co_await store->setString(std::move(name), QString::fromUtf8(json::dump(object)));
}

}  // namespace

// These names are what setThemeMode stores and getThemeMode compares with, so both must change
// together. The switch has no default label, which lets the compiler warn when a new mode is not
// handled; a value outside the enumeration ends as "system".
QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
    case ThemeMode::system:
      break;
  }
  return QStringLiteral("system");
}

// The list is built on the first call and shared by later ones. The setters for quick actions do
// not check their keys against it.
const QStringList& SettingsService::allQuickActionKeys() {
  // Must follow the dashboard's list of quick action definitions, in its order.
  static const QStringList keys = {
      QStringLiteral("campers"),        QStringLiteral("events"),
      QStringLiteral("attachments"),    QStringLiteral("equipment"),
      QStringLiteral("feed"),           QStringLiteral("karma"),
      QStringLiteral("barcode_search"), QStringLiteral("qr_games"),
      QStringLiteral("explorer"),       QStringLiteral("stopwatch"),
      QStringLiteral("compass"),        QStringLiteral("drawing"),
      QStringLiteral("flashlight"),     QStringLiteral("noise_meter"),
      QStringLiteral("wish_box"),       QStringLiteral("polls"),
      QStringLiteral("quiz"),           QStringLiteral("sound_library"),
      QStringLiteral("reports"),        QStringLiteral("chat")};
  return keys;
}

QCoro::Task<std::optional<QString>> SettingsService::getServerUrl() {
  const auto store = PreferenceStore::instance();
  auto url = co_await store->getString(key::serverUrl);
  if (!url || url->isEmpty()) co_return std::nullopt;
  co_return url;
}

// The text is stored as given, without trimming or checking it as a URL. An empty text is written
// too, and getServerUrl then reads it as none.
QCoro::Task<void> SettingsService::setServerUrl(std::optional<QString> url) {
  const auto store = PreferenceStore::instance();
  if (url) {
    co_await store->setString(key::serverUrl, *url);
  } else {
    co_await store->remove(key::serverUrl);
  }
}

// Three cases: nothing stored gives the clock's current year, so an untouched selection moves on
// at new year; 0 gives none; any other number, such as 2023, is returned without comparing it with
// getAvailableYears.
QCoro::Task<std::optional<int>> SettingsService::getSelectedYear() {
  const auto store = PreferenceStore::instance();
  const auto stored = co_await store->getInt(key::selectedYear);
  if (!stored) co_return currentYear();
  if (*stored == 0) co_return std::nullopt;
  co_return static_cast<int>(*stored);
}

// None has to be written as 0 and not removed, since an absent key reads back as the current year.
QCoro::Task<void> SettingsService::setSelectedYear(std::optional<int> year) {
  const auto store = PreferenceStore::instance();
  co_await store->setInt(key::selectedYear, year.value_or(0));
}

// With the clock in 2023 this gives 2023, 2022, 2021, 2020. A clock set before 2020 gives an empty
// list.
QList<int> SettingsService::getAvailableYears() const {
  QList<int> years;
  for (int year = currentYear(); year >= kFirstYear; --year) years.append(year);
  return years;
}

QCoro::Task<ThemeMode> SettingsService::getThemeMode() {
  const auto store = PreferenceStore::instance();
  const auto stored = co_await store->getString(key::themeMode);
  // An absent value equals neither text and falls through to the system mode. The comparison is
  // exact, so "Dark" is also read as system.
  if (stored == QStringLiteral("light")) co_return ThemeMode::light;
  if (stored == QStringLiteral("dark")) co_return ThemeMode::dark;
  co_return ThemeMode::system;
}

QCoro::Task<void> SettingsService::setThemeMode(ThemeMode mode) {
  const auto store = PreferenceStore::instance();
  co_await store->setString(key::themeMode, themeModeName(mode));
}

QCoro::Task<std::optional<QLocale>> SettingsService::getLocale() {
  const auto store = PreferenceStore::instance();
  const auto code = co_await store->getString(key::localeCode);
  if (!code || code->isEmpty()) co_return std::nullopt;
  // QLocale does not fail on a code it cannot read but becomes the C locale, so a damaged entry
  // gives a locale here, not none.
  co_return QLocale(*code);
}

QCoro::Task<void> SettingsService::setLocale(std::optional<QLocale> locale) {
  const auto store = PreferenceStore::instance();
  if (!locale) {
    co_await store->remove(key::localeCode);
    co_return;
  }
  // The language alone; QLocale has already mapped legacy codes ("iw") to their current form.
  co_await store->setString(key::localeCode, QLocale::languageToCode(locale->language()));
}

// The three defaults apply only while nothing is stored. A user who hid every action has an empty
// list stored, and that comes back empty.
QCoro::Task<QStringList> SettingsService::getVisibleQuickActions() {
  // A braced list inside a co_await expression trips GCC 12; the default is built first.
  QStringList defaults{QStringLiteral("campers"), QStringLiteral("feed"),
                       QStringLiteral("qr_games")};
  co_return co_await readKeySet(key::quickActionsVisible, std::move(defaults));
}

QCoro::Task<void> SettingsService::setVisibleQuickActions(QStringList keys) {
  co_await writeKeySet(key::quickActionsVisible, std::move(keys));
}

// Never saved and saved as empty look the same to the caller: both are an empty list.
QCoro::Task<QStringList> SettingsService::getQuickActionsUserOverrides() {
  co_return co_await readKeySet(key::quickActionsUserOverrides, QStringList());
}

QCoro::Task<void> SettingsService::setQuickActionsUserOverrides(QStringList keys) {
  co_await writeKeySet(key::quickActionsUserOverrides, std::move(keys));
}

QCoro::Task<QMap<QString, QString>> SettingsService::getQuickActionsServerConfig() {
  co_return co_await readServerMap(key::quickActionsServerConfig);
}

QCoro::Task<void> SettingsService::setQuickActionsServerConfig(QMap<QString, QString> config) {
  co_await writeServerMap(key::quickActionsServerConfig, std::move(config));
}

QCoro::Task<QMap<QString, QString>> SettingsService::getGamesServerConfig() {
  co_return co_await readServerMap(key::gamesServerConfig);
}

QCoro::Task<void> SettingsService::setGamesServerConfig(QMap<QString, QString> config) {
  co_await writeServerMap(key::gamesServerConfig, std::move(config));
}

QCoro::Task<bool> SettingsService::getQrScanLock() {
  co_return co_await readBool(key::qrScanLock, true);
}

QCoro::Task<void> SettingsService::setQrScanLock(bool value) {
  co_await writeBool(key::qrScanLock, value);
}

QCoro::Task<bool> SettingsService::getUseHwScanner() {
  co_return co_await readBool(key::useHwScanner, false);
}

QCoro::Task<void> SettingsService::setUseHwScanner(bool value) {
  co_await writeBool(key::useHwScanner, value);
}

QCoro::Task<bool> SettingsService::getFcmContentSyncEnabled() {
  co_return co_await readBool(key::fcmContentSyncEnabled, true);
}

QCoro::Task<void> SettingsService::setFcmContentSyncEnabled(bool value) {
  co_await writeBool(key::fcmContentSyncEnabled, value);
}

// Unlike getServerUrl, this passes an empty stored text on as it is; none means only that the key
// is absent.
QCoro::Task<std::optional<QString>> SettingsService::getSocialFeedOriginFilter() {
  const auto store = PreferenceStore::instance();
  co_return co_await store->getString(key::socialFeedOriginFilter);
}

QCoro::Task<void> SettingsService::setSocialFeedOriginFilter(QString name) {
  const auto store = PreferenceStore::instance();
  co_await store->setString(key::socialFeedOriginFilter, std::move(name));
}

// Does not use readKeySet, whose fallback would hide whether anything was saved. Once
// setPoiCategories has run, even with an empty list, no method here brings back none.
QCoro::Task<std::optional<QStringList>> SettingsService::getPoiCategories() {
  const auto store = PreferenceStore::instance();
  const auto stored = co_await store->getStringList(key::poiCategories);
  if (!stored) co_return std::nullopt;
  co_return withoutRepeats(*stored);
}

QCoro::Task<void> SettingsService::setPoiCategories(QStringList categories) {
  co_await writeKeySet(key::poiCategories, std::move(categories));
}

QCoro::Task<double> SettingsService::getExplorerDebugGpsAccuracy() {
  co_return co_await readDouble(key::gpsAccuracy, 60.0);
}

// Neither this nor the hex opacity setter limits its value; what is written is what the getter
// returns, so the range is up to the callers.
QCoro::Task<void> SettingsService::setExplorerDebugGpsAccuracy(double metres) {
  co_await writeDouble(key::gpsAccuracy, metres);
}

QCoro::Task<double> SettingsService::getExplorerHexOpacity() {
  co_return co_await readDouble(key::hexOpacity, 0.55);
}

QCoro::Task<void> SettingsService::setExplorerHexOpacity(double opacity) {
  co_await writeDouble(key::hexOpacity, opacity);
}

QCoro::Task<bool> SettingsService::getExplorerAdminViewAll() {
  co_return co_await readBool(key::adminViewAll, false);
}

QCoro::Task<void> SettingsService::setExplorerAdminViewAll(bool value) {
  co_await writeBool(key::adminViewAll, value);
}

// Seconds, 10 when nothing is stored. A stored 0 or negative number is returned unchanged.
QCoro::Task<int> SettingsService::getExplorerTrailInterval() {
  const auto store = PreferenceStore::instance();
  const auto stored = co_await store->getInt(key::trailInterval);
  co_return stored ? static_cast<int>(*stored) : 10;
}

QCoro::Task<void> SettingsService::setExplorerTrailInterval(int seconds) {
  const auto store = PreferenceStore::instance();
  co_await store->setInt(key::trailInterval, seconds);
}

QCoro::Task<bool> SettingsService::getExplorerAutoStartTrail() {
  co_return co_await readBool(key::autoStartTrail, true);
}

QCoro::Task<void> SettingsService::setExplorerAutoStartTrail(bool value) {
  co_await writeBool(key::autoStartTrail, value);
}

QCoro::Task<bool> SettingsService::getExplorerTrailEnabled() {
  // Earlier versions could leave trail recording off without the user knowing; every installation
  // gets it switched on once, on the first read, whatever was stored. The marker goes first so that
  // a failed second write cannot repeat the migration over a later choice of the user.
  const auto store = PreferenceStore::instance();
  // True for a marker that is absent or false, since both differ from an optional holding true.
  if (co_await store->getBool(key::trailMigration) != std::optional(true)) {
    co_await store->setBool(key::trailMigration, true);
    co_await store->setBool(key::trailEnabled, true);
    co_return true;
  }
  // Reached once the marker is set. If the write of the switch itself failed during the migration,
  // that call failed, and later ones answer the value stored before it, or false if there was
  // none.
  co_return (co_await store->getBool(key::trailEnabled)).value_or(false);
}

// Leaves the migration marker alone, so a false written before the first getExplorerTrailEnabled
// is replaced with true by that read; choices made after it are kept.
QCoro::Task<void> SettingsService::setExplorerTrailEnabled(bool value) {
  co_await writeBool(key::trailEnabled, value);
}
