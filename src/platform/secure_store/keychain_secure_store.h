#pragma once
// SecureStore over QtKeychain: one keyring entry per key under the service name given.

#include <QStringList>

#include "platform/secure_store/secure_store.h"

class KeychainSecureStore : public SecureStore {
 public:
  static QString defaultService() { return QStringLiteral("orvik"); }

  explicit KeychainSecureStore(QString service = defaultService());

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Opens the keyring's encrypted session on a pool thread, so that the first read finds it open.
  // Its key exchange and round trips are the slowest part of a first read; started at the top of
  // the process, they run beside the toolkit's start. Every operation of a keychain store waits for
  // it first, so none races it with a session of its own. Call once, before any operation.
  //
  // On the same thread, `readAheadKeys` of `readAheadService` are then looked up (the start-up
  // reads four keys one after another before its first screen; there they cost the main thread
  // two or three round trips each). What was looked up answers only the first read of its key in
  // this process, and a write or removal of the key drops it; a key the lookup did not find (an
  // absent key, a locked keyring, a binary entry, a failed call) is read as usual. Skipped where
  // QtKeychain talks to KWallet rather than the Secret Service (a KDE session).
  static void openSessionAhead(const QStringList& readAheadKeys = {},
                               const QString& readAheadService = defaultService());

 private:
  QString _service;
};
