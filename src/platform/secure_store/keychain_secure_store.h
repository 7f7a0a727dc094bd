#pragma once
// SecureStore over QtKeychain: one keyring entry per key under the service name given.

#include "platform/secure_store/secure_store.h"

class KeychainSecureStore : public SecureStore {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("orvik"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  QString _service;
};
