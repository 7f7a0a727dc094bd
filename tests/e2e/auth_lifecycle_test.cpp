// The sign-in lifecycle with its real actions: the signed-in services follow a real sign-in and
// sign-out against the stand-in server, however often the state holder notifies.

#include <gtest/gtest.h>

#include "app/auth_lifecycle_manager.h"
#include "e2e/auth_test_env.h"
#include "providers/auth/auth_provider.h"
#include "providers/chat_provider.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/update_provider.h"
#include "services/chat/chat_socket_service.h"
#include "services/notifications/push_notification_service.h"
#include "services/update/update_service.h"

using auth_test::AuthTestEnv;
using auth_test::kLeader;
using testing_support::runTask;

// The lifecycle manager holds plain pointers to the objects above it. It is declared last and so
// destroyed first, while they still exist.
TEST_F(AuthTestEnv, SignedInServicesFollowTheSignInState) {
  AuthProvider provider(auth.get(), api.get());
  NotificationProvider notifications(api.get());
  GameProvider games(api.get(), nullptr);
  ChatSocketService socket(auth.get(), api.get());
  ChatProvider chat(api.get(), auth.get(), &socket);
  UpdateProvider updates;
  UpdateService updateService;
  PushNotificationService push;
  AuthLifecycleManager lifecycle(&provider, &chat, &games, &notifications, &push, &updates,
                                 &updateService);
  lifecycle.attach();
  // Nobody is signed in yet, so this start-up call must leave all four services off.
  lifecycle.startInitialServicesIfAuthenticated();
  // Reads the four states afresh at each call, so one comparison covers them all and a failure
  // shows by position which service is wrong.
  const auto running = [&] {
    return std::vector<bool>{notifications.isPolling(), games.isPolling(), chat.isConnected(),
                             updates.isObserving()};
  };
  const std::vector<bool> allOn(4, true), allOff(4, false);
  EXPECT_EQ(running(), allOff);

  // A failed attempt notifies while signed out: nothing starts.
  EXPECT_FALSE(runTask(provider.login(QString::fromLatin1(kLeader.username), QStringLiteral("x"))));
  EXPECT_EQ(running(), allOff);

  ASSERT_TRUE(runTask(
      provider.login(QString::fromLatin1(kLeader.username), QString::fromUtf8(kLeader.password))));
  EXPECT_EQ(running(), allOn);
  // Neither call changes who is signed in, so the running services must stay as they are, also on
  // the repeated call.
  provider.clearEnrollmentFlag();
  provider.clearEnrollmentFlag();
  EXPECT_EQ(running(), allOn);

  runTask(provider.logout());
  EXPECT_EQ(running(), allOff);
  // The same holds when signed out: dropping a second-factor step that is not pending must not
  // start anything again.
  provider.cancelMfa();
  EXPECT_EQ(running(), allOff);
}
