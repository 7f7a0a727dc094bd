#pragma once
// The one client of the Orvik server: every REST call of the application is a method of ApiService.
//
// Three HTTP clients share one option set (base URL, 30 s connect and receive time-outs, JSON
// content type, the device's User-Agent):
// - the main client carries the request interceptor (the bearer token, only towards the current
//   server's origin) and the error interceptor (a 401 asks for a token refresh and re-sends the
//   request once; failures with status 400, 405, 422 or 500 and above are reported as "caught"
//   error reports, except those of the error-report upload itself);
// - the refresh client has no interceptors; only "/auth/refresh" and "/auth/logout" use it, so
//   these two never trigger a refresh of their own and are never reported;
// - the plain client has no interceptors either; a request to an absolute URL on another origin
//   goes through it, so a token never leaves for a host that is not the current server.
//
// Endpoint methods are defined by family in their own files (api_service_auth.cpp, ...); this
// header declares them all. Everything runs on the one UI thread.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/http_client.h"
#include "utils/json.h"

class AuthService;
class DeviceInfoService;
class LoginOutcome;  // models/login_outcome.h

// The answer to a sign-in approval request.
enum class PushRespondResult { approved, wrongNumber, forbidden, error };

class ApiService : public QObject {
  Q_OBJECT
 public:
  // Times of the token refresh; tests shorten them.
  struct RefreshTiming {
    std::chrono::milliseconds retryAfter429{2000};
    std::chrono::milliseconds lockStaleAfter{30000};
    std::chrono::milliseconds lockPollInterval{200};
    std::chrono::milliseconds lockGiveUpAfter{30000};
    // Where "token_refresh.lock" lives; empty: the application support directory.
    QString lockDirectory;
  };

  // `baseUrl`, when given and valid, also becomes ApiConfig's current base URL; otherwise
  // ApiConfig's current base URL is used.
  ApiService(AuthService* auth, DeviceInfoService* deviceInfo,
             std::optional<QString> baseUrl = std::nullopt, QObject* parent = nullptr);
  ~ApiService() override;

  // Called when the server refuses the session and it cannot be renewed. Started without waiting.
  std::function<void()> onUnauthorized;

  QString baseUrl() const;

  // Points every client and ApiConfig at another server, at once and without a request; stored
  // tokens stay. The URL goes through ApiConfig::normalizeBaseUrl: one without a scheme or host
  // throws std::invalid_argument and changes nothing.
  void changeServer(const QString& baseUrl);

  http::HttpClient& client() { return *_client; }
  http::HttpClient& refreshClient() { return *_refreshClient; }
  http::HttpClient& plainClient() { return *_plainClient; }

  // Sends through the main client, or through the plain client when the request names an absolute
  // URL on another origin than the current server.
  QCoro::Task<http::HttpResponse> send(http::RequestOptions options);

  void setRefreshTiming(RefreshTiming timing) { _timing = std::move(timing); }
  const RefreshTiming& refreshTiming() const { return _timing; }

  // ---- Sign-in and account (api_service_auth.cpp) ----
  QCoro::Task<LoginOutcome> login(QString userName, QString password);
  QCoro::Task<LoginOutcome> loginVerify(QString challenge, QString code);
  QCoro::Task<bool> mfaSendEmail(QString challenge);
  QCoro::Task<void> logout();
  QCoro::Task<PushRespondResult> pushLoginRespond(QString challenge, int selectedNumber);
  QCoro::Task<std::optional<Json>> fetchMe();
  QCoro::Task<bool> reportError(Json report);
  QCoro::Task<std::optional<std::chrono::milliseconds>> checkClockDrift();

  // A value's text for debug lines: whole up to 4,000 characters, else its first 4,000 characters
  // and
  // "... [truncated N chars]".
  static QString _shortDebugData(const QString& text);
  static QString _shortDebugData(const Json& value);

 private:
  class RefreshFlight;

  // True when the request that carried `authorization` may be re-sent with the stored access token.
  // Runs once for all callers at a time; never fails.
  QCoro::Task<bool> _refreshToken(std::optional<QByteArray> authorization);

  // Stores the tokens and identity of a sign-in answer; false (storing nothing) without both
  // tokens.
  QCoro::Task<bool> _persistTokensFrom(Json answer);

  QCoro::Task<bool> _refreshTokenSynchronized(std::optional<QByteArray> authorization);
  QCoro::Task<bool> _doRefreshRequest(QString refreshToken);

  QCoro::Task<void> _onRequest(http::RequestOptions& options);
  QCoro::Task<std::optional<http::HttpResponse>> _onError(http::RequestFailure failure);
  void _reportFailure(const http::RequestFailure& failure) const;
  bool _isOwnOrigin(const QUrl& url) const;

  AuthService* _auth;
  DeviceInfoService* _deviceInfo;
  std::unique_ptr<http::HttpClient> _client;
  std::unique_ptr<http::HttpClient> _refreshClient;
  std::unique_ptr<http::HttpClient> _plainClient;
  std::shared_ptr<RefreshFlight> _refreshInFlight;
  RefreshTiming _timing;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
