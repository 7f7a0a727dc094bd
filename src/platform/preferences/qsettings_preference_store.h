#pragma once
// Preferences in an INI file of the application (QSettings, user scope, named after the
// application's organisation and name as they are when each operation runs).
//
// INI keeps texts only, so values are parsed back by the type asked for: integers and doubles as
// decimal texts, booleans as "true"/"false", lists as QSettings writes them (an empty list
// included). Each write is flushed at once; an unwritable file fails the write.

#include "platform/preferences/preference_store.h"

class QSettings;

class QSettingsPreferenceStore : public PreferenceStore {
 public:
  QSettingsPreferenceStore() = default;
  // A store over one given INI file instead of the application's.
  explicit QSettingsPreferenceStore(QString filePath) : _filePath(std::move(filePath)) {}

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

 private:
  std::unique_ptr<QSettings> open() const;
  void write(const QString& key, const QVariant& value) const;

  std::optional<QString> _filePath;
};
