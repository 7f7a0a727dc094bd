#pragma once
// The settings as the screens see them: held in memory so they can be read synchronously, loaded
// once at start-up and changed through the setters below.
//
// Setters hold the new value, wait for the store's write and then notify, and do nothing when the
// value is the held one; a failed write keeps the new value in memory, does not notify and fails
// the setter. `setServer` and `changeServer` are the exception: they write first and change the
// held URL only after the write. The initial load notifies when it begins and when it has finished;
// a failing read ends it there (what was read stays) and goes to the guarded zone. Lives for the
// whole run on the UI thread.

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <bitset>
#include <optional>

#include "models/diary/event_origin_filter.h"
#include "services/storage/settings_service.h"
#include "utils/change_notifier.h"

class ApiService;
class AuthService;

class SettingsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Starts the initial load without waiting for it. The services outlive the holder.
  SettingsProvider(SettingsService* settings, ApiService* api, std::optional<QString> serverUrl,
                   QObject* parent = nullptr);

  bool isLoading() const { return _isLoading; }
  // None means all years.
  const std::optional<int>& selectedYear() const { return _selectedYear; }
  ThemeMode themeMode() const { return _themeMode; }
  // None means: follow the system.
  const std::optional<QLocale>& locale() const { return _locale; }
  const QStringList& visibleQuickActions() const { return _visibleQuickActions; }
  const QStringList& quickActionsUserOverrides() const { return _quickActionsUserOverrides; }
  const QMap<QString, QString>& quickActionsServerConfig() const {
    return _quickActionsServerConfig;
  }
  const QMap<QString, QString>& gamesServerConfig() const { return _gamesServerConfig; }
  bool qrScanLock() const { return _qrScanLock; }
  bool useHwScanner() const { return _useHwScanner; }
  bool fcmContentSyncEnabled() const { return _fcmContentSyncEnabled; }
  EventOriginFilter socialFeedOriginFilter() const { return _socialFeedOriginFilter; }
  const std::optional<QString>& serverUrl() const { return _serverUrl; }
  QList<int> availableYears() const { return _settings->getAvailableYears(); }

  QCoro::Task<void> setSelectedYear(std::optional<int> year);
  QCoro::Task<void> setThemeMode(ThemeMode mode);
  QCoro::Task<void> setLocale(std::optional<QLocale> locale);
  QCoro::Task<void> setQrScanLock(bool value);
  QCoro::Task<void> setUseHwScanner(bool value);
  QCoro::Task<void> setFcmContentSyncEnabled(bool value);
  QCoro::Task<void> setSocialFeedOriginFilter(EventOriginFilter filter);
  // The server's policies: held, stored and announced even when unchanged.
  QCoro::Task<void> applyServerQuickActions(QMap<QString, QString> policy);
  QCoro::Task<void> applyServerGamesConfig(QMap<QString, QString> config);
  // The user's own choice for one action; the key joins the overrides for good.
  QCoro::Task<void> setQuickActionVisible(QString key, bool visible);
  // Stores the URL, holds it, points the server client at it, notifies. An address the server
  // client cannot use (no scheme or host) throws std::invalid_argument with the reason before
  // anything is stored or changed.
  QCoro::Task<void> setServer(QString url);
  // Forgets the server (removes the stored URL) and clears the signed-in user's tokens, then
  // notifies. Only the last step of leaving a server: the screens leave through
  // changeServerConfirmed (providers/server_change.h), which first signs out and deletes the old
  // server's queues and cached data.
  QCoro::Task<void> changeServer(AuthService* auth);

  // The server's "forced" and "hidden" win; "enabled" and "disabled" are defaults that the user's
  // own choice overrides; any other policy follows the visible set.
  bool isQuickActionVisible(const QString& key) const;
  bool isQuickActionHidden(const QString& key) const;
  bool isQuickActionForced(const QString& key) const;
  // Only "hidden" hides a game.
  bool isGameVisible(const QString& key) const;

 private:
  QCoro::Task<void> _loadSettings();
  QString policyOf(const QString& key) const;

  // The values a setter changed while the load was reading the store: the load leaves them alone.
  enum class Field {
    year,
    theme,
    locale,
    visibleQuickActions,
    quickActionOverrides,
    quickActionsServer,
    gamesServer,
    qrScanLock,
    hwScanner,
    fcmContentSync,
    feedFilter,
    count
  };
  void _markSetWhileLoading(Field field) {
    if (_isLoading) _setWhileLoading.set(size_t(field));
  }
  bool _loadMayTake(Field field) const { return !_setWhileLoading.test(size_t(field)); }

  SettingsService* _settings;
  ApiService* _api;
  bool _isLoading = false;
  std::optional<int> _selectedYear;
  ThemeMode _themeMode = ThemeMode::system;
  std::optional<QLocale> _locale;
  QStringList _visibleQuickActions;
  QStringList _quickActionsUserOverrides;
  QMap<QString, QString> _quickActionsServerConfig;
  QMap<QString, QString> _gamesServerConfig;
  bool _qrScanLock = true;
  bool _useHwScanner = false;
  bool _fcmContentSyncEnabled = true;
  EventOriginFilter _socialFeedOriginFilter = EventOriginFilter::all;
  std::optional<QString> _serverUrl;
  std::bitset<size_t(Field::count)> _setWhileLoading;
};
