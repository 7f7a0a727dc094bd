#pragma once
// A secure store in front of another that keeps this process's copy of the values read for every
// request (the access token each request of the server client carries): the keyring answers each
// read with a D-Bus round trip and a decryption, which made a push of a thousand queued items wait
// on the keyring a thousand times.
//
// Only `readRemembered` is answered from the copy; `read` always asks the store behind (and renews
// the copy), so a caller that must see what another process stored (the token refresh checking
// whether the tokens were renewed meanwhile) still does. The copy is written through: a write
// keeps the value it wrote once the store behind took it, a failed write or a removal drops the
// copy before the store behind is asked, so after a sign-out (every token removed) nothing of the
// old session is held in memory, even when a removal fails. A key gets a copy only after it was
// once read by `readRemembered`: the other secrets are never held here.

#include <QHash>
#include <QSet>
#include <memory>

#include "platform/secure_store/secure_store.h"

class RememberingSecureStore : public SecureStore {
 public:
  // In front of `inner`, which outlives this store.
  explicit RememberingSecureStore(SecureStore& inner);
  explicit RememberingSecureStore(std::unique_ptr<SecureStore> inner);
  ~RememberingSecureStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<std::optional<QString>> readRemembered(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Whether a copy of `key` is held in memory now.
  bool holdsCopy(const QString& key) const { return _copies.contains(key); }

 private:
  void _forget(const QString& key);
  std::unique_ptr<SecureStore> _owned;
  SecureStore* _inner;
  QSet<QString> _remembered;        // the keys read by readRemembered
  QHash<QString, QString> _copies;  // their values as last read or written
  // Per key, how many writes and removals began: a read that a write overtook keeps no copy of
  // what it read.
  QHash<QString, quint64> _changes;
};
