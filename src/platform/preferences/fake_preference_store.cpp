/*
 * Keeps preferences as QVariants in a map and lets a test decide when and how each operation ends.
 * The typed getters share read, which checks and copies the value before readGate may suspend
 * them. The typed setters and remove share write, which waits first and only then fails or changes
 * the map and its log. Both waits end on signals of this object, emitted by the release calls.
 */
#include "platform/preferences/fake_preference_store.h"

#include <QCoro/QCoroSignal>

std::optional<QVariant> FakePreferenceStore::read(const QString& key, QMetaType::Type type,
                                                  const char* typeName) const {
  // Checked before the lookup, so a chosen key fails even when nothing is stored under it.
  if (_failingReads.contains(key)) {
    throw PreferenceTypeError(QStringLiteral("Reading \"%1\" failed").arg(key).toStdString());
  }
  const auto it = _values.constFind(key);
  if (it == _values.constEnd()) return std::nullopt;
  // Integers written directly as int count as integers too.
  const bool sameType =
      it->typeId() == type || (type == QMetaType::LongLong && it->typeId() == QMetaType::Int);
  // No conversion between types: an int 5 passes for getInt, while getDouble on a stored qint64 5
  // throws.
  if (!sameType) {
    throw PreferenceTypeError(QStringLiteral("Preference \"%1\" is not %2")
                                  .arg(key, QLatin1String(typeName))
                                  .toStdString());
  }
  return *it;
}

QCoro::Task<void> FakePreferenceStore::write(QString key, QVariant value) {
  if (_holdWrites) {
    ++_pending;
    // The hold flag is not tested again, so one release lets through the writes waiting at that
    // moment even while holding stays on; a later write waits for the next release.
    co_await qCoro(this, &FakePreferenceStore::writesReleased);
    --_pending;
  }
  // Tested after the wait, so the switch as it stands on release decides the outcome of a held
  // write.
  if (_failWrites) {
    throw PreferenceWriteError(QStringLiteral("Writing \"%1\" failed").arg(key).toStdString());
  }
  // A null or empty text still makes a valid QVariant and is stored; only remove passes an invalid
  // one.
  if (value.isValid()) {
    _values.insert(key, value);
    _writeLog.append(key);
  } else {
    _values.remove(key);
    _writeLog.append(u'-' + key);
  }
}

QCoro::Task<bool> FakePreferenceStore::containsKey(QString key) { co_return _values.contains(key); }

QCoro::Task<void> FakePreferenceStore::readGate() {
  if (_holdReads) co_await qCoro(this, &FakePreferenceStore::readsReleased);
}

QCoro::Task<std::optional<QString>> FakePreferenceStore::getString(QString key) {
  // Read before the gate, so a failing read throws without waiting for a release.
  const auto value = read(key, QMetaType::QString, "a text");
  co_await readGate();
  co_return value ? std::optional(value->toString()) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> FakePreferenceStore::getInt(QString key) {
  const auto value = read(key, QMetaType::LongLong, "an integer");
  co_await readGate();
  co_return value ? std::optional(value->toLongLong()) : std::nullopt;
}

QCoro::Task<std::optional<double>> FakePreferenceStore::getDouble(QString key) {
  const auto value = read(key, QMetaType::Double, "a number");
  co_await readGate();
  co_return value ? std::optional(value->toDouble()) : std::nullopt;
}

QCoro::Task<std::optional<bool>> FakePreferenceStore::getBool(QString key) {
  const auto value = read(key, QMetaType::Bool, "a boolean");
  co_await readGate();
  co_return value ? std::optional(value->toBool()) : std::nullopt;
}

QCoro::Task<std::optional<QStringList>> FakePreferenceStore::getStringList(QString key) {
  const auto value = read(key, QMetaType::QStringList, "a list of texts");
  co_await readGate();
  co_return value ? std::optional(value->toStringList()) : std::nullopt;
}

QCoro::Task<void> FakePreferenceStore::setString(QString key, QString value) {
  co_await write(std::move(key), QVariant(value));
}

QCoro::Task<void> FakePreferenceStore::setInt(QString key, qint64 value) {
  co_await write(std::move(key), QVariant(value));
}

QCoro::Task<void> FakePreferenceStore::setDouble(QString key, double value) {
  co_await write(std::move(key), QVariant(value));
}

QCoro::Task<void> FakePreferenceStore::setBool(QString key, bool value) {
  co_await write(std::move(key), QVariant(value));
}

QCoro::Task<void> FakePreferenceStore::setStringList(QString key, QStringList value) {
  co_await write(std::move(key), QVariant(value));
}

QCoro::Task<void> FakePreferenceStore::remove(QString key) {
  co_await write(std::move(key), QVariant());
}
