#pragma once
// Device identity: the User-Agent text sent with every server request and stored in error reports,
// "Orvik/<version>+<build> (<device part>)", for example
// "Orvik/0.1.0+0 (Debian GNU/Linux 12 (bookworm); Build 6.1.0-18-amd64; 15GB RAM; 8 cores)".

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "platform/device_info/device_facts.h"

struct PackageInfo {
  QString version;
  QString buildNumber;
};

class DeviceInfoService {
 public:
  using FactsReader = std::function<DeviceFacts()>;
  using PackageReader = std::function<PackageInfo()>;

  // The readers default to this machine and this build of the application.
  explicit DeviceInfoService(FactsReader readFacts = {}, PackageReader readPackage = {});

  // Builds the User-Agent; a start-up step. A second call is an error.
  QCoro::Task<void> init();

  // Set once by init; reading it before init has completed is an error.
  const QString& userAgent() const;
  bool hasUserAgent() const { return _userAgent.has_value(); }

  // The device part: the product name; "Build " + build number; whole gigabytes + "GB RAM" when at
  // least 1; cores + " cores" when more than 0; joined with "; ".
  static QString devicePart(const DeviceFacts& facts);
  // The application's version and build number: from the application version, whose "+N" suffix,
  // when present, is the build number ("0" otherwise).
  static PackageInfo currentPackage();

 private:
  FactsReader _readFacts;
  PackageReader _readPackage;
  bool _initStarted = false;
  std::optional<QString> _userAgent;
};
