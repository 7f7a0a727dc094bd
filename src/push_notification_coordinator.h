#pragma once
// Routes push messages to their handlers. The desktop build receives no push messages, so attaching
// only marks the coordinator as listening.

#include <QCoro/QCoroTask>

class PushNotificationService;

class PushNotificationCoordinator {
 public:
  explicit PushNotificationCoordinator(PushNotificationService* service) : _service(service) {}

  void attach() { _attached = true; }
  bool isAttached() const { return _attached; }

 private:
  PushNotificationService* _service;
  bool _attached = false;
};
