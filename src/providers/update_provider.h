#pragma once
// The version check and installer download state shown in the update banner.
//
// So far only the observation switch the sign-in lifecycle and the login screen use exists:
// observing again replaces the observed service; stopping forgets it. `check` finds nothing yet,
// so no update is ever available.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class UpdateService;

class UpdateProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit UpdateProvider(QObject* parent = nullptr) : ChangeNotifier(parent) {}

  bool isObserving() const { return _service != nullptr; }

  void startObserving(UpdateService* service) { _service = service; }
  void stopObserving() { _service = nullptr; }

  // Looks for a newer version through `service`.
  QCoro::Task<void> check(UpdateService* service) {
    Q_UNUSED(service);
    co_return;
  }

 private:
  UpdateService* _service = nullptr;
};
