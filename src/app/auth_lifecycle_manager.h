#pragma once
// Starts the background work that only makes sense while someone is signed in, and stops it
// otherwise.
//
// It listens to AuthProvider and acts on every change notification, not only at the transitions:
// while signed in it runs the start actions (notification polling and preferences, push hooks,
// update observation, multiplayer polling, chat connection) and then the pending navigations a
// notification tap left behind; while signed out it runs the stop actions. Every start and stop
// action is therefore safe to repeat. Only the first notification after a change from signed out to
// signed in also runs the fresh sign-in action. Actions are started one after the other and none is
// waited for.

#include <QObject>
#include <functional>
#include <memory>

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

    Action stopNotificationPolling;
    Action stopPush;
    Action stopUpdateObserving;
    Action stopGamePolling;
    Action disconnectChat;
    Action clearKarma;
    // Forgets the multiplayer sessions, invitations and counts of the user and their boxes.
    Action clearGames;
    // Empties the holders that keep one user's data, so the next user never sees it.
    Action clearWishesAndReports;
    // Stops the explorer's tracking, so no position of one account is stored under another.
    Action stopExplorerTracking;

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
};
