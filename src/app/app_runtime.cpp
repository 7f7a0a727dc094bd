/*
 * Runs the start-up steps in a fixed order, skipping each part that is null, and starts the share
 * intents only once the deep links' start has completed.
 */
#include "app_runtime.h"

#include "auth_lifecycle_manager.h"
#include "navigation/deep_link_controller.h"
#include "navigation/share_intent_controller.h"
#include "push_notification_coordinator.h"

QCoro::Task<void> AppRuntime::start() {
  if (_started) co_return;
  // Set before the first co_await, so a second call made while the first is suspended returns at
  // once.
  _started = true;
  if (_pushCoordinator) _pushCoordinator->attach();
  if (_lifecycle) {
    _lifecycle->attach();
    _lifecycle->startInitialServicesIfAuthenticated();
  }
  if (_deepLinks) co_await _deepLinks->start();
  if (_shareIntents) co_await _shareIntents->start();
}
