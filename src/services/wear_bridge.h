#pragma once
// The message channel to a paired smartwatch. A desktop has no watch, so every call completes at once.

#include <QCoro/QCoroTask>

class ApiService;

class WearBridge {
 public:
  static void init(ApiService* api) { (void)api; }
  static QCoro::Task<void> registerBackgroundCallback() { co_return; }
  static QCoro::Task<void> reprocessPendingSessions() { co_return; }
};
