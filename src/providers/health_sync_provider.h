#pragma once
// Imported health data (daily steps, heart rate during trails) as the screens see it, and the rule
// that one user's health data never stays for the next: whenever the sign-in state changes to, or
// stays at, signed out, the local health data is cleared.
//
// The desktop has no health platform: the status is `unsupported` and there is never anything to
// import.

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <memory>

#include "providers/auth/auth_provider.h"
#include "services/health/health_connect_service.h"
#include "services/health/health_import_service.h"
#include "services/storage/settings_service.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"

class HealthSyncProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Owns the import service and its own SettingsService; starts listening to `auth` at once.
  HealthSyncProvider(std::unique_ptr<HealthImportService> import, HealthConnectService* connector,
                     std::unique_ptr<SettingsService> settings, AuthProvider* auth,
                     QObject* parent = nullptr)
      : ChangeNotifier(parent),
        _import(std::move(import)),
        _connector(connector),
        _settings(std::move(settings)),
        _auth(auth) {
    _authListener = QObject::connect(_auth, &ChangeNotifier::changed, this, [this] {
      if (!_auth->isAuthenticated()) {
        spawn(clearLocalData(), QStringLiteral("HealthSyncProvider.clearLocalData"),
              ErrorKind::caught);
      }
    });
  }
  ~HealthSyncProvider() override { dispose(); }

  HealthImportService* importService() const { return _import.get(); }
  HealthConnectService* connector() const { return _connector; }
  SettingsService* settings() const { return _settings.get(); }
  AuthProvider* authProvider() const { return _auth; }
  HealthConnectStatus status() const { return _status; }

  QMap<QDateTime, qint64> dailySteps() const { return _import->cachedDailySteps(); }
  std::optional<TrailHeartRate> heartRateForTrail(const QString& trailId) const {
    return _import->heartRateForTrail(trailId);
  }

  QCoro::Task<void> clearLocalData() {
    QPointer<HealthSyncProvider> self(this);
    co_await _import->clearAll();
    if (!self) co_return;
    notifyListeners();
  }

  // Stops listening to the sign-in state.
  void dispose() { QObject::disconnect(_authListener); }

 private:
  std::unique_ptr<HealthImportService> _import;
  HealthConnectService* _connector;
  std::unique_ptr<SettingsService> _settings;
  AuthProvider* _auth;
  HealthConnectStatus _status = HealthConnectStatus::unsupported;
  QMetaObject::Connection _authListener;
};
