#pragma once
// The local database front: the box store in the application support directory.

#include <QCoro/QCoroTask>
#include <QString>

class DatabaseService {
 public:
  DatabaseService() = default;

  // Prepares the application support directory and opens the boxes. Fails when the directory cannot be made.
  QCoro::Task<void> init();

  const QString& directory() const { return _directory; }
  bool isInitialized() const { return _initialized; }

 private:
  QString _directory;
  bool _initialized = false;
};
