/*
 * Turns sign-in changes into start and stop calls for the signed-in services. The logic sees the
 * rest of the application only through the Callbacks table, which _bind fills from the real
 * holders or fromCallbacks takes ready-made. Starting goes through that table, while stopping goes
 * through account_lifecycle, which _bind makes the holders join. The last seen signed-in flag and
 * owner are kept between notifications, and comparing them with the current values decides whether
 * an owner change is announced and whether a sign-in is fresh.
 */
#include "auth_lifecycle_manager.h"

#include <QPointer>

#include "navigation/chat_navigation_controller.h"
#include "navigation/creative_game_navigation_controller.h"
#include "navigation/game_navigation_controller.h"
#include "navigation/login_request_navigation_controller.h"
#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/update_provider.h"
#include "providers/wish_box_provider.h"
#include "registry/app_provider_registry.h"
#include "services/auth/account_lifecycle.h"
#include "services/notifications/push_notification_service.h"
#include "services/update/update_service.h"
#include "utils/spawn.h"

namespace {

// An empty action means there is nothing to do; calling an empty std::function would throw
// std::bad_function_call.
void run(const AuthLifecycleManager::Action& action) {
  if (action) action();
}

}  // namespace

AuthLifecycleManager::AuthLifecycleManager(Callbacks callbacks, QObject* parent)
    : QObject(parent), _callbacks(std::move(callbacks)) {
  // A table without isAuthenticated counts as signed out, here and at each later check.
  _wasAuthenticated = _callbacks.isAuthenticated && _callbacks.isAuthenticated();
  if (_callbacks.owner) _owner = _callbacks.owner();
}

// _bind runs before the object exists, hence static. It also joins the holders to the account
// lifecycle, so constructing a manager this way has an effect beyond the object itself.
AuthLifecycleManager::AuthLifecycleManager(AuthProvider* auth, ChatProvider* chat,
                                           GameProvider* games, NotificationProvider* notifications,
                                           PushNotificationService* push, UpdateProvider* updates,
                                           UpdateService* updateService, QObject* parent)
    : AuthLifecycleManager(_bind(auth, chat, games, notifications, push, updates, updateService),
                           parent) {}

std::unique_ptr<AuthLifecycleManager> AuthLifecycleManager::fromCallbacks(Callbacks callbacks,
                                                                          QObject* parent) {
  // Uses new because std::make_unique cannot reach the private constructor.
  return std::unique_ptr<AuthLifecycleManager>(
      new AuthLifecycleManager(std::move(callbacks), parent));
}

AuthLifecycleManager::Callbacks AuthLifecycleManager::_bind(AuthProvider* auth, ChatProvider* chat,
                                                            GameProvider* games,
                                                            NotificationProvider* notifications,
                                                            PushNotificationService* push,
                                                            UpdateProvider* updates,
                                                            UpdateService* updateService) {
  // The state holders and services belong to the service graph, which outlives this manager.
  Callbacks callbacks;
  callbacks.isAuthenticated = [auth] { return auth->isAuthenticated(); };
  callbacks.addListener = [auth](QObject* context, std::function<void()> listener) {
    // With context as the receiver, Qt drops the connection when context is destroyed, so the
    // listener cannot run on a dead manager.
    QObject::connect(auth, &AuthProvider::changed, context, std::move(listener));
  };

  callbacks.startNotificationPolling = [notifications] { notifications->startPolling(); };
  callbacks.loadNotificationPreferences = [notifications] {
    // The load is a coroutine that the action does not wait for; spawn takes it over, with a name
    // and an error kind for its failures. The push and chat actions work the same way.
    spawn(notifications->loadPreferences(), QStringLiteral("NotificationProvider.loadPreferences"),
          ErrorKind::caught);
  };
  callbacks.startPush = [push] {
    spawn(push->start(), QStringLiteral("PushNotificationService.start"), ErrorKind::caught);
  };
  callbacks.startUpdateObserving = [updates, updateService] {
    updates->startObserving(updateService);
  };
  callbacks.startGamePolling = [games] { games->startPolling(); };
  callbacks.connectChat = [chat] {
    spawn(chat->connect(), QStringLiteral("ChatProvider.connect"), ErrorKind::caught);
  };

  callbacks.owner = [auth] { return auth->dataOwners().signedIn; };

  // What is started here ends with the account, through the one lifecycle every holder joins.
  const auto syncStop = [](auto stop) {
    // Wraps a plain call as the task that a member's stop has to return. A QCoro task runs at once
    // up to its first suspension and this one has none, so stop() has run by the time the call
    // returns.
    return [stop]() -> QCoro::Task<void> {
      stop();
      co_return;
    };
  };
  // The member's functions are held outside this manager, so they use a QPointer: once the holder
  // is destroyed, stop does nothing and running answers false. The members below follow the same
  // pattern.
  QPointer<NotificationProvider> polling(notifications);
  account_lifecycle::join(
      AccountMember{.name = QStringLiteral("notifications"),
                    .stop = syncStop([polling] {
                      if (polling) polling->stopPolling();
                    }),
                    .running = [polling] { return polling && polling->isPolling(); }},
      notifications);
  QPointer<PushNotificationService> pushing(push);
  // Stopping push is asynchronous, so this member awaits it instead of using syncStop, and its
  // task completes only when the service has stopped. It gives no running check.
  account_lifecycle::join(AccountMember{.name = QStringLiteral("push"),
                                        .stop = [pushing]() -> QCoro::Task<void> {
                                          if (pushing) co_await pushing->stop();
                                        }},
                          push);
  QPointer<UpdateProvider> observing(updates);
  account_lifecycle::join(
      AccountMember{.name = QStringLiteral("updates"),
                    .stop = syncStop([observing] {
                      if (observing) observing->stopObserving();
                    }),
                    .running = [observing] { return observing && observing->isObserving(); }},
      updates);
  QPointer<GameProvider> gamePolling(games);
  account_lifecycle::join(
      AccountMember{.name = QStringLiteral("multiplayer_polling"),
                    .stop = syncStop([gamePolling] {
                      if (gamePolling) gamePolling->stopPolling();
                    }),
                    .running = [gamePolling] { return gamePolling && gamePolling->isPolling(); }},
      games);
  QPointer<ChatProvider> connected(chat);
  account_lifecycle::join(
      AccountMember{.name = QStringLiteral("chat"),
                    .stop = syncStop([connected] {
                      if (connected) connected->disconnect();
                    }),
                    .running = [connected] { return connected && connected->isConnected(); }},
      chat);

  callbacks.onFreshSignIn = [push] {
    spawn(push->onSignedIn(), QStringLiteral("PushNotificationService.onSignedIn"),
          ErrorKind::caught);
  };

  // These four capture nothing: the pending target is kept by the navigation controllers, and the
  // calls do nothing when there is none.
  callbacks.openPendingGame = [] { navigateToPendingGameAfterFrameIfAny(); };
  callbacks.openPendingCreativeGame = [] { navigateToPendingCreativeGameAfterFrameIfAny(); };
  callbacks.openPendingChat = [] { navigateToPendingChatAfterFrameIfAny(); };
  callbacks.showPendingLoginRequest = [] { showPendingLoginRequestAfterFrameIfAny(); };
  return callbacks;
}

void AuthLifecycleManager::attach() {
  // The state it listens from: a start that showed a remembered account made this manager before
  // the keyring confirmed it, which is neither a fresh sign-in nor another owner.
  _wasAuthenticated = _callbacks.isAuthenticated && _callbacks.isAuthenticated();
  if (_callbacks.owner) _owner = _callbacks.owner();
  if (_callbacks.addListener) _callbacks.addListener(this, [this] { _onAuthChanged(); });
  // Starting again after an exit that stayed signed in goes through the initial start, so it
  // neither opens pending navigations nor counts as a fresh sign-in.
  connect(&account_lifecycle::Events::instance(), &account_lifecycle::Events::resumed, this,
          [this] { startInitialServicesIfAuthenticated(); });
}

void AuthLifecycleManager::startInitialServicesIfAuthenticated() {
  if (_callbacks.isAuthenticated && _callbacks.isAuthenticated())
    _startAuthenticatedServices(false);
}

// Example: owner A signs out, then B signs in. The first notification stops the services, sees A
// change to none and announces it. The second sees none change to B, announces that, starts the
// services, opens what is pending and runs the fresh sign-in action. A further notification for B
// repeats only the start actions and the pending navigations.
void AuthLifecycleManager::_onAuthChanged() {
  const bool signedIn = _callbacks.isAuthenticated && _callbacks.isAuthenticated();
  const std::optional<DataOwner> owner =
      _callbacks.owner ? _callbacks.owner() : std::optional<DataOwner>();
  // Stopped before the memory is forgotten, and forgotten before anything starts for the next
  // owner: nothing of the previous one runs on or is shown to it.
  if (!signedIn) _stopAuthenticatedServices();
  if (owner != _owner) {
    // Stored before the announcement, so a notification raised from inside it compares with the
    // new owner and does not announce the same change again.
    _owner = owner;
    account_lifecycle::ownerChanged();
  }
  if (signedIn) {
    _startAuthenticatedServices(true);
    if (!_wasAuthenticated) run(_callbacks.onFreshSignIn);
  }
  // Written last, because the fresh sign-in test above needs the value from the previous
  // notification.
  _wasAuthenticated = signedIn;
}

// Runs for every notification while signed in, so an action added here must bear being repeated.
void AuthLifecycleManager::_startAuthenticatedServices(bool withPendingNavigations) {
  run(_callbacks.startNotificationPolling);
  run(_callbacks.loadNotificationPreferences);
  run(_callbacks.startPush);
  run(_callbacks.startUpdateObserving);
  run(_callbacks.startGamePolling);
  run(_callbacks.connectChat);
  // The initial and resumed starts end here; only a sign-in notification goes on to open what a
  // tap left behind.
  if (!withPendingNavigations) return;
  run(_callbacks.openPendingGame);
  run(_callbacks.openPendingCreativeGame);
  run(_callbacks.openPendingChat);
  run(_callbacks.showPendingLoginRequest);
}

void AuthLifecycleManager::_stopAuthenticatedServices() {
  // The stops are not waited for, so the caller continues while a member that suspends, such as
  // push, may still be finishing.
  spawn(account_lifecycle::stopAll(), QStringLiteral("account_lifecycle.stopAll"),
        ErrorKind::caught);
}
