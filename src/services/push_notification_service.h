#pragma once
// Push messages. The desktop build has no push transport, so its lifecycle hooks have no effect;
// they exist so that the sign-in lifecycle is the same on every platform.

#include <QCoro/QCoroTask>

class PushNotificationService {
 public:
  PushNotificationService() = default;

  QCoro::Task<void> start() { co_return; }
  QCoro::Task<void> stop() { co_return; }
  QCoro::Task<void> onSignedIn() { co_return; }
};
