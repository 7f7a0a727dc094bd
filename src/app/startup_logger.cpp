#include "startup_logger.h"

#include <QDebug>
#include <QFile>

#include "utils/clock.h"

StartupLogger::StartupLogger(QString path) : _path(std::move(path)) {}

void StartupLogger::start() {
  _file = _path;
  QFile file(_path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write("--- startup ---\n");
  }
}

void StartupLogger::log(const QString& message) {
  const QString line = QStringLiteral("[%1] %2\n")
                           .arg(Clock::instance().now().toLocalTime().toString(
                                    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")),
                                message);
  qInfo().noquote() << line;
  if (!_file) return;
  QFile file(*_file);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    file.write(line.toUtf8());
    file.close();
  }
}
