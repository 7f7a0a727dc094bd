#pragma once
// An in-memory preference store for tests.
//
// Values keep the type they were written with, and a read of another type fails as the real store's
// does. Tests can make writes fail, hold every write until released (to see what happens while one
// is pending), hold every read, make the read of chosen keys fail, and read the log of completed
// writes.

#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariant>

#include "platform/preferences/preference_store.h"

class FakePreferenceStore : public QObject, public PreferenceStore {
  Q_OBJECT
 public:
  FakePreferenceStore() = default;

  QCoro::Task<bool> containsKey(QString key) override;
  QCoro::Task<std::optional<QString>> getString(QString key) override;
  QCoro::Task<std::optional<qint64>> getInt(QString key) override;
  QCoro::Task<std::optional<double>> getDouble(QString key) override;
  QCoro::Task<std::optional<bool>> getBool(QString key) override;
  QCoro::Task<std::optional<QStringList>> getStringList(QString key) override;

  QCoro::Task<void> setString(QString key, QString value) override;
  QCoro::Task<void> setInt(QString key, qint64 value) override;
  QCoro::Task<void> setDouble(QString key, double value) override;
  QCoro::Task<void> setBool(QString key, bool value) override;
  QCoro::Task<void> setStringList(QString key, QStringList value) override;
  QCoro::Task<void> remove(QString key) override;

  // Direct access, without the asynchronous path or the failure switches.
  QMap<QString, QVariant>& values() { return _values; }

  // Writes (and removals) fail with PreferenceWriteError and change nothing while set.
  void setFailWrites(bool fail) { _failWrites = fail; }
  // Reads of these keys fail with PreferenceTypeError.
  void setFailingReads(QSet<QString> keys) { _failingReads = std::move(keys); }
  // While held, each write waits until `releaseWrites` before it takes effect (or fails).
  void holdWrites(bool hold) { _holdWrites = hold; }
  void releaseWrites() { emit writesReleased(); }
  int pendingWrites() const { return _pending; }
  // While held, each read takes the value stored when it is asked and answers it only at the next
  // `releaseReads`: what it answers may be older than the store by then.
  void holdReads(bool hold) { _holdReads = hold; }
  void releaseReads() { emit readsReleased(); }

  // Keys of the writes that took effect, in order ("-key" for a removal).
  const QStringList& writeLog() const { return _writeLog; }
  void clearWriteLog() { _writeLog.clear(); }

 signals:
  void writesReleased();
  void readsReleased();

 private:
  QCoro::Task<void> write(QString key, QVariant value);
  QCoro::Task<void> readGate();
  std::optional<QVariant> read(const QString& key, QMetaType::Type type,
                               const char* typeName) const;

  QMap<QString, QVariant> _values;
  QSet<QString> _failingReads;
  QStringList _writeLog;
  bool _failWrites = false;
  bool _holdWrites = false;
  bool _holdReads = false;
  int _pending = 0;
};
