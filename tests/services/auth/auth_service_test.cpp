// The token store over the in-memory secure store: what is written, the delete retries, and the one
// first-in-first-out queue of all secure-storage jobs.

#include "services/auth/auth_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/preferences/fake_preference_store.h"
#include "platform/preferences/qsettings_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/remembering_secure_store.h"
#include "platform/secure_store/secure_storage_queue.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

class AuthServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AuthService::setRetrySleeper([this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
      waits.push_back(wait);
      co_return;
    });
  }
  void TearDown() override { AuthService::setRetrySleeper({}); }

  FakeSecureStore store;
  AuthService auth{&store};
  std::vector<std::chrono::milliseconds> waits;
};

}  // namespace

TEST_F(AuthServiceTest, SaveTokensWithOnlyTheTokensKeepsTheIdentity) {
  runTask(auth.saveTokens(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("12"),
                          QStringLiteral("anna"), QStringLiteral("3"), QStringLiteral("Vedoucí")));
  runTask(auth.saveTokens(QStringLiteral("a2"), QStringLiteral("r2")));
  EXPECT_EQ(runTask(auth.getAccessToken()), QStringLiteral("a2"));
  EXPECT_EQ(runTask(auth.getRefreshToken()), QStringLiteral("r2"));
  EXPECT_EQ(runTask(auth.getUserId()), QStringLiteral("12"));
  EXPECT_EQ(runTask(auth.getUserName()), QStringLiteral("anna"));
  EXPECT_EQ(runTask(auth.getGroupId()), QStringLiteral("3"));
  EXPECT_EQ(runTask(auth.getGroupName()), QStringLiteral("Vedoucí"));
}

TEST_F(AuthServiceTest, IsAuthenticatedNeedsANonEmptyAccessToken) {
  store.values().insert(QStringLiteral("refresh_token"), QStringLiteral("r"));
  EXPECT_FALSE(runTask(auth.isAuthenticated()));
  store.values().insert(QStringLiteral("access_token"), QString());
  EXPECT_FALSE(runTask(auth.isAuthenticated()));
  store.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  EXPECT_TRUE(runTask(auth.isAuthenticated()));
}

TEST_F(AuthServiceTest, ClearTokensRetriesADeleteAfter40And120Ms) {
  runTask(auth.saveTokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("1"),
                          QStringLiteral("n"), QStringLiteral("2"), QStringLiteral("g")));
  store.failNext(FakeSecureStore::Op::remove, 2, QStringLiteral("refresh_token"));
  runTask(auth.clearTokens());
  EXPECT_TRUE(store.values().isEmpty());
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{40ms, 120ms}));
}

TEST_F(AuthServiceTest, ADeleteFailingFourTimesStopsTheClearButNotTheQueue) {
  runTask(auth.saveTokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("1"),
                          QStringLiteral("n"), QStringLiteral("2"), QStringLiteral("g")));
  store.failNext(FakeSecureStore::Op::remove, 4, QStringLiteral("user_id"));
  store.setLatency(5ms);
  auto clearing = auth.clearTokens();
  auto readBehind = auth.getUserName();  // queued while the clear runs
  EXPECT_THROW(runTask(std::move(clearing)), SecureStoreError);
  EXPECT_EQ(runTask(std::move(readBehind)), QStringLiteral("n"));
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{40ms, 120ms, 300ms}));
  EXPECT_FALSE(store.values().contains(QStringLiteral("access_token")));
  EXPECT_FALSE(store.values().contains(QStringLiteral("refresh_token")));
  for (const char* kept : {"user_id", "user_name", "group_id", "group_name"}) {
    EXPECT_TRUE(store.values().contains(QString::fromLatin1(kept))) << kept;
  }
}

TEST_F(AuthServiceTest, JobsRunOneAtATimeInTheOrderAsked) {
  store.setLatency(5ms);
  store.values().insert(QStringLiteral("access_token"), QStringLiteral("old"));
  AuthService other(&store);  // another instance shares the queue

  auto save = auth.saveTokens(QStringLiteral("new"), QStringLiteral("r2"), QStringLiteral("7"));
  auto read = other.getAccessToken();
  auto readId = auth.getUserId();
  EXPECT_EQ(runTask(std::move(read)), QStringLiteral("new"));  // never the half-written pair
  EXPECT_EQ(runTask(std::move(readId)), QStringLiteral("7"));
  runTask(std::move(save));
  EXPECT_EQ(store.log(), QStringList({"write:access_token", "write:refresh_token", "write:user_id",
                                      "read:access_token", "read:user_id"}));
}

TEST_F(AuthServiceTest, AFailedJobNeitherBlocksNorFailsTheNext) {
  store.setLatency(2ms);
  store.failNext(FakeSecureStore::Op::write, 1);
  store.failNext(FakeSecureStore::Op::read, 1, QStringLiteral("user_id"));
  auto save = auth.saveTokens(QStringLiteral("a"), QStringLiteral("r"));
  auto failingRead = auth.getUserId();
  auto read = auth.getRefreshToken();
  EXPECT_THROW(runTask(std::move(save)), SecureStoreError);
  EXPECT_THROW(runTask(std::move(failingRead)), SecureStoreError);
  EXPECT_EQ(runTask(std::move(read)), std::nullopt);
  // Reads and writes are not retried.
  EXPECT_EQ(store.log(), QStringList({"write:access_token", "read:user_id", "read:refresh_token"}));
}

TEST_F(AuthServiceTest, ALongQueueOfImmediateJobsRunsInOrder) {
  // Jobs that complete at once must not nest into each other's completion.
  std::vector<QCoro::Task<std::optional<QString>>> reads;
  store.values().insert(QStringLiteral("user_name"), QStringLiteral("n"));
  for (int i = 0; i < 2000; ++i) reads.push_back(auth.getUserName());
  for (auto& read : reads) EXPECT_EQ(runTask(std::move(read)), QStringLiteral("n"));
  EXPECT_EQ(store.log().size(), 2000);
}

TEST_F(AuthServiceTest, RememberedSignInValuesLiveInThePreferences) {
  auto preferences = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(preferences);
  EXPECT_EQ(runTask(auth.getLastLoginUsername()), std::nullopt);
  runTask(auth.saveLastLoginUsername(QStringLiteral("anna")));
  runTask(auth.saveLastSessionUserId(QStringLiteral("12")));
  AuthService fresh(&store);
  EXPECT_EQ(runTask(fresh.getLastLoginUsername()), QStringLiteral("anna"));
  EXPECT_EQ(runTask(fresh.getLastSessionUserId()), QStringLiteral("12"));
  runTask(fresh.clearLastLoginUsername());
  EXPECT_EQ(preferences->writeLog(),
            QStringList({"last_login_username", "last_session_user_id", "-last_login_username"}));
  EXPECT_TRUE(store.log().isEmpty());  // not secure storage, not queued

  preferences->setFailWrites(true);
  EXPECT_THROW(runTask(auth.saveLastLoginUsername(QStringLiteral("bob"))), PreferenceWriteError);
  PreferenceStore::setInstance(nullptr);
}

namespace auth_service_remembered_account {

// Through the desktop settings file, as a start reads it: what was saved comes back whole (names
// with quotes and non-ASCII letters included), and a value that names nobody reads as none.
TEST(RememberedAccountPreference, ReadsBackWhatWasSavedAndNothingFromAValueThatNamesNobody) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto settings = std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("p.ini")));
  PreferenceStore::setInstance(settings);
  AuthService auth(nullptr);
  const RememberedAccount jana{QStringLiteral("7"), QStringLiteral("https://tabor.example:443"),
                               QStringLiteral("Jana \"Žabka\" Nová"), QStringLiteral("3")};
  runTask(auth.saveRememberedAccount(jana));
  AuthService fresh(nullptr);
  EXPECT_EQ(runTask(fresh.getRememberedAccount()), jana);
  runTask(fresh.clearRememberedAccount());
  EXPECT_EQ(runTask(auth.getRememberedAccount()), std::nullopt);

  struct Stored {
    const char* what;
    QString text;
  };
  const Stored nobody[] = {
      {"not JSON", QStringLiteral("7,https://tabor.example")},
      {"a list", QStringLiteral("[\"7\"]")},
      {"no id", QStringLiteral(R"({"userId":"","origin":"o","userName":"","groupId":""})")},
      {"no server", QStringLiteral(R"({"userId":"7","userName":"","groupId":""})")},
      {"a number id", QStringLiteral(R"({"userId":7,"origin":"o","userName":"","groupId":""})")},
  };
  for (const Stored& stored : nobody) {
    SCOPED_TRACE(stored.what);
    runTask(settings->setString(QStringLiteral("remembered_account"), stored.text));
    EXPECT_EQ(runTask(auth.getRememberedAccount()), std::nullopt);
  }
  PreferenceStore::setInstance(nullptr);
}

}  // namespace auth_service_remembered_account

TEST_F(AuthServiceTest, TheReadAheadServesEachKeyOnceAndAnyWriteDropsIt) {
  SecureStore::install(&store);
  for (const auto& [key, value] : {std::pair{"access_token", "a"},
                                   {"user_id", "12"},
                                   {"user_name", "anna"},
                                   {"group_id", "3"}}) {
    store.values().insert(QString::fromLatin1(key), QString::fromLatin1(value));
  }
  store.setLatency(5ms);
  AuthService installed;
  auto reads = [&] { return store.log().filter(QStringLiteral("read:")).size(); };

  AuthService::readAheadSession();
  EXPECT_TRUE(runTask(installed.isAuthenticated()));
  EXPECT_EQ(runTask(installed.getUserId()), QStringLiteral("12"));
  EXPECT_EQ(runTask(installed.getUserName()), QStringLiteral("anna"));
  EXPECT_EQ(runTask(installed.getGroupId()), QStringLiteral("3"));
  EXPECT_EQ(store.log().first(), QStringLiteral("read:access_token"));  // alone, before the rest
  EXPECT_EQ(reads(), 4);
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("13"));
  EXPECT_EQ(runTask(installed.getUserId()), QStringLiteral("13"));  // taken once, then the store
  EXPECT_EQ(reads(), 5);

  AuthService::readAheadSession();
  runTask(installed.saveTokens(QStringLiteral("b"), QStringLiteral("r"), QStringLiteral("14")));
  EXPECT_EQ(runTask(installed.getAccessToken()), QStringLiteral("b"));
  EXPECT_EQ(runTask(installed.getUserId()), QStringLiteral("14"));

  // A failed read ahead leaves the sign-in check to read, and to fail or succeed, by itself.
  store.failNext(FakeSecureStore::Op::read, 1, QStringLiteral("access_token"));
  AuthService::readAheadSession();
  EXPECT_EQ(runTask(installed.getAccessToken()), QStringLiteral("b"));
  // Another store's reads never take what was read from this one.
  AuthService::readAheadSession();
  FakeSecureStore other;
  AuthService explicitStore{&other};
  EXPECT_EQ(runTask(explicitStore.getAccessToken()), std::nullopt);
  SecureStore::install(nullptr);
}

namespace {

// The token store as the application has it: the keyring (here the in-memory store) behind the
// copy of the per-request token.
class RememberedTokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AuthService::setRetrySleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
  }
  void TearDown() override { AuthService::setRetrySleeper({}); }

  std::optional<QString> requestToken() { return runTask(auth.getRequestAccessToken()); }

  FakeSecureStore keyring;
  RememberingSecureStore store{keyring};
  AuthService auth{&store};
};

}  // namespace

// What this process wrote is what the next request reads, without asking the keyring; what another
// process wrote is seen by every read that asks the keyring (the refresh's check), and from then on
// by the requests too.
TEST_F(RememberedTokenTest, RequestsReadTheLastWrittenTokenAndAFreshReadRenewsTheCopy) {
  runTask(auth.saveTokens(QStringLiteral("a1"), QStringLiteral("r1")));
  EXPECT_EQ(requestToken(), QStringLiteral("a1"));
  runTask(auth.saveTokens(QStringLiteral("a2"), QStringLiteral("r2")));
  keyring.clearLog();
  EXPECT_EQ(requestToken(), QStringLiteral("a2"));
  EXPECT_EQ(requestToken(), QStringLiteral("a2"));
  EXPECT_TRUE(keyring.log().filter(QStringLiteral("read:")).isEmpty());

  keyring.values().insert(QStringLiteral("access_token"), QStringLiteral("a3"));  // another process
  EXPECT_EQ(runTask(auth.getAccessToken()), QStringLiteral("a3"));
  EXPECT_EQ(requestToken(), QStringLiteral("a3"));
  // Only the per-request token is held: the refresh token is asked of the keyring every time.
  EXPECT_FALSE(store.holdsCopy(QStringLiteral("refresh_token")));
}

// A write the keyring refused leaves no copy of the value before it, and a sign-out leaves no
// copy at all, also when a removal fails: no read returns the old token from memory.
TEST_F(RememberedTokenTest, AFailedWriteAndASignOutLeaveNoCopy) {
  const QString access = QStringLiteral("access_token");
  runTask(auth.saveTokens(QStringLiteral("a1"), QStringLiteral("r1")));
  EXPECT_EQ(requestToken(), QStringLiteral("a1"));
  keyring.failNext(FakeSecureStore::Op::write, 1, access);
  EXPECT_THROW(runTask(auth.saveTokens(QStringLiteral("a2"), QStringLiteral("r2"))),
               SecureStoreError);
  EXPECT_FALSE(store.holdsCopy(access));
  EXPECT_EQ(requestToken(), QStringLiteral("a1"));  // what the keyring holds

  keyring.failNext(FakeSecureStore::Op::remove, 4, access);
  EXPECT_THROW(runTask(auth.clearTokens()), SecureStoreError);
  EXPECT_FALSE(store.holdsCopy(access));
  runTask(auth.clearTokens());
  EXPECT_FALSE(store.holdsCopy(access));
  EXPECT_EQ(requestToken(), std::nullopt);
  EXPECT_EQ(runTask(auth.getAccessToken()), std::nullopt);
  EXPECT_FALSE(store.holdsCopy(access));
}

// A request's read queued behind a sign-in's write runs after it and returns its token.
TEST_F(RememberedTokenTest, AReadQueuedBehindAWriteReturnsItsValue) {
  runTask(auth.saveTokens(QStringLiteral("a1"), QStringLiteral("r1")));
  EXPECT_EQ(requestToken(), QStringLiteral("a1"));
  keyring.setLatency(5ms);
  QCoro::Task<void> saving = auth.saveTokens(QStringLiteral("a2"), QStringLiteral("r2"));
  QCoro::Task<std::optional<QString>> reading = auth.getRequestAccessToken();
  EXPECT_EQ(runTask(std::move(reading)), QStringLiteral("a2"));
  runTask(std::move(saving));
}
