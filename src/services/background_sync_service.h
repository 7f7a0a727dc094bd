#pragma once
// Periodic background synchronisation by the operating system. The desktop has no such scheduler (the
// application syncs while it runs), so both steps complete at once.

#include <QCoro/QCoroTask>

class BackgroundSyncService {
 public:
  static QCoro::Task<void> initialize() { co_return; }
  static QCoro::Task<void> registerPeriodicSync() { co_return; }
};
