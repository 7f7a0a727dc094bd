#pragma once
// An in-memory SecureStore for tests. Operations can be made to fail on demand and to take time (a
// timer wait), so tests can overlap them; every operation is logged as "read:key", "write:key" or
// "remove:key".

#include <QHash>
#include <QStringList>
#include <chrono>
#include <memory>

#include "platform/secure_store/secure_store.h"

class ChangeNotifier;

class FakeSecureStore : public SecureStore {
 public:
  FakeSecureStore();
  ~FakeSecureStore() override;

  enum class Op { read, write, remove };

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // The next `times` operations of kind `op` (on `key`, or on any key when empty) fail with
  // SecureStoreError.
  void failNext(Op op, int times = 1, QString key = {});
  // While set, every operation fails as a store without any keyring behind it
  // (SecureStoreError::unavailable()), and touches no value.
  void setUnavailable(bool unavailable) { _unavailable = unavailable; }
  // Every operation first waits this long on a timer (0: completes without suspending).
  void setLatency(std::chrono::milliseconds latency) { _latency = latency; }
  // From now on every operation waits before it begins until releaseHeld(): a test so acts
  // "while the keyring answers". heldCount() tells how many wait.
  void holdOperations() { _holding = true; }
  void releaseHeld();
  int heldCount() const { return _heldCount; }

  // Direct access, outside the asynchronous interface.
  QHash<QString, QString>& values() { return _values; }
  const QStringList& log() const { return _log; }
  void clearLog() { _log.clear(); }

 private:
  QCoro::Task<void> _begin(Op op, const QString& key);

  struct Failure {
    Op op;
    QString key;
    int remaining;
  };
  QHash<QString, QString> _values;
  QList<Failure> _failures;
  QStringList _log;
  std::chrono::milliseconds _latency{0};
  bool _unavailable = false;
  bool _holding = false;
  int _heldCount = 0;
  std::unique_ptr<ChangeNotifier> _released;
};
