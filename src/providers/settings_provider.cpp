/*
 * Keeps the settings in memory over the store behind SettingsService, and decides from them and
 * the server's policies whether a quick action or a game is shown. The constructor starts one load
 * that reads the store value by value while setters may already be called; a bitset of the fields
 * set meanwhile stops the load from putting an older stored value over a newer one. Each coroutine
 * watches the object through a QPointer, since it may be gone after a wait. Policies are held
 * apart from the user's choices and weighed against them only when a query is made.
 */
#include "providers/settings_provider.h"

#include <QPointer>
#include <stdexcept>

#include "config/api_config.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"

// The object can be read before the load ends: until then the year is the current one and all
// quick action keys are in the visible set. The server URL has to come from the caller, as the
// load does not read it.
SettingsProvider::SettingsProvider(SettingsService* settings, ApiService* api,
                                   std::optional<QString> serverUrl, QObject* parent)
    : ChangeNotifier(parent),
      _settings(settings),
      _api(api),
      _selectedYear(Clock::instance().now().date().year()),
      _visibleQuickActions(SettingsService::allQuickActionKeys()),
      _serverUrl(std::move(serverUrl)) {
  spawn(_loadSettings(), QStringLiteral("SettingsProvider._loadSettings"));
}

QCoro::Task<void> SettingsProvider::_loadSettings() {
  QPointer<SettingsProvider> self(this);
  SettingsService* settings = _settings;
  _isLoading = true;
  notifyListeners();

  // Each value is held as soon as it arrives, so a failing read leaves the earlier ones in place;
  // a value set while the load runs is newer than the one it reads, and stays.
  auto year = co_await settings->getSelectedYear();
  if (!self) co_return;
  // If setSelectedYear(2024) runs during the wait above, the year's bit is set and a stored 2023
  // read here is dropped. The other fields below follow the same rule, each with its own bit.
  if (_loadMayTake(Field::year)) _selectedYear = year;
  auto theme = co_await settings->getThemeMode();
  if (!self) co_return;
  if (_loadMayTake(Field::theme)) _themeMode = theme;
  auto locale = co_await settings->getLocale();
  if (!self) co_return;
  if (_loadMayTake(Field::locale)) _locale = std::move(locale);
  auto visible = co_await settings->getVisibleQuickActions();
  if (!self) co_return;
  if (_loadMayTake(Field::visibleQuickActions)) _visibleQuickActions = std::move(visible);
  auto overrides = co_await settings->getQuickActionsUserOverrides();
  if (!self) co_return;
  if (_loadMayTake(Field::quickActionOverrides)) _quickActionsUserOverrides = std::move(overrides);
  auto quickActionsPolicy = co_await settings->getQuickActionsServerConfig();
  if (!self) co_return;
  if (_loadMayTake(Field::quickActionsServer))
    _quickActionsServerConfig = std::move(quickActionsPolicy);
  auto games = co_await settings->getGamesServerConfig();
  if (!self) co_return;
  if (_loadMayTake(Field::gamesServer)) _gamesServerConfig = std::move(games);
  const bool qrScanLock = co_await settings->getQrScanLock();
  if (!self) co_return;
  if (_loadMayTake(Field::qrScanLock)) _qrScanLock = qrScanLock;
  const bool useHwScanner = co_await settings->getUseHwScanner();
  if (!self) co_return;
  if (_loadMayTake(Field::hwScanner)) _useHwScanner = useHwScanner;
  const bool fcmContentSync = co_await settings->getFcmContentSyncEnabled();
  if (!self) co_return;
  if (_loadMayTake(Field::fcmContentSync)) _fcmContentSyncEnabled = fcmContentSync;
  const auto originFilter = co_await settings->getSocialFeedOriginFilter();
  if (!self) co_return;
  // The store holds the filter as a name, so this conversion must stay the counterpart of
  // EventOriginFilterX::name in setSocialFeedOriginFilter.
  if (_loadMayTake(Field::feedFilter))
    _socialFeedOriginFilter = EventOriginFilterX::fromName(originFilter);

  // From here on setters no longer mark their fields, and their check for an unchanged value
  // applies again. There is no wait before the notification, so listeners see the finished state.
  _isLoading = false;
  _setWhileLoading.reset();
  notifyListeners();
}

QCoro::Task<void> SettingsProvider::setSelectedYear(std::optional<int> year) {
  // While loading, the same value as the one held may still differ from the stored one.
  if (!_isLoading && year == _selectedYear) co_return;
  QPointer<SettingsProvider> self(this);
  _selectedYear = year;
  // Marked before the wait, because the load can resume while the write is on its way and would
  // otherwise replace the new value with the one it read. The other setters keep this order too.
  _markSetWhileLoading(Field::year);
  co_await _settings->setSelectedYear(year);
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setThemeMode(ThemeMode mode) {
  if (!_isLoading && mode == _themeMode) co_return;
  QPointer<SettingsProvider> self(this);
  _themeMode = mode;
  _markSetWhileLoading(Field::theme);
  co_await _settings->setThemeMode(mode);
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setLocale(std::optional<QLocale> locale) {
  if (!_isLoading && locale == _locale) co_return;
  QPointer<SettingsProvider> self(this);
  // Copied rather than moved: the parameter is still needed for the write below.
  _locale = locale;
  _markSetWhileLoading(Field::locale);
  co_await _settings->setLocale(std::move(locale));
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setQrScanLock(bool value) {
  if (!_isLoading && value == _qrScanLock) co_return;
  QPointer<SettingsProvider> self(this);
  _qrScanLock = value;
  _markSetWhileLoading(Field::qrScanLock);
  co_await _settings->setQrScanLock(value);
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setUseHwScanner(bool value) {
  if (!_isLoading && value == _useHwScanner) co_return;
  QPointer<SettingsProvider> self(this);
  _useHwScanner = value;
  _markSetWhileLoading(Field::hwScanner);
  co_await _settings->setUseHwScanner(value);
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setFcmContentSyncEnabled(bool value) {
  if (!_isLoading && value == _fcmContentSyncEnabled) co_return;
  QPointer<SettingsProvider> self(this);
  _fcmContentSyncEnabled = value;
  _markSetWhileLoading(Field::fcmContentSync);
  co_await _settings->setFcmContentSyncEnabled(value);
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setSocialFeedOriginFilter(EventOriginFilter filter) {
  if (!_isLoading && filter == _socialFeedOriginFilter) co_return;
  QPointer<SettingsProvider> self(this);
  _socialFeedOriginFilter = filter;
  _markSetWhileLoading(Field::feedFilter);
  co_await _settings->setSocialFeedOriginFilter(EventOriginFilterX::name(filter));
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::applyServerQuickActions(QMap<QString, QString> policy) {
  QPointer<SettingsProvider> self(this);
  // The whole map is replaced, not merged: a key missing from the new policy falls back to
  // "default" in policyOf.
  _quickActionsServerConfig = policy;
  _markSetWhileLoading(Field::quickActionsServer);
  co_await _settings->setQuickActionsServerConfig(std::move(policy));
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::applyServerGamesConfig(QMap<QString, QString> config) {
  QPointer<SettingsProvider> self(this);
  // Replaced as a whole here too, so a game that the new config leaves out becomes visible again.
  _gamesServerConfig = config;
  _markSetWhileLoading(Field::gamesServer);
  co_await _settings->setGamesServerConfig(std::move(config));
  if (self) notifyListeners();
}

// Records the choice in two lists: the visible set says what the user chose, the overrides say
// that there was a choice at all. Hiding an action under the policy "enabled" needs both, since a
// key merely absent from the visible set would still be shown. Under "forced" or "hidden" the
// choice is stored but has no effect while that policy lasts.
QCoro::Task<void> SettingsProvider::setQuickActionVisible(QString key, bool visible) {
  QPointer<SettingsProvider> self(this);
  QStringList visibleSet = _visibleQuickActions;
  if (visible) {
    if (!visibleSet.contains(key)) visibleSet.append(key);
  } else {
    visibleSet.removeAll(key);
  }
  _visibleQuickActions = visibleSet;
  QStringList overrides = _quickActionsUserOverrides;
  if (!overrides.contains(key)) overrides.append(key);
  _quickActionsUserOverrides = overrides;
  // The load reads the two lists in separate steps, so each needs its own mark, and both are set
  // before the first wait.
  _markSetWhileLoading(Field::visibleQuickActions);
  _markSetWhileLoading(Field::quickActionOverrides);

  // The second write runs without checking `self`, so that the two stored lists stay a pair even
  // if this object goes during the first; the store must therefore not be reached through the
  // member after that wait.
  SettingsService* settings = _settings;
  co_await settings->setVisibleQuickActions(std::move(visibleSet));
  co_await settings->setQuickActionsUserOverrides(std::move(overrides));
  if (self) notifyListeners();
}

QCoro::Task<void> SettingsProvider::setServer(QString url) {
  QPointer<SettingsProvider> self(this);
  // Checked before the write: a stored address the server client refuses would come back at every
  // start.
  if (!ApiConfig::normalizeBaseUrl(url)) {
    throw std::invalid_argument(ApiService::invalidServerUrlText(url).toStdString());
  }
  co_await _settings->setServerUrl(url);
  if (!self) co_return;
  _serverUrl = url;
  // The client is switched before the notification, so a listener that loads in response already
  // asks the new server.
  _api->changeServer(url);
  notifyListeners();
}

// `auth` is used after the first wait, so the caller must keep it alive until the task is done. A
// failing write ends the change with the held URL and the tokens untouched.
QCoro::Task<void> SettingsProvider::changeServer(AuthService* auth) {
  QPointer<SettingsProvider> self(this);
  co_await _settings->setServerUrl(std::nullopt);
  if (!self) co_return;
  _serverUrl.reset();
  co_await auth->clearTokens();
  if (self) notifyListeners();
}

// "default" matches none of the policies tested in isQuickActionVisible, so a key without a policy
// is decided by the visible set.
QString SettingsProvider::policyOf(const QString& key) const {
  return _quickActionsServerConfig.value(key, QStringLiteral("default"));
}

bool SettingsProvider::isQuickActionVisible(const QString& key) const {
  const QString policy = policyOf(key);
  if (policy == QStringLiteral("forced")) return true;
  if (policy == QStringLiteral("hidden")) return false;
  // Separates a default from a decision. With "disabled" and no override the answer is false even
  // if the key is in the visible set; once the user shows the action, the key is in both lists,
  // the two default checks are passed over and the last line answers true.
  const bool userChose = _quickActionsUserOverrides.contains(key);
  if (policy == QStringLiteral("enabled") && !userChose) return true;
  if (policy == QStringLiteral("disabled") && !userChose) return false;
  return _visibleQuickActions.contains(key);
}

// Looks at the server's policy alone: an action the user has hidden is not hidden in this sense.
bool SettingsProvider::isQuickActionHidden(const QString& key) const {
  return policyOf(key) == QStringLiteral("hidden");
}

bool SettingsProvider::isQuickActionForced(const QString& key) const {
  return policyOf(key) == QStringLiteral("forced");
}

// A game the config does not mention is visible.
bool SettingsProvider::isGameVisible(const QString& key) const {
  const auto it = _gamesServerConfig.constFind(key);
  return it == _gamesServerConfig.constEnd() || *it != QStringLiteral("hidden");
}
