#pragma once
// Device identity: the User-Agent text sent with every server request and stored in error reports.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class DeviceInfoService {
 public:
  DeviceInfoService() = default;

  QCoro::Task<void> init();

  // Set once by init; reading it before init has completed is an error.
  const QString& userAgent() const;
  bool hasUserAgent() const { return _userAgent.has_value(); }

 private:
  std::optional<QString> _userAgent;
};
