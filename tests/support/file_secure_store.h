#pragma once
// A SecureStore kept in one JSON file, so that two test processes can share the same tokens the way
// two instances of the application share the keyring. Every operation reads the file anew; writes
// replace it atomically. Header-only, for tests.

#include <QFile>
#include <QSaveFile>

#include "platform/secure_store/secure_store.h"
#include "utils/json.h"

namespace testing_support {

class FileSecureStore : public SecureStore {
 public:
  explicit FileSecureStore(QString path) : _path(std::move(path)) {}

  QCoro::Task<std::optional<QString>> read(QString key) override {
    const Json values = _load();
    const auto it = values.find(json::str(key));
    if (it == values.end()) co_return std::nullopt;
    co_return json::qstr(it->get<std::string>());
  }
  QCoro::Task<void> write(QString key, QString value) override {
    Json values = _load();
    values[json::str(key)] = json::str(value);
    _save(values);
    co_return;
  }
  QCoro::Task<void> remove(QString key) override {
    Json values = _load();
    values.erase(json::str(key));
    _save(values);
    co_return;
  }

 private:
  Json _load() const {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    return json::parse(file.readAll()).value_or(Json::object());
  }
  void _save(const Json& values) const {
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
      throw SecureStoreError(QStringLiteral("cannot write ") + _path);
    file.write(json::dump(values));
    if (!file.commit()) throw SecureStoreError(QStringLiteral("cannot write ") + _path);
  }

  QString _path;
};

}  // namespace testing_support
