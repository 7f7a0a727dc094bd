// The stand-in server itself: stored passwords, its demo data and its answers to unknown requests.

#include <gtest/gtest.h>

#include <QFile>

#include "e2e/auth_test_env.h"
#include "models/auth/login_outcome.h"
#include "support/test_home.h"

using devserver::DevStore;

namespace {
// The DevStoreTest cases call the store directly, with no server running; the cases on this
// fixture send requests through the client to the in-process server that the base SetUp() has
// started. The fixture adds no members, it gives these tests a suite name of their own. Demo data
// is loaded over the three seeded users, so a seeded user may be gone after a load. The password
// tests hash with few iterations, except where the demo users sign in.
class DevServerTest : public auth_test::AuthTestEnv {};
}  // namespace

using testing_support::runTask;

TEST(DevStoreTest, PasswordsAreSaltedHashesCheckedWhole) {
  const QString hash = DevStore::hashPassword(QStringLiteral("tajné heslo"), 1000);
  EXPECT_FALSE(hash.contains(QStringLiteral("tajné")));
  EXPECT_NE(hash, DevStore::hashPassword(QStringLiteral("tajné heslo"), 1000))
      << "a salt of its own";
  EXPECT_TRUE(DevStore::verifyPassword(QStringLiteral("tajné heslo"), hash));
  // Each differs from the right password in one respect: a trailing space, a lost accent, nothing
  // at all, the letter case.
  for (const char* wrong : {"tajné heslo ", "tajne heslo", "", "TAJNÉ HESLO"}) {
    EXPECT_FALSE(DevStore::verifyPassword(QString::fromUtf8(wrong), hash)) << wrong;
  }
  // The same text is given as password and as stored hash, so a check that fell back to comparing
  // plain text would accept it and fail here.
  for (const char* malformed : {"", "tajné heslo", "pbkdf2-sha256$0$AAAA$AAAA", "md5$1$AA$AA"}) {
    EXPECT_FALSE(
        DevStore::verifyPassword(QString::fromUtf8(malformed), QString::fromUtf8(malformed)))
        << malformed;
  }
}

// The zone's name is looked up once per zone, so a process moved to another zone must not keep
// naming the first one, nor give a time of one zone with the name of another.
TEST(DevStoreTest, TimestampsNameTheZoneTheProcessIsInNow) {
  // qgetenv() gives an empty array both for an unset and for an empty variable, so whether TZ was
  // set is remembered apart.
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  const QByteArray savedZone = qgetenv("TZ");
  const QDateTime noonUtc(QDate(2025, 7, 14), QTime(12, 0), Qt::UTC);
  // Noon UTC in July is 14:00 in Prague (UTC+2) and 21:00 in Tokyo (UTC+9). Prague comes twice, so
  // that going back to a zone already seen is covered too.
  const struct {
    const char* zone;
    const char* date;
  } cases[] = {{"Europe/Prague", "2025-07-14 14:00:00.000000"},
               {"Asia/Tokyo", "2025-07-14 21:00:00.000000"},
               {"Europe/Prague", "2025-07-14 14:00:00.000000"}};
  for (const auto& c : cases) {
    qputenv("TZ", c.zone);
    const Json stamp = devserver::DiaryStore::timestampJson(noonUtc);
    EXPECT_EQ(stamp["timezone"], c.zone);
    EXPECT_EQ(stamp["date"], c.date) << c.zone;
  }
  // The checks in the loop are EXPECTs, which do not leave the test, so a mismatch still gets here
  // and later tests keep their zone.
  if (hadZone) {
    qputenv("TZ", savedZone);
  } else {
    qunsetenv("TZ");
  }
}

TEST(DevStoreTest, BadDemoDataIsRefusedAndChangesNothing) {
  DevStore store;
  QString error;
  // In turn: no JSON, an array for the root, an object for the list of users, a user with only an
  // id, and an id given as text.
  for (const char* bad : {"", "[]", R"({"users": {}})", R"({"users": [{"id": 1}]})",
                          R"({"users": [{"id": "1", "username": "a", "passwordHash": "x"}]})"}) {
    // Emptied each time, so the message checked below comes from this load and not from the one
    // before.
    error.clear();
    EXPECT_FALSE(store.loadDemoData(QByteArray(bad), &error)) << bad;
    EXPECT_FALSE(error.isEmpty());
  }
  // One store took all the loads, so a user left behind by any of them would show here.
  EXPECT_TRUE(store.users().isEmpty());
}

TEST_F(DevServerTest, DemoUsersSignInWithTheirDocumentedPasswords) {
  // The demo hashes are full strength and the stand-in checks them on this thread: a loaded
  // machine needs far longer than the usual wait.
  constexpr auto kSlowHash = std::chrono::seconds(90);
  QString error;
  ASSERT_TRUE(server.loadDemoData({}, &error)) << error.toStdString();
  // The demo "admin" replaced the seeded one: a user name names one user.
  ASSERT_NE(server.store().userByName(QStringLiteral("admin")), nullptr);
  EXPECT_EQ(server.store().userByName(QStringLiteral("admin"))->id, 1);
  // Nor is the seeded admin left under its old id, 9.
  EXPECT_EQ(server.store().user(auth_test::kAdmin.id), nullptr);
  const LoginOutcome leader =
      runTask(api->login(QStringLiteral("vedouci"), QStringLiteral("vedouci-demo")), kSlowHash);
  EXPECT_EQ(leader, LoginOutcome(LoginSuccess{}));
  EXPECT_EQ(stored("group_id"), QStringLiteral("3"));
  const LoginOutcome admin =
      runTask(api->login(QStringLiteral("admin"), QStringLiteral("admin-demo")), kSlowHash);
  // An ASSERT, as the next line dereferences the result.
  ASSERT_TRUE(admin.mfaRequired());
  EXPECT_EQ(admin.mfaRequired()->methods, QStringList{QStringLiteral("email")});
  EXPECT_TRUE(
      runTask(api->login(QStringLiteral("tabornik"), QStringLiteral("tabornik-demo")), kSlowHash)
          .success());
}

TEST_F(DevServerTest, DemoDataFromAFile) {
  const QString path = testing_support::testHome() + QStringLiteral("/demo.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QString hash = DevStore::hashPassword(QStringLiteral("heslo"), 100);
  file.write(QStringLiteral(R"({"users": [{"id": 40, "username": "eva", "groupId": 2,
                                           "passwordHash": "%1"}]})")
                 .arg(hash)
                 .toUtf8());
  // Closing writes out the buffered bytes before the server opens the same path.
  file.close();
  ASSERT_TRUE(server.loadDemoData(path));
  ASSERT_NE(server.store().userByName(QStringLiteral("eva")), nullptr);
  EXPECT_FALSE(server.loadDemoData(path + QStringLiteral(".missing")));
}

TEST_F(DevServerTest, UnknownRequestsAreAnsweredAsErrors) {
  // Gives the HTTP status of a request: 200 for any success, 0 for a failure that carries no
  // status, so a broken connection cannot pass for an expected refusal.
  const auto status = [this](QByteArray method, QString path) {
    http::RequestOptions options;
    options.method = std::move(method);
    options.path = std::move(path);
    try {
      runTask(api->client().send(options));
      return 200;
    } catch (const http::RequestFailure& failure) {
      return failure.statusCode().value_or(0);
    }
  };
  // An unknown path is 404, while a known path with the wrong method is 405. Nobody signs in
  // during this test, which is why the last request has no token.
  EXPECT_EQ(status("GET", QStringLiteral("/api/v2/nothing")), 404);
  EXPECT_EQ(status("GET", QStringLiteral("/auth/login")), 405);
  EXPECT_EQ(status("POST", QStringLiteral("/auth/login")), 400) << "no body";
  EXPECT_EQ(status("GET", QStringLiteral("/data/me")), 401) << "no token";
}
