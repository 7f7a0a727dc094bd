// AuthLifecycleManager acts on every change notification: start actions while signed in, the
// account lifecycle's stops while signed out, the fresh sign-in action only at the change from
// signed out to signed in, the members told at every change of the signed-in owner, and the start
// actions again when an exit stayed signed in.

#include <gtest/gtest.h>

#include <QStringList>

#include "app/auth_lifecycle_manager.h"
#include "services/auth/account_lifecycle.h"
#include "utils/change_notifier.h"

namespace {

const QStringList kStarts = {"notifications.start", "notifications.preferences",
                             "push.start",          "updates.start",
                             "games.start",         "chat.connect"};
const QStringList kPending = {"pending.game", "pending.creativeGame", "pending.chat",
                              "pending.loginRequest"};
const QStringList kStops = {"member.stop"};
const QStringList kOwnerChanged = {"member.ownerChanged"};

// A state holder with a signed-in flag and a manager whose actions write their names into a log.
struct Recorder {
  ChangeNotifier holder;
  bool signedIn = false;
  QString userId = QStringLiteral("7");
  QStringList log;

  Recorder() {
    account_lifecycle::join(
        AccountMember{.name = QStringLiteral("recorder"),
                      .stop = [this]() -> QCoro::Task<void> {
                        log << QStringLiteral("member.stop");
                        co_return;
                      },
                      .ownerChanged = [this] { log << QStringLiteral("member.ownerChanged"); }},
        &holder);
  }

  std::unique_ptr<AuthLifecycleManager> makeManager() {
    AuthLifecycleManager::Callbacks c;
    c.isAuthenticated = [this] { return signedIn; };
    c.addListener = [this](QObject* context, std::function<void()> listener) {
      QObject::connect(&holder, &ChangeNotifier::changed, context, std::move(listener));
    };
    auto record = [this](const char* name) {
      return [this, name] { log << QString::fromLatin1(name); };
    };
    c.startNotificationPolling = record("notifications.start");
    c.loadNotificationPreferences = record("notifications.preferences");
    c.startPush = record("push.start");
    c.startUpdateObserving = record("updates.start");
    c.startGamePolling = record("games.start");
    c.connectChat = record("chat.connect");
    c.owner = [this] {
      return signedIn ? std::optional<DataOwner>(DataOwner{QStringLiteral("x"), userId})
                      : std::nullopt;
    };
    c.onFreshSignIn = record("push.signedIn");
    c.openPendingGame = record("pending.game");
    c.openPendingCreativeGame = record("pending.creativeGame");
    c.openPendingChat = record("pending.chat");
    c.showPendingLoginRequest = record("pending.loginRequest");
    return AuthLifecycleManager::fromCallbacks(std::move(c));
  }

  QStringList notify() {
    log.clear();
    holder.notifyListeners();
    return log;
  }
};

}  // namespace

TEST(AuthLifecycleManagerTest, ActsOnEveryNotificationAndGreetsOnlyAFreshSignIn) {
  Recorder r;
  auto manager = r.makeManager();
  manager->attach();

  // Every step of a failed sign-in notifies while signed out: the stops run each time.
  EXPECT_EQ(r.notify(), kStops);
  EXPECT_EQ(r.notify(), kStops);

  r.signedIn = true;
  EXPECT_EQ(r.notify(), kOwnerChanged + kStarts + kPending + QStringList{"push.signedIn"});
  // A later notification while still signed in (for example the enrollment flag cleared) restarts
  // the services and looks for pending navigations again, without a second greeting.
  EXPECT_EQ(r.notify(), kStarts + kPending);

  // Stopped before the previous owner's memory goes.
  r.signedIn = false;
  EXPECT_EQ(r.notify(), kStops + kOwnerChanged);
  r.userId = QStringLiteral("8");
  r.signedIn = true;
  EXPECT_EQ(r.notify(), kOwnerChanged + kStarts + kPending + QStringList{"push.signedIn"});
}

TEST(AuthLifecycleManagerTest, AnExitThatStaysSignedInStartsTheWorkAgain) {
  Recorder r;
  r.signedIn = true;
  auto manager = r.makeManager();
  manager->attach();
  account_lifecycle::resume();
  EXPECT_EQ(r.log, kStarts);
  r.log.clear();
  r.signedIn = false;
  account_lifecycle::resume();
  EXPECT_TRUE(r.log.isEmpty());
}

TEST(AuthLifecycleManagerTest, InitialStartLeavesOutPendingNavigationsAndTheGreeting) {
  Recorder r;
  r.signedIn = true;  // a stored sign-in at start-up
  auto manager = r.makeManager();
  manager->attach();

  manager->startInitialServicesIfAuthenticated();
  EXPECT_EQ(r.log, kStarts);
  // The flag was read as signed in when the manager was made: no greeting at the next notification.
  EXPECT_EQ(r.notify(), kStarts + kPending);

  r.signedIn = false;
  r.log.clear();
  manager->startInitialServicesIfAuthenticated();
  EXPECT_TRUE(r.log.isEmpty());
}

TEST(AuthLifecycleManagerTest, ASignInConfirmedBeforeAttachIsNeitherGreetedNorANewOwner) {
  // A start that showed a remembered account made the manager before the keyring confirmed it.
  Recorder r;
  auto manager = r.makeManager();
  r.signedIn = true;
  manager->attach();
  manager->startInitialServicesIfAuthenticated();
  EXPECT_EQ(r.log, kStarts);
  EXPECT_EQ(r.notify(), kStarts + kPending);
}

TEST(AuthLifecycleManagerTest, NothingHappensBeforeAttach) {
  Recorder r;
  auto manager = r.makeManager();
  EXPECT_TRUE(r.notify().isEmpty());
}
