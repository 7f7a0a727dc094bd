#pragma once
// SecureStore over QtKeychain (in the keyring module, platform/secure_store/keyring_module.h): one
// keyring entry per key under the service name given. A failure counts as "unavailable"
// (SecureStoreError::unavailable) when the keyring module cannot be opened, or when there is no
// session bus or no keyring service on it that runs or could be started.

#include <QStringList>

#include "platform/secure_store/secure_store.h"

class KeychainSecureStore : public SecureStore {
 public:
  static QString defaultService() { return QStringLiteral("orvik"); }

  explicit KeychainSecureStore(QString service = defaultService());

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Looks `keys` of `service` up in the Secret Service on another thread, straight over the session
  // bus (see secret_service_lookup.h): the start-up reads four keys one after another before its
  // first screen, and through QtKeychain the first read would also wait for libsecret to load and
  // open its session. What the lookup told of a key (its text, or that it has no entry) answers
  // only the first read of that key in this process, and a write or removal of the key drops it;
  // a key the lookup could not tell (a locked keyring, a binary entry, a failed call) is read as
  // usual. Every operation of a keychain store waits for the lookup first. Skipped where QtKeychain
  // talks to KWallet rather than the Secret Service (a KDE session). Needs no QCoreApplication
  // yet: Qt's bus connections live on a thread of their own.
  static void lookUpAhead(const QStringList& keys, const QString& service = defaultService());

  // Opens libsecret's session (the one QtKeychain's calls share) on another thread; the first
  // operation that needs QtKeychain waits for it, and starts it if nobody has. Loading the library
  // and its key exchange take tens of milliseconds, on the main thread otherwise.
  static void openSessionAhead();

 private:
  QString _service;
};
