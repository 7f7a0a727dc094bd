#pragma once
// Key-value preferences: the application's small settings, kept across runs.
//
// Every operation is asynchronous in shape so that a store which really waits (a remote or slow
// medium) can stand behind the same interface; the desktop store completes at once. Reads answer
// none for an absent key and fail with PreferenceTypeError when the stored value cannot be read as
// the asked type; writes complete only once the value is durable and fail with PreferenceWriteError
// otherwise. Nothing is cached or repaired here: callers decide what a failure means.
//
// One store serves the whole process: `instance()`/`getInstance()` hand out the shared one, which
// is the QSettings store unless a test installed another with `setInstance`.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

struct PreferenceWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PreferenceTypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual QCoro::Task<bool> containsKey(QString key) = 0;

  virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
  virtual QCoro::Task<std::optional<qint64>> getInt(QString key) = 0;
  virtual QCoro::Task<std::optional<double>> getDouble(QString key) = 0;
  virtual QCoro::Task<std::optional<bool>> getBool(QString key) = 0;
  virtual QCoro::Task<std::optional<QStringList>> getStringList(QString key) = 0;

  virtual QCoro::Task<void> setString(QString key, QString value) = 0;
  virtual QCoro::Task<void> setInt(QString key, qint64 value) = 0;
  virtual QCoro::Task<void> setDouble(QString key, double value) = 0;
  virtual QCoro::Task<void> setBool(QString key, bool value) = 0;
  virtual QCoro::Task<void> setStringList(QString key, QStringList value) = 0;
  // Removing an absent key succeeds.
  virtual QCoro::Task<void> remove(QString key) = 0;

  // The shared store of the process.
  static std::shared_ptr<PreferenceStore> instance();
  static QCoro::Task<std::shared_ptr<PreferenceStore>> getInstance();
  // Replaces the shared store (tests); nullptr goes back to the QSettings store.
  static void setInstance(std::shared_ptr<PreferenceStore> store);
};
