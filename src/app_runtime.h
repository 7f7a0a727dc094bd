#pragma once
// What runs once the UI is up: the authentication lifecycle and the link controllers.

#include <QCoro/QCoroTask>

class AuthLifecycleManager;
class DeepLinkController;
class ShareIntentController;

class AppRuntime {
 public:
  AppRuntime(AuthLifecycleManager* lifecycle, DeepLinkController* deepLinks, ShareIntentController* shares)
      : _lifecycle(lifecycle), _deepLinks(deepLinks), _shares(shares) {}

  bool isStarted() const { return _started; }

  // Starts once; later calls do nothing.
  QCoro::Task<void> start() {
    _started = true;
    co_return;
  }

 private:
  AuthLifecycleManager* _lifecycle;
  DeepLinkController* _deepLinks;
  ShareIntentController* _shares;
  bool _started = false;
};
