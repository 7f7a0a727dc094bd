#pragma once
// Secure storage of small texts (tokens, identity) under text keys.
//
// The application's store is the desktop keyring (Secret Service through QtKeychain); unit tests
// install an in-memory FakeSecureStore. There is no plain-file fallback: when no keyring answers,
// operations fail with SecureStoreError and the caller decides. An error tells whether no keyring
// could be reached at all (no session bus, no keyring service on it, the keyring module missing):
// then nothing is stored there, nothing can be, and a caller may take that as "no value", while
// any other failure (a locked or refusing keyring) leaves the stored values unknown.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class SecureStoreError : public std::runtime_error {
 public:
  enum class Kind { failed, unavailable };

  explicit SecureStoreError(const QString& message, Kind kind = Kind::failed)
      : std::runtime_error(message.toStdString()), _message(message), _kind(kind) {}
  const QString& message() const { return _message; }
  Kind kind() const { return _kind; }
  // No keyring answers at all (see above).
  bool unavailable() const { return _kind == Kind::unavailable; }

 private:
  QString _message;
  Kind _kind;
};

class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored value, or none when the key is absent.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // The same for a value read again and again (the token of every request): a store may answer it
  // from what this process last read or wrote of the key (RememberingSecureStore).
  virtual QCoro::Task<std::optional<QString>> readRemembered(QString key) {
    return read(std::move(key));
  }
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  // Deleting an absent key succeeds.
  virtual QCoro::Task<void> remove(QString key) = 0;

  // The store in use: the keyring unless a test installed another. The caller keeps ownership of an
  // installed store and installs nullptr before destroying it.
  static SecureStore& instance();
  static void install(SecureStore* store);
  // A keyring store as the application's (the keyring behind a copy of the per-request values)
  // under a service name of its own (a benchmark's entries).
  static std::unique_ptr<SecureStore> createKeyring(const QString& service);
};
