#pragma once
// Reads the imported health data kept on this device in the box "health_import":
//
//   "hr_<trail id>"  -> {"min": int, "avg": int, "max": int}  heart rate during an explorer trail
//   "steps_<date>"   -> int                                   steps on that day (ISO-8601 date)
//
// The desktop has no health platform, so nothing writes the box here and the readers find it
// empty; the layout is what a platform with one fills in. The box is opened by DatabaseService;
// while it is not open (the database did not start) the readers find nothing and clearing has
// nothing to do.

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

  bool operator==(const TrailHeartRate&) const = default;
};

class HealthImportService {
 public:
  HealthImportService(ApiService* api, HealthConnectService* connector,
                      ExplorerTrailService* trails)
      : _api(api), _connector(connector), _trails(trails) {}

  ApiService* api() const { return _api; }
  HealthConnectService* connector() const { return _connector; }
  ExplorerTrailService* trailService() const { return _trails; }

  // The entry "hr_<trailId>" when it is a map holding "min", "avg" and "max"; none when any is
  // missing or the entry is absent or no map. A member that is present but not an integer fails
  // with RecordTypeError.
  std::optional<TrailHeartRate> heartRateForTrail(const QString& trailId) const;
  // Steps per day, oldest day first: every "steps_<date>" entry whose date parses and whose value
  // is an integer; of two keys naming the same moment the later key wins.
  QMap<QDateTime, qint64> cachedDailySteps() const;
  // Completes when the box is empty.
  QCoro::Task<void> clearAll();

  static constexpr const char* kHeartRatePrefix = "hr_";
  static constexpr const char* kStepsPrefix = "steps_";

 private:
  ApiService* _api;
  HealthConnectService* _connector;
  ExplorerTrailService* _trails;
};
