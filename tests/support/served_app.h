#pragma once
// The application of an AppHarness served by an in-process stand-in server: a leader "jana" with
// the password "jana-heslo" exists there, the build's fixed hosts name the server (with
// "www.orvik.test" as the second web host), and the stored server URL points at it.

#include <gtest/gtest.h>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "providers/auth/auth_provider.h"
#include "support/app_harness.h"
#include "support/run_task.h"
#include "support/wait_until.h"

namespace testing_support {

inline constexpr qint64 kServedUserId = 7;

inline const QString& servedOtherWebHost() {
  static const QString host = QStringLiteral("www.orvik.test");
  return host;
}

// Starts `server`, adds the leader and points the application at it; the caller starts the
// application when its own preferences are set.
inline void serveAppFrom(devserver::DevServer& server, AppHarness& app) {
  ASSERT_TRUE(server.start());
  devserver::DevUser user;
  user.id = kServedUserId;
  user.username = QStringLiteral("jana");
  user.groupId = 3;
  user.groupName = QStringLiteral("Vedoucí");
  user.email = QStringLiteral("jana@orvik.test");
  server.store().addUser(user, QStringLiteral("jana-heslo"), 100);
  ApiConfig::setFixedHosts({server.url().toString(),
                            QStringLiteral("ws://127.0.0.1:1"),
                            {QStringLiteral("127.0.0.1"), servedOtherWebHost()}});
  app.preferences->values()[QStringLiteral("server_url")] = server.url().toString();
}

// Serves the application from `server`, starts it and signs the leader in up to the dashboard.
inline void startSignedIn(devserver::DevServer& server, AppHarness& app) {
  ASSERT_NO_FATAL_FAILURE(serveAppFrom(server, app));
  app.start();
  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
}

}  // namespace testing_support
