// AuthProvider without a server: the start-up check over the token store, the roles, and the person
// id.

#include <gtest/gtest.h>

#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "support/run_task.h"
#include "utils/user_person_id.h"

using testing_support::runTask;

namespace {

class AuthProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { SecureStore::install(&secure); }
  void TearDown() override { SecureStore::install(nullptr); }

  // A provider after the start-up check over a store holding `groupId` (none: no such key).
  std::unique_ptr<AuthProvider> signedInWithGroup(std::optional<QString> groupId) {
    secure.values().clear();
    secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
    if (groupId) secure.values().insert(QStringLiteral("group_id"), *groupId);
    auto provider = std::make_unique<AuthProvider>(&auth, &api);
    runTask(provider->checkAuthStatus());
    return provider;
  }

  FakeSecureStore secure;
  AuthService auth{&secure};
  ApiService api{&auth, nullptr};
};

}  // namespace

TEST_F(AuthProviderTest, RolesFollowTheGroup) {
  struct Case {
    std::optional<QString> group;
    bool manager;
    bool admin;
  };
  const Case cases[] = {
      {QStringLiteral("2"), false, false}, {QStringLiteral("x"), false, false},
      {std::nullopt, false, false},        {QStringLiteral("3"), true, false},
      {QStringLiteral("4"), true, true},   {QStringLiteral("10"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group.value_or(QStringLiteral("<none>")).toStdString());
    const auto provider = signedInWithGroup(c.group);
    ASSERT_TRUE(provider->isAuthenticated());
    EXPECT_EQ(provider->isManager(), c.manager);
    EXPECT_EQ(provider->isAdmin(), c.admin);
  }
}

TEST_F(AuthProviderTest, StartUpCheckNotifiesAroundItsWork) {
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  secure.values().insert(QStringLiteral("user_id"), QStringLiteral("15"));
  AuthProvider provider(&auth, &api);
  QList<bool> loadingSeen;
  QObject::connect(&provider, &ChangeNotifier::changed,
                   [&] { loadingSeen << provider.isLoading(); });
  runTask(provider.checkAuthStatus());
  EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));
  EXPECT_EQ(parseUserPersonId(provider.userId()), 15);
}

TEST_F(AuthProviderTest, FailingTokenStoreAtStartUpDoesNotLeaveLoading) {
  secure.failNext(FakeSecureStore::Op::read);
  AuthProvider provider(&auth, &api);
  EXPECT_ANY_THROW(runTask(provider.checkAuthStatus()));
  EXPECT_FALSE(provider.isLoading());
  EXPECT_FALSE(provider.isAuthenticated());
}

TEST(UserPersonIdTest, OnlyDecimalIntegers) {
  EXPECT_EQ(parseUserPersonId(QStringLiteral("15")), 15);
  EXPECT_EQ(parseUserPersonId(QString()), std::nullopt);
  EXPECT_EQ(parseUserPersonId(QStringLiteral("1.5")), std::nullopt);
  EXPECT_EQ(parseUserPersonId(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(parseUserPersonId(std::nullopt), std::nullopt);
}
