#pragma once
// Starts the background work that only makes sense while someone is signed in, and stops it
// otherwise.
//
// It listens to AuthProvider and acts on every change notification, not only at the transitions:
// while signed in it runs the start actions (notification polling and preferences, push hooks,
// update observation, multiplayer polling, chat connection) and then the pending navigations a
// notification tap left behind; while signed out it stops every member of the account lifecycle
// (services/auth/account_lifecycle.h), which is how an expired session stops too. Every start
// action is therefore safe to repeat. Only the first notification after a change from signed out
// to signed in also runs the fresh sign-in action. When the signed-in owner differs from the one
// of the last notification, every member is told (it forgets the previous owner's memory). An exit
// that stopped the members and stayed signed in (cancelled, or clearing only) starts the actions
// again. Actions are started one after the other and none is waited for.
//
// What stops and what is forgotten is not listed here: each holder joins the account lifecycle
// from its own registry entry.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "models/data_owner.h"

class AuthProvider;
class ChatProvider;
class GameProvider;
class NotificationProvider;
class PushNotificationService;
class UpdateProvider;
class UpdateService;

class AuthLifecycleManager : public QObject {
  Q_OBJECT
 public:
  using Action = std::function<void()>;

  struct Callbacks {
    std::function<bool()> isAuthenticated;
    // Registers `listener` for every change notification of the state holder, for as long as
    // `context` lives.
    std::function<void(QObject* context, std::function<void()> listener)> addListener;

    Action startNotificationPolling;
    Action loadNotificationPreferences;
    Action startPush;
    Action startUpdateObserving;
    Action startGamePolling;
    Action connectChat;

    // Who owns new data now (none while signed out).
    std::function<std::optional<DataOwner>()> owner;

    Action onFreshSignIn;

    Action openPendingGame;
    Action openPendingCreativeGame;
    Action openPendingChat;
    Action showPendingLoginRequest;
  };

  AuthLifecycleManager(AuthProvider* auth, ChatProvider* chat, GameProvider* games,
                       NotificationProvider* notifications, PushNotificationService* push,
                       UpdateProvider* updates, UpdateService* updateService,
                       QObject* parent = nullptr);

  // Stores the actions and reads the signed-in flag once.
  static std::unique_ptr<AuthLifecycleManager> fromCallbacks(Callbacks callbacks,
                                                             QObject* parent = nullptr);

  // Starts listening; called once when the runtime starts.
  void attach();
  // When signed in: the start actions, without the pending navigations. The remembered flag stays.
  void startInitialServicesIfAuthenticated();

 private:
  explicit AuthLifecycleManager(Callbacks callbacks, QObject* parent);
  static Callbacks _bind(AuthProvider* auth, ChatProvider* chat, GameProvider* games,
                         NotificationProvider* notifications, PushNotificationService* push,
                         UpdateProvider* updates, UpdateService* updateService);

  void _onAuthChanged();
  void _startAuthenticatedServices(bool withPendingNavigations);
  void _stopAuthenticatedServices();

  Callbacks _callbacks;
  bool _wasAuthenticated = false;
  std::optional<DataOwner> _owner;
};
