/*
 * Operations go to the inner store, and a copy is touched after an awaited call only if the key's
 * change counter is still what it was before, since other operations on the key may run while a
 * coroutine is suspended.
 */
#include "platform/secure_store/remembering_secure_store.h"

#include <utility>

RememberingSecureStore::RememberingSecureStore(SecureStore& inner) : _inner(&inner) {}

RememberingSecureStore::RememberingSecureStore(std::unique_ptr<SecureStore> inner)
    : _owned(std::move(inner)), _inner(_owned.get()) {}

RememberingSecureStore::~RememberingSecureStore() = default;

// Raising the counter also makes reads and writes already under way fail their later comparison,
// so none of them brings the dropped copy back.
void RememberingSecureStore::_forget(const QString& key) {
  _copies.remove(key);
  ++_changes[key];
}

QCoro::Task<std::optional<QString>> RememberingSecureStore::read(QString key) {
  const quint64 changes = _changes.value(key);
  std::optional<QString> value;
  try {
    value = co_await _inner->read(key);
  } catch (const SecureStoreError&) {
    if (_changes.value(key) == changes) _copies.remove(key);
    throw;
  }
  if (_remembered.contains(key) && _changes.value(key) == changes) {
    // An absent key keeps no copy: the next read asks the store again.
    if (value)
      _copies.insert(key, *value);
    else
      _copies.remove(key);
  }
  co_return value;
}

QCoro::Task<std::optional<QString>> RememberingSecureStore::readRemembered(QString key) {
  _remembered.insert(key);
  if (const auto copy = _copies.constFind(key); copy != _copies.constEnd())
    co_return std::optional<QString>(*copy);
  co_return co_await read(std::move(key));
}

QCoro::Task<void> RememberingSecureStore::write(QString key, QString value) {
  _forget(key);
  // Taken after _forget raised it: of two overlapping writes numbered 1 and 2, only the second
  // keeps its value, whichever finishes first.
  const quint64 changes = _changes.value(key);
  co_await _inner->write(key, value);
  if (_remembered.contains(key) && _changes.value(key) == changes)
    _copies.insert(key, std::move(value));
}

QCoro::Task<void> RememberingSecureStore::remove(QString key) {
  _forget(key);
  co_await _inner->remove(std::move(key));
}
