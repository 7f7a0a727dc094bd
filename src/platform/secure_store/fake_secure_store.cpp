/*
 * Serves secure-store calls from a hash, each passing through _begin before it touches the values.
 * There an operation waits while held, then for the latency, is logged, and may then fail. So a
 * held operation is not in the log yet, and a failed one is logged but changes nothing.
 */
#include "platform/secure_store/fake_secure_store.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "utils/change_notifier.h"

namespace {
QString opName(FakeSecureStore::Op op) {
  switch (op) {
    case FakeSecureStore::Op::read:
      return QStringLiteral("read");
    case FakeSecureStore::Op::write:
      return QStringLiteral("write");
    case FakeSecureStore::Op::remove:
      break;
  }
  return QStringLiteral("remove");
}
}  // namespace

FakeSecureStore::FakeSecureStore() : _released(std::make_unique<ChangeNotifier>()) {}

FakeSecureStore::~FakeSecureStore() = default;

void FakeSecureStore::releaseHeld() {
  // Cleared before notifying, because each woken operation tests the flag again and would
  // otherwise go on waiting.
  _holding = false;
  _released->notifyListeners();
}

void FakeSecureStore::failNext(Op op, int times, QString key) {
  _failures.append({op, std::move(key), times});
}

QCoro::Task<void> FakeSecureStore::_begin(Op op, const QString& key) {
  const QString entry = opName(op) + u':' + key;
  if (_holding) {
    ++_heldCount;
    while (_holding) co_await qCoro(_released.get(), &ChangeNotifier::changed);
    --_heldCount;
  }
  if (_latency.count() > 0) co_await QCoro::sleepFor(_latency);
  _log.append(entry);
  // Thrown before the planned failures are looked at, so it uses up none of their counts.
  if (_unavailable) {
    throw SecureStoreError(QStringLiteral("fake secure store: %1 failed: no keyring").arg(entry),
                           SecureStoreError::Kind::unavailable);
  }
  for (auto it = _failures.begin(); it != _failures.end(); ++it) {
    if (it->op != op || (!it->key.isEmpty() && it->key != key)) continue;
    // The first matching entry pays: with times 2 it drops to 1 and stays, then to 0 and is
    // erased. The throw leaves the loop before the erased iterator could be used.
    if (--it->remaining <= 0) _failures.erase(it);
    throw SecureStoreError(QStringLiteral("fake secure store: %1 failed").arg(entry));
  }
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key) {
  co_await _begin(Op::read, key);
  const auto it = _values.constFind(key);
  if (it == _values.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value) {
  co_await _begin(Op::write, key);
  _values.insert(key, value);
}

QCoro::Task<void> FakeSecureStore::remove(QString key) {
  co_await _begin(Op::remove, key);
  _values.remove(key);
}
