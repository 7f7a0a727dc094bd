#pragma once
// What starts once the UI runs: the push coordinator, the sign-in lifecycle (and the signed-in
// services when someone is signed in already), then the link controllers. Started once, never
// stopped.

#include <QCoro/QCoroTask>

class AuthLifecycleManager;
class DeepLinkController;
class PushNotificationCoordinator;
class ShareIntentController;

class AppRuntime {
 public:
  AppRuntime(AuthLifecycleManager* lifecycle, PushNotificationCoordinator* pushCoordinator,
             DeepLinkController* deepLinks, ShareIntentController* shareIntents)
      : _lifecycle(lifecycle),
        _pushCoordinator(pushCoordinator),
        _deepLinks(deepLinks),
        _shareIntents(shareIntents) {}

  bool isStarted() const { return _started; }

  // A second call does nothing.
  QCoro::Task<void> start();

 private:
  AuthLifecycleManager* _lifecycle;
  PushNotificationCoordinator* _pushCoordinator;
  DeepLinkController* _deepLinks;
  ShareIntentController* _shareIntents;
  bool _started = false;
};
