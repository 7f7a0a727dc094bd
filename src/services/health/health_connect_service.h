#pragma once
// The connector to the platform's health data store. The desktop has none: the status is always
// `unsupported` and the service offers no operation.

enum class HealthConnectStatus { unsupported };

class HealthConnectService {
 public:
  // Prepares the platform's health data facility (its record readers) once per run; later calls do
  // nothing. There is nothing to register on the desktop, so this only marks the facility ready.
  static void preparePlatform() { _prepared = true; }
  static bool isPlatformPrepared() { return _prepared; }

  HealthConnectService() { preparePlatform(); }

  HealthConnectStatus status() const { return HealthConnectStatus::unsupported; }

 private:
  static inline bool _prepared = false;
};
