#pragma once
// A stand-in server in this process with the leader "jana" (id 7) signed in, and that leader's
// server client and token store over the test's secure store: for screens tested with their real
// services, whose answers a test holds back (DevServer::holdAnswers,
// FakeSecureStore::holdOperations) to close the screen while they wait.

#include <gtest/gtest.h>

#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"

namespace testing_support {

class ServedClient {
 public:
  static constexpr qint64 kLeaderId = 7;

  explicit ServedClient(FakeSecureStore& store) : auth(&store) {
    EXPECT_TRUE(server.start());
    devserver::DevUser user;
    user.id = kLeaderId;
    user.username = QStringLiteral("jana");
    user.groupId = 3;
    user.groupName = QStringLiteral("Vedoucí");
    // One hash round: the strength of the hash is not what these tests are about.
    server.store().addUser(user, QStringLiteral("jana-heslo"), 1);
    const devserver::DevSession session = server.store().openSession(kLeaderId);
    store.values().insert(QStringLiteral("access_token"), session.accessToken);
    store.values().insert(QStringLiteral("refresh_token"), session.refreshToken);
    store.values().insert(QStringLiteral("user_id"), QString::number(kLeaderId));
    store.values().insert(QStringLiteral("user_name"), user.username);
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    runTask(device.init());
    api = std::make_unique<ApiService>(&auth, &device, server.url().toString());
  }
  ~ServedClient() {
    api.reset();
    ApiConfig::resetForTests();
  }

  devserver::DiaryStore& diary() { return server.store().diary(); }

  devserver::DevServer server;
  AuthService auth;
  DeviceInfoService device;
  std::unique_ptr<ApiService> api;
};

}  // namespace testing_support
