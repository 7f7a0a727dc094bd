#pragma once
// Secure storage of small texts (tokens, identity) under text keys.
//
// The application's store is the desktop keyring (Secret Service through QtKeychain); unit tests
// install an in-memory FakeSecureStore. There is no plain-file fallback: when no keyring answers,
// operations fail with SecureStoreError and the caller decides.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

class SecureStoreError : public std::runtime_error {
 public:
  explicit SecureStoreError(const QString& message)
      : std::runtime_error(message.toStdString()), _message(message) {}
  const QString& message() const { return _message; }

 private:
  QString _message;
};

class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored value, or none when the key is absent.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  // Deleting an absent key succeeds.
  virtual QCoro::Task<void> remove(QString key) = 0;

  // The store in use: the keyring unless a test installed another. The caller keeps ownership of an
  // installed store and installs nullptr before destroying it.
  static SecureStore& instance();
  static void install(SecureStore* store);
};
