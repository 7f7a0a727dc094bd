#pragma once
// Reads the imported health data (daily steps, heart rate during explorer trails) kept on this
// device. The desktop imports nothing, so the readers find no data and clearing has nothing to do.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

class ApiService;
class ExplorerTrailService;
class HealthConnectService;

struct TrailHeartRate {
  int min = 0;
  int avg = 0;
  int max = 0;
};

class HealthImportService {
 public:
  HealthImportService(ApiService* api, HealthConnectService* connector,
                      ExplorerTrailService* trails)
      : _api(api), _connector(connector), _trails(trails) {}

  ApiService* api() const { return _api; }
  HealthConnectService* connector() const { return _connector; }
  ExplorerTrailService* trailService() const { return _trails; }

  std::optional<TrailHeartRate> heartRateForTrail(const QString& trailId) const {
    (void)trailId;
    return std::nullopt;
  }
  // Steps per day, oldest day first.
  QMap<QDateTime, qint64> cachedDailySteps() const { return {}; }
  QCoro::Task<void> clearAll() { co_return; }

 private:
  ApiService* _api;
  HealthConnectService* _connector;
  ExplorerTrailService* _trails;
};
