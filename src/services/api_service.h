#pragma once
// The one client of the Orvik server.

#include <QString>
#include <functional>
#include <optional>

class AuthService;
class DeviceInfoService;

class ApiService {
 public:
  ApiService(AuthService* auth, DeviceInfoService* deviceInfo, std::optional<QString> baseUrl = std::nullopt)
      : _auth(auth), _deviceInfo(deviceInfo), _baseUrl(std::move(baseUrl)) {}

  // Called when the server refuses the session and it cannot be renewed.
  std::function<void()> onUnauthorized;

  const std::optional<QString>& baseUrl() const { return _baseUrl; }

  // Points the client (and the URL builders) at another server.
  void changeServer(const QString& baseUrl) { _baseUrl = baseUrl; }

 private:
  AuthService* _auth;
  DeviceInfoService* _deviceInfo;
  std::optional<QString> _baseUrl;
};
