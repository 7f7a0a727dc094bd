/*
 * Builds the User-Agent from the application version, product name and core count. init must run
 * first, since userAgent throws std::logic_error until the text is set.
 */
#include "services/device_info_service.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>
#include <stdexcept>

QCoro::Task<void> DeviceInfoService::init() {
  const QString version = QCoreApplication::applicationVersion().isEmpty()
                              ? QStringLiteral("0.0.0")
                              : QCoreApplication::applicationVersion();
  const QString device = QStringLiteral("%1; %2 cores")
                             .arg(QSysInfo::prettyProductName())
                             .arg(QThread::idealThreadCount());
  // Both texts go into one arg call, so a "%1" inside either is not replaced in turn.
  _userAgent = QStringLiteral("Orvik/%1 (%2)").arg(version, device);
  co_return;
}

const QString& DeviceInfoService::userAgent() const {
  if (!_userAgent) throw std::logic_error("DeviceInfoService.userAgent read before init");
  return *_userAgent;
}
