/*
 * Builds the User-Agent from two readers, one for the package and one for the device, which the
 * constructor fills with defaults when they are empty. init calls both, formats the device part
 * and stores the text that userAgent then hands out.
 */
#include "services/diagnostics/device_info_service.h"

#include <QCoreApplication>
#include <QStringList>
#include <stdexcept>

DeviceInfoService::DeviceInfoService(FactsReader readFacts, PackageReader readPackage)
    : _readFacts(readFacts ? std::move(readFacts) : FactsReader(readDeviceFacts)),
      _readPackage(readPackage ? std::move(readPackage) : PackageReader(currentPackage)) {}

PackageInfo DeviceInfoService::currentPackage() {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QStringLiteral(ORVIK_VERSION);
  // Splits at the first plus: "1.4.0+27" gives version "1.4.0" and build "27", while "1.4.0" gives
  // build "0".
  const qsizetype plus = version.indexOf(u'+');
  if (plus >= 0) return {version.left(plus), version.mid(plus + 1)};
  return {version, QStringLiteral("0")};
}

QString DeviceInfoService::devicePart(const DeviceFacts& facts) {
  QStringList items{facts.productName, QStringLiteral("Build ") + facts.buildNumber};
  // Integer division rounds down: 15900 MB becomes 15, and 1000 MB becomes 0, which leaves the
  // memory item out.
  const qint64 gigabytes = facts.memoryMb / 1024;
  if (gigabytes >= 1) items.append(QString::number(gigabytes) + QStringLiteral("GB RAM"));
  if (facts.cores > 0) items.append(QString::number(facts.cores) + QStringLiteral(" cores"));
  return items.join(QStringLiteral("; "));
}

QCoro::Task<void> DeviceInfoService::init() {
  if (_initStarted) throw std::logic_error("DeviceInfoService.init called twice");
  // Set before the readers run, so a second call is refused even when the first one threw.
  _initStarted = true;
  const PackageInfo package = _readPackage();
  const DeviceFacts facts = _readFacts();
  _userAgent = QStringLiteral("Orvik/%1+%2 (%3)")
                   .arg(package.version, package.buildNumber, devicePart(facts));
  co_return;
}

const QString& DeviceInfoService::userAgent() const {
  if (!_userAgent) throw std::logic_error("DeviceInfoService.userAgent read before init");
  return *_userAgent;
}
