#pragma once
// SecureStore over QtKeychain: one keyring entry per key under the service name given.

#include "platform/secure_store/secure_store.h"

class KeychainSecureStore : public SecureStore {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("orvik"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Opens the keyring's encrypted session on a pool thread, so that the first read finds it open.
  // Its key exchange and round trips are the slowest part of a first read; started at the top of
  // the process, they run beside the toolkit's start. Every operation of a keychain store waits for
  // it first, so none races it with a session of its own. Call once, before any operation.
  static void openSessionAhead();

 private:
  QString _service;
};
