// The real keyring through QtKeychain (Secret Service). scripts/test provides a private D-Bus
// session with an unlocked gnome-keyring; without a session bus or a Secret Service the test skips.

#include "platform/secure_store/keychain_secure_store.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "platform/secure_store/secret_service_lookup.h"
#include "services/auth/auth_service.h"
#include "support/run_task.h"

using testing_support::runTask;

// The start-up opens the keyring's session on a pool thread; the operations that follow on this
// thread must wait for it and then use it: they see their own values.
TEST(KeychainSecureStoreIntegration, WorksOverTheSessionOpenedAhead) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
  KeychainSecureStore::openSessionAhead();
  KeychainSecureStore store(QStringLiteral("orvik-test-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces));
  const QString key = QStringLiteral("access_token");
  try {
    runTask(store.write(key, QStringLiteral("t1")), std::chrono::seconds(20));
  } catch (const SecureStoreError& error) {
    GTEST_SKIP() << "no Secret Service answers: " << error.what();
  }
  EXPECT_EQ(runTask(store.read(key)), QStringLiteral("t1"));
  runTask(store.remove(key));
  EXPECT_EQ(runTask(store.read(key)), std::nullopt);
}

// The start-up's entries fetched ahead answer the first reads; a value changed or removed since is
// never answered from that fetch, and a key it did not return is read from the keyring.
TEST(KeychainSecureStoreIntegration, ValuesReadAheadNeverHideAChange) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
  const QString service =
      QStringLiteral("orvik-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  KeychainSecureStore store(service);
  try {
    runTask(store.write(QStringLiteral("access_token"), QStringLiteral("a1 ✓")),
            std::chrono::seconds(20));
  } catch (const SecureStoreError& error) {
    GTEST_SKIP() << "no Secret Service answers: " << error.what();
  }
  runTask(store.write(QStringLiteral("user_id"), QStringLiteral("7")));
  runTask(store.write(QStringLiteral("group_id"), QStringLiteral("3")));
  KeychainSecureStore::lookUpAhead({QStringLiteral("access_token"), QStringLiteral("user_id"),
                                    QStringLiteral("group_id"), QStringLiteral("refresh_token")},
                                   service);

  EXPECT_EQ(runTask(store.read(QStringLiteral("access_token"))), QStringLiteral("a1 ✓"));
  runTask(store.write(QStringLiteral("user_id"), QStringLiteral("8")));
  EXPECT_EQ(runTask(store.read(QStringLiteral("user_id"))), QStringLiteral("8"));
  runTask(store.remove(QStringLiteral("group_id")));
  EXPECT_EQ(runTask(store.read(QStringLiteral("group_id"))), std::nullopt);
  EXPECT_EQ(runTask(store.read(QStringLiteral("refresh_token"))), std::nullopt);
  // A later read asks the keyring again and still sees the stored value.
  EXPECT_EQ(runTask(store.read(QStringLiteral("access_token"))), QStringLiteral("a1 ✓"));
  for (const char* key : {"access_token", "user_id"})
    runTask(store.remove(QString::fromLatin1(key)));
}

TEST(KeychainSecureStoreIntegration, StoresReadsAndDeletesThroughTheKeyring) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
  // A service of its own, so nothing of a real user's keyring is touched.
  KeychainSecureStore store(QStringLiteral("orvik-test-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces));
  const QString key = QStringLiteral("access_token");
  try {
    runTask(store.write(key, QStringLiteral("tajné ✓")), std::chrono::seconds(20));
  } catch (const SecureStoreError& error) {
    GTEST_SKIP() << "no Secret Service answers: " << error.what();
  }
  EXPECT_EQ(runTask(store.read(key)), QStringLiteral("tajné ✓"));
  EXPECT_EQ(runTask(store.read(QStringLiteral("refresh_token"))), std::nullopt);

  // The token store over the keyring: a whole sign-in and sign-out.
  AuthService auth(&store);
  runTask(auth.saveTokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("12"),
                          QStringLiteral("anna"), QStringLiteral("4"), QStringLiteral("Admin")));
  EXPECT_TRUE(runTask(auth.isAuthenticated()));
  EXPECT_EQ(runTask(auth.getGroupId()), QStringLiteral("4"));
  runTask(auth.clearTokens());
  EXPECT_FALSE(runTask(auth.isAuthenticated()));
  EXPECT_EQ(runTask(auth.getUserName()), std::nullopt);
  runTask(store.remove(key));  // deleting an absent key succeeds
}

// The lookup over the bus decrypts what QtKeychain stored and tells an absent key from one it
// cannot read.
TEST(KeychainSecureStoreIntegration, LooksEntriesUpOverTheBus) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
  const QString service =
      QStringLiteral("orvik-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  KeychainSecureStore store(service);
  // Longer than a block, so the padding and the chaining both show.
  const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.tajné-✓-") + QString(40, QChar(u'x'));
  try {
    runTask(store.write(QStringLiteral("access_token"), token), std::chrono::seconds(20));
  } catch (const SecureStoreError& error) {
    GTEST_SKIP() << "no Secret Service answers: " << error.what();
  }
  runTask(store.write(QStringLiteral("user_id"), QStringLiteral("7")));
  const QHash<QString, std::optional<QString>> found = lookUpSecretServiceEntries(
      service,
      {QStringLiteral("access_token"), QStringLiteral("user_id"), QStringLiteral("refresh_token")});
  const QHash<QString, std::optional<QString>> expected = {
      {QStringLiteral("access_token"), token},
      {QStringLiteral("user_id"), QStringLiteral("7")},
      {QStringLiteral("refresh_token"), std::nullopt}};
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(lookUpSecretServiceEntries(service, {}).isEmpty());
  for (const char* key : {"access_token", "user_id"})
    runTask(store.remove(QString::fromLatin1(key)));
}
