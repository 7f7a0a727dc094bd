#pragma once
// The token store: the signed-in user's tokens and identity in secure storage.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class AuthService {
 public:
  AuthService() = default;
  QCoro::Task<std::optional<QString>> getAccessToken() { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> getUserId() { co_return std::nullopt; }
  QCoro::Task<void> clearTokens() { co_return; }
};
