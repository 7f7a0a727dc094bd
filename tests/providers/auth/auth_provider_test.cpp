// AuthProvider without a server: the start-up check over the token store, the roles, and the person
// id; and a sign-in against a scripted server where no keyring can be reached.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/downloads/private_download.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/test_home.h"
#include "support/wait_until.h"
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

// A desktop without any keyring (no session bus, or no Secret Service on it): nobody can be
// signed in there, so the start goes on signed out instead of failing.
TEST_F(AuthProviderTest, WithoutAnyKeyringTheStartUpCheckIsSignedOut) {
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  secure.setUnavailable(true);
  AuthProvider provider(&auth, &api);
  EXPECT_NO_THROW(runTask(provider.checkAuthStatus()));
  EXPECT_FALSE(provider.isAuthenticated());
  EXPECT_FALSE(provider.isLoading());
  EXPECT_EQ(provider.userId(), std::nullopt);
}

namespace {

// Every file below `folder` whose bytes hold `needle`.
QStringList filesHolding(const QString& folder, const QByteArray& needle) {
  QStringList found;
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
      found << file.fileName();
    }
  }
  return found;
}

}  // namespace

// The server accepts the sign-in, but its tokens cannot be kept: the user is told why, in the
// active language, and the tokens are written nowhere. A keyring that is there but refuses (its
// unlock cancelled) is named as the cause, not the connection, and is asked only once: the saving
// ends at the first refusal.
TEST_F(AuthProviderTest, SignInWhoseTokensCannotBeStoredSaysWhyAndKeepsNothing) {
  struct Case {
    const char* name;
    bool noKeyring;
    QString error;
    QString english;
  };
  const Case cases[] = {
      {"no keyring", true,
       QStringLiteral("Zabezpečené úložiště není dostupné, přihlášení nelze uložit."),
       QStringLiteral("Secure storage is not available; the sign-in cannot be stored.")},
      {"refusing keyring", false,
       QStringLiteral("Klíčenka odmítla uložit přihlášení. Odemkněte ji a přihlaste se znovu."),
       QStringLiteral("The keyring refused to store the sign-in. Unlock it and sign in again.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScriptedServer server;
    server.on("POST", QStringLiteral("/auth/login"),
              testing_support::ScriptedReply::json(200, Json{{"access_token", "access-b7c1f0"},
                                                             {"refresh_token", "refresh-93ad2e"},
                                                             {"userId", "15"},
                                                             {"userName", "jana"},
                                                             {"groupId", "3"},
                                                             {"groupName", "Vedoucí"}}));
    FakeSecureStore store;
    AuthService tokens(&store);
    ApiService client(&tokens, nullptr, server.baseUrl());
    AuthProvider provider(&tokens, &client);
    if (c.noKeyring) {
      store.setUnavailable(true);
    } else {
      // Every write would be refused, as a keyring whose unlock the user cancels.
      store.failNext(FakeSecureStore::Op::write, 6);
    }

    EXPECT_FALSE(runTask(provider.login(QStringLiteral("jana"), QStringLiteral("heslo"))));
    EXPECT_EQ(provider.error(), c.error);
    EXPECT_FALSE(provider.isAuthenticated());
    EXPECT_FALSE(provider.isLoading());
    // The sign-in reached the server (without a token to send) ...
    const auto asked = server.requestsTo("POST", QStringLiteral("/auth/login"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].header("authorization"), std::nullopt);
    // ... and what it answered is nowhere: not in the store, not in any file of the home.
    EXPECT_TRUE(store.values().isEmpty());
    for (const QByteArray& secret : {QByteArray("access-b7c1f0"), QByteArray("refresh-93ad2e")}) {
      EXPECT_EQ(filesHolding(testing_support::testHome(), secret), QStringList()) << secret.data();
    }
    if (!c.noKeyring) {
      EXPECT_EQ(store.log().filter(QStringLiteral("write:")).size(), 1)
          << store.log().join(' ').toStdString();
    }
    // The text follows a switch of the language while it is shown.
    AppLocalizations::setLocale(QStringLiteral("en"));
    provider.retranslateError();
    EXPECT_EQ(provider.error(), c.english);
    AppLocalizations::setLocale(QStringLiteral("cs"));
    provider.retranslateError();
    EXPECT_EQ(provider.error(), c.error);
  }
  ApiConfig::resetForTests();
}

namespace {

testing_support::ScriptedReply signedInAs(const char* userId, const char* userName) {
  return testing_support::ScriptedReply::json(200, Json{{"access_token", "access-1"},
                                                        {"refresh_token", "refresh-1"},
                                                        {"userId", userId},
                                                        {"userName", userName},
                                                        {"groupId", "3"},
                                                        {"groupName", "Vedoucí"}});
}

// A file as a download of the private folder leaves it.
QString plantDownload(const QString& name) {
  const QString path = QDir(privateDownloadDir()).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4");
  return path;
}

}  // namespace

// What was downloaded to be opened (report cards, documents) is the signed-in owner's: a sign-out
// empties the folder, and so does a sign-in by someone else than its last owner, whose files are
// still there when the session ended without one; the owner herself signing in again keeps them.
TEST_F(AuthProviderTest, PrivateDownloadsGoAtASignOutAndAtAUserSwitch) {
  // The last owner is kept in the preferences: a store of this test's own.
  auto preferences = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(preferences);
  testing_support::ScriptedServer server;
  server.on("POST", QStringLiteral("/auth/login"), signedInAs("15", "jana"));
  server.on("POST", QStringLiteral("/auth/logout"), testing_support::ScriptedReply::json(200, {}));
  FakeSecureStore store;
  AuthService tokens(&store);
  ApiService client(&tokens, nullptr, server.baseUrl());
  AuthProvider provider(&tokens, &client);

  ASSERT_TRUE(runTask(provider.login(QStringLiteral("jana"), QStringLiteral("heslo"))));
  const QString report = plantDownload(QStringLiteral("vysvedceni.pdf"));
  runTask(provider.logout());
  EXPECT_FALSE(provider.isAuthenticated());
  EXPECT_FALSE(QFile::exists(report));

  struct Case {
    const char* who;
    const char* userId;
    bool switched;
  };
  const Case cases[] = {{"jana again", "15", false}, {"petr", "16", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    // Her session ended without a sign-out (the process was killed): her file is still there.
    const QString left = plantDownload(QStringLiteral("smlouva.pdf"));
    server.on("POST", QStringLiteral("/auth/login"), signedInAs(c.userId, c.who));
    ASSERT_TRUE(runTask(provider.login(QString::fromLatin1(c.who), QStringLiteral("heslo"))));
    EXPECT_EQ(provider.userSwitched(), c.switched);
    EXPECT_EQ(QFile::exists(left), !c.switched);
    // Signed out again without the provider, as the process ending does: jana stays the owner.
    store.values().remove(QStringLiteral("access_token"));
    store.values().remove(QStringLiteral("refresh_token"));
    QFile::remove(left);
  }
  PreferenceStore::setInstance(nullptr);
  ApiConfig::resetForTests();
}

// The account kept for the next start is one account's: its member of the account lifecycle
// forgets it in a clear of that account or of everyone's, and keeps it in a clear of another's.
TEST_F(AuthProviderTest, TheLifecycleForgetsTheRememberedAccountInAClearOfItsOwnerOnly) {
  auto preferences = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(preferences);
  AuthProvider provider(&auth, &api);
  std::function<void(const std::optional<DataOwner>&)> clear;
  for (const AccountMember& member : account_lifecycle::members()) {
    if (member.name == QLatin1String("remembered_account")) clear = member.clear;
  }
  ASSERT_TRUE(clear);
  const RememberedAccount jana{QStringLiteral("7"), QStringLiteral("https://tabor.example:443"),
                               QStringLiteral("jana"), QStringLiteral("3")};
  struct Case {
    const char* what;
    std::optional<DataOwner> owner;
    bool forgotten;
  };
  const Case cases[] = {
      {"another account of her server", DataOwner{jana.origin, QStringLiteral("8")}, false},
      {"her id on another server",
       DataOwner{QStringLiteral("https://jiny.example:443"), jana.userId}, false},
      {"hers", DataOwner{jana.origin, jana.userId}, true},
      {"everyone's", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runTask(auth.saveRememberedAccount(jana));
    clear(c.owner);
    if (c.forgotten) {
      EXPECT_TRUE(testing_support::waitUntil(
          [&] { return !runTask(auth.getRememberedAccount()).has_value(); }));
    } else {
      QCoreApplication::processEvents();
      EXPECT_EQ(runTask(auth.getRememberedAccount()), jana);
    }
  }
  PreferenceStore::setInstance(nullptr);
}

TEST(UserPersonIdTest, OnlyDecimalIntegers) {
  EXPECT_EQ(parseUserPersonId(QStringLiteral("15")), 15);
  EXPECT_EQ(parseUserPersonId(QString()), std::nullopt);
  EXPECT_EQ(parseUserPersonId(QStringLiteral("1.5")), std::nullopt);
  EXPECT_EQ(parseUserPersonId(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(parseUserPersonId(std::nullopt), std::nullopt);
}
