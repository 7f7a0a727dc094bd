#pragma once
// Desktop notifications shown by the application itself.

#include <QCoro/QCoroTask>

class LocalNotificationService {
 public:
  LocalNotificationService() = default;
  QCoro::Task<void> init() {
    _initialized = true;
    co_return;
  }
  bool isInitialized() const { return _initialized; }

 private:
  bool _initialized = false;
};
