/*
 * Creates the application data directory and remembers its path. The path and the initialized flag
 * are set only once the directory exists, so a failed init throws and changes neither.
 */
#include "services/database_service.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

QCoro::Task<void> DatabaseService::init() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) {
    throw std::runtime_error(
        QStringLiteral("Cannot create the database directory %1").arg(dir).toStdString());
  }
  _directory = dir;
  _initialized = true;
  co_return;
}
