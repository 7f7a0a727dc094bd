#pragma once
// A signed-out client against the stand-in server, started in-process on a free port: the in-memory
// secure store, a token store over it, and the server client pointed at the server. Three users are
// seeded; seedDiary() adds the groups and campers the diary tests share, signIn() signs one in.

#include <gtest/gtest.h>

#include <memory>

#include "devserver/dev_server.h"
#include "models/auth/login_outcome.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"

namespace auth_test {

struct SeededUser {
  qint64 id;
  const char* username;
  const char* password;
};

inline const SeededUser kLeader{7, "jana", "správné heslo"};
inline const SeededUser kCamper{8, "petr", "petrovo-heslo"};
inline const SeededUser kAdmin{9, "admin", "admin-heslo"};  // signs in with an e-mailed code

class AuthTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    PreferenceStore::setInstance(preferences);
    ASSERT_TRUE(server.start());
    const auto user = [](const SeededUser& seeded, qint64 group, const char* groupName) {
      devserver::DevUser user;
      user.id = seeded.id;
      user.username = QString::fromLatin1(seeded.username);
      user.groupId = group;
      user.groupName = QString::fromUtf8(groupName);
      user.email = user.username + QStringLiteral("@orvik.test");
      return user;
    };
    devserver::DevUser leader = user(kLeader, 3, "Vedoucí");
    devserver::DevUser camper = user(kCamper, 1, "Táborník");
    devserver::DevUser admin = user(kAdmin, 4, "Administrátor");
    admin.mfaEmail = true;
    // Few hash iterations: the strength of the hash is not what these tests are about.
    server.store().addUser(leader, QString::fromUtf8(kLeader.password), 100);
    server.store().addUser(camper, QString::fromUtf8(kCamper.password), 100);
    server.store().addUser(admin, QString::fromUtf8(kAdmin.password), 100);
    testing_support::runTask(device.init());
    auth = std::make_unique<AuthService>(&secure);
    api = std::make_unique<ApiService>(auth.get(), &device, server.url().toString());
  }

  void TearDown() override {
    api.reset();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  static devserver::DevCamper devCamper(qint64 id, qint64 group, const char* name,
                                        const char* surname) {
    devserver::DevCamper c;
    c.id = id;
    c.groupId = group;
    c.name = QString::fromUtf8(name);
    c.surname = QString::fromUtf8(surname);
    return c;
  }

  // Groups 1 "Vlčata" and 2 "Vedoucí"; the leader in group 2, the camper, Eva (20) and Jan (21)
  // in group 1.
  void seedDiary() {
    devserver::DiaryStore& diary = server.store().diary();
    diary.putGroup({1, QStringLiteral("Vlčata"), QStringLiteral("VL")});
    diary.putGroup({2, QStringLiteral("Vedoucí"), QStringLiteral("VED")});
    diary.putCamper(devCamper(kLeader.id, 2, "Jana", "Horká"));
    diary.putCamper(devCamper(kCamper.id, 1, "Petr", "Malý"));
    diary.putCamper(devCamper(20, 1, "Eva", "Nová"));
    diary.putCamper(devCamper(21, 1, "Jan", "Starý"));
  }

  void signIn(const SeededUser& user) {
    // The demo users' hashes are full strength, checked on this thread: a loaded machine needs
    // far longer than the usual wait.
    const LoginOutcome outcome = testing_support::runTask(
        api->login(QString::fromLatin1(user.username), QString::fromUtf8(user.password)),
        std::chrono::seconds(90));
    ASSERT_EQ(outcome, LoginOutcome(LoginSuccess{}));
  }

  std::optional<QString> stored(const char* key) {
    auto it = secure.values().constFind(QString::fromLatin1(key));
    if (it == secure.values().cend()) return std::nullopt;
    return *it;
  }

  QString pref(const char* key) {
    return preferences->values().value(QString::fromLatin1(key)).toString();
  }

  devserver::DevServer server;
  FakeSecureStore secure;
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  DeviceInfoService device;
  std::unique_ptr<AuthService> auth;
  std::unique_ptr<ApiService> api;
};

}  // namespace auth_test
