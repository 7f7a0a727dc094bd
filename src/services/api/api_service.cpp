#include "services/api/api_service.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <stdexcept>

#include "config/api_config.h"
#include "config/media_request.h"
#include "services/auth/auth_service.h"
#include "services/auth/token_refresh_lock.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "utils/debug_log.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"

namespace {

// The mark of a request that the error interceptor has already re-sent once.
const QString kResentMark = QStringLiteral("orvik.resent");
// The session generation (AuthService::sessionGeneration) the request was made in.
const QString kSessionMark = QStringLiteral("orvik.session");
const QString kSessionEnded = QStringLiteral("the session that made this request has ended");

constexpr std::chrono::milliseconds kTimeout{30000};

bool isAbsoluteUrl(const QString& path) {
  return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isReportedStatus(int status) {
  return status >= 500 || status == 400 || status == 405 || status == 422;
}

// A member that is a non-empty JSON string.
std::optional<QString> nonEmptyText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  QString text = json::qstr(it->get<std::string>());
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// The single refresh of the process: later callers wait for the same result.
class ApiService::RefreshFlight : public QObject {
  Q_OBJECT
 public:
  explicit RefreshFlight(quint64 session) : _session(session) {}
  quint64 session() const { return _session; }
  QCoro::Task<bool> wait() {
    if (!_done) co_await qCoro(this, &RefreshFlight::finished);
    co_return _result;
  }
  void finish(bool result) {
    _done = true;
    _result = result;
    emit finished(result);
  }
 signals:
  void finished(bool result);

 private:
  quint64 _session;
  bool _done = false;
  bool _result = false;
};

ApiService::ApiService(AuthService* auth, DeviceInfoService* deviceInfo,
                       std::optional<QString> baseUrl, QObject* parent)
    : QObject(parent), _auth(auth), _deviceInfo(deviceInfo) {
  QString base = ApiConfig::currentBaseUrl();
  if (baseUrl) {
    if (const auto normalized = ApiConfig::normalizeBaseUrl(*baseUrl)) {
      base = *normalized;
      ApiConfig::setCurrentBaseUrl(base);
    } else {
      // A stored address from before addresses were checked; the stored preference stays as it is.
      qWarning().noquote()
          << "ApiService: ignoring a server address that is not an http or https address:"
          << *baseUrl;
    }
  }

  http::ClientOptions options;
  options.baseUrl = base;
  options.connectTimeout = kTimeout;
  options.receiveTimeout = kTimeout;
  // An upload whose connection stalls would otherwise wait for the kernel to give up, a quarter of
  // an hour or more, and hold up the sync run and every run after it.
  options.sendTimeout = kTimeout;
  options.headers.set("Content-Type", "application/json");
  options.headers.set("Accept", "application/json");
  // Read once: background entry points may build a client without a device identity.
  if (_deviceInfo && _deviceInfo->hasUserAgent())
    options.headers.set("User-Agent", _deviceInfo->userAgent().toUtf8());

  _client = std::make_unique<http::HttpClient>(options);
  _refreshClient = std::make_unique<http::HttpClient>(options);
  _plainClient = std::make_unique<http::HttpClient>(options);
  _client->addRequestInterceptor(
      [this](http::RequestOptions& request) { return _onRequest(request); });
  _client->addErrorInterceptor(
      [this](http::RequestFailure failure) { return _onError(std::move(failure)); });
}

ApiService::~ApiService() {
  *_alive = false;
  // Requests still running fail with `cancel`; their coroutines see the flag and leave this object
  // alone.
  _client.reset();
  _refreshClient.reset();
  _plainClient.reset();
}

QString ApiService::baseUrl() const { return _client->baseUrl(); }

QString ApiService::invalidServerUrlText(const QString& baseUrl) {
  return QStringLiteral("Neplatná adresa serveru: „%1“ (očekáváno například https://server.cz)")
      .arg(baseUrl);
}

void ApiService::changeServer(const QString& baseUrl) {
  const auto normalized = ApiConfig::normalizeBaseUrl(baseUrl);
  if (!normalized) {
    throw std::invalid_argument(invalidServerUrlText(baseUrl).toStdString());
  }
  _client->setBaseUrl(*normalized);
  _refreshClient->setBaseUrl(*normalized);
  _plainClient->setBaseUrl(*normalized);
  ApiConfig::setCurrentBaseUrl(*normalized);
}

bool ApiService::_isOwnOrigin(const QUrl& url) const {
  return isSameOrigin(url, _client->baseQUrl());
}

QCoro::Task<http::HttpResponse> ApiService::send(http::RequestOptions options) {
  if (isAbsoluteUrl(options.path) && !_isOwnOrigin(_client->resolve(options))) {
    co_return co_await _plainClient->send(std::move(options));
  }
  co_return co_await _client->send(std::move(options));
}

QCoro::Task<void> ApiService::_onRequest(http::RequestOptions& options) {
  // Stamped once, when the caller made the request: a re-send keeps the stamp of its first attempt.
  if (!options.extra.contains(kSessionMark))
    options.extra.insert(kSessionMark, QVariant::fromValue(AuthService::sessionGeneration()));
  // The token is for the current server only.
  if (!_auth || !_isOwnOrigin(options.uri)) co_return;
  const auto alive = _alive;
  const std::optional<QString> token = co_await _auth->getRequestAccessToken();
  if (!*alive) co_return;
  // The token read waited behind other secure-storage jobs; a sign-out or another sign-in may have
  // run meanwhile, and the token read now is not the one of the session that made the request.
  if (!_isCurrentSession(options)) {
    throw http::RequestFailure(options, std::nullopt, http::FailureKind::cancel, kSessionEnded);
  }
  // The server may have changed during the read as well: the URL checked is the one sent.
  if (const auto header = bearerHeaderFor(_client->resolve(options), _client->baseQUrl(), token)) {
    options.headers.set(header->first, header->second);
  }
}

bool ApiService::_isCurrentSession(const http::RequestOptions& request) const {
  const QVariant stamp = request.extra.value(kSessionMark);
  return !stamp.isValid() || stamp.toULongLong() == AuthService::sessionGeneration();
}

QCoro::Task<std::optional<http::HttpResponse>> ApiService::_onError(http::RequestFailure failure) {
  const auto alive = _alive;
  const http::RequestOptions& request = failure.request();
  const bool resent = request.extra.value(kResentMark).toBool();
  const std::optional<QByteArray> authorization = request.headers.value("Authorization");

  // A re-sent request is never refreshed again: its failure goes on to the report and back to the
  // interceptor of the first attempt, which hands its own 401 to the caller. A request sent without
  // a token (a sign-in, a code check) has no session to renew: its 401 is the caller's answer, and
  // a sign-out started beside the sign-in would wipe the sign-in's own outcome.
  if (failure.statusCode() == 401 && !resent && authorization) {
    // The 401 of an account that has left says nothing about the one signed in now.
    if (!_isCurrentSession(request)) co_return std::nullopt;
    const quint64 session = AuthService::sessionGeneration();
    const bool refreshed = co_await _refreshToken(authorization, session);
    if (!*alive) co_return std::nullopt;
    if (request.cancelToken && request.cancelToken->isCancelled()) {
      throw http::RequestFailure(request, std::nullopt, http::FailureKind::cancel,
                                 QStringLiteral("cancelled"));
    }
    if (!_isCurrentSession(request)) {
      throw http::RequestFailure(request, std::nullopt, http::FailureKind::cancel, kSessionEnded);
    }
    if (refreshed) {
      http::RequestOptions again = request;
      again.extra.insert(kResentMark, true);
      // The request interceptor sets the renewed token, after checking the session once more.
      again.headers.remove("Authorization");
      std::optional<http::HttpResponse> answer;
      try {
        answer = co_await _client->send(std::move(again));
      } catch (const http::RequestFailure& resentFailure) {
        // A cancel (the caller's, or the session's end) is what the caller must see; for any other
        // failure the caller sees the 401 of the first attempt, and the re-send's own failure was
        // reported by its pass.
        if (resentFailure.kind() == http::FailureKind::cancel) throw;
      }
      co_return answer;
    }
    if (onUnauthorized) {
      const auto action = onUnauthorized;
      action();
    }
  }
  _reportFailure(failure);
  co_return std::nullopt;
}

void ApiService::_reportFailure(const http::RequestFailure& failure) const {
  const std::optional<int> status = failure.statusCode();
  if (!status || !isReportedStatus(*status)) return;
  const http::RequestOptions& request = failure.request();
  if (request.path.contains(QLatin1String("/api/v2/errors"))) return;
  ErrorReporter::report(
      QStringLiteral("api ") + QString::fromLatin1(request.method) + u' ' + request.path,
      std::make_exception_ptr(failure), failure.stack(), ErrorKind::caught, false);
}

QCoro::Task<bool> ApiService::_refreshToken(std::optional<QByteArray> authorization,
                                            quint64 session) {
  // Requests of one session share its refresh; one of an ended session is no one's to join.
  if (_refreshInFlight && _refreshInFlight->session() == session) {
    const auto flight = _refreshInFlight;
    co_return co_await flight->wait();
  }
  const auto alive = _alive;
  const auto flight = std::make_shared<RefreshFlight>(session);
  _refreshInFlight = flight;
  bool result = false;
  try {
    result = co_await _refreshTokenSynchronized(std::move(authorization), session);
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Token refresh failed: ") + QString::fromUtf8(error.what()));
    result = false;
  }
  if (*alive && _refreshInFlight == flight) _refreshInFlight.reset();
  flight->finish(result);
  co_return result;
}

QCoro::Task<bool> ApiService::_refreshTokenSynchronized(std::optional<QByteArray> authorization,
                                                        quint64 session) {
  const auto alive = _alive;
  const RefreshTiming timing = _timing;
  AuthService* auth = _auth;
  if (!auth) co_return false;
  const auto sameSession = [session] { return AuthService::sessionGeneration() == session; };

  // Touched while it is held, so a refresh that waits long for the server is not taken for
  // abandoned by another process.
  const std::optional<TokenRefreshLock::Held> lock = co_await TokenRefreshLock::acquire(
      timing.lockDirectory,
      {timing.lockStaleAfter, timing.lockPollInterval, timing.lockGiveUpAfter});
  struct Release {
    std::optional<TokenRefreshLock::Held> held;
    ~Release() {
      if (held) TokenRefreshLock::release(*held);
    }
  } release{lock};
  if (!*alive) throw ObjectGone("server client closed during a token refresh");
  if (!sameSession()) co_return false;

  if (authorization) {
    const std::optional<QString> access = co_await auth->getAccessToken();
    if (!*alive) throw ObjectGone("server client closed during a token refresh");
    // Renewed after the failed request was sent, here or by another process; a token stored by
    // another sign-in is no renewal of this session's.
    if (access && !access->isEmpty() && "Bearer " + access->toUtf8() != *authorization)
      co_return sameSession();
  }
  const std::optional<QString> refresh = co_await auth->getRefreshToken();
  if (!*alive) throw ObjectGone("server client closed during a token refresh");
  if (!refresh || refresh->isEmpty() || !sameSession()) co_return false;

  constexpr int kAttempts = 2;
  for (int attempt = 1;; ++attempt) {
    if (!*alive) throw ObjectGone("server client closed during a token refresh");
    std::optional<http::RequestFailure> failure;
    try {
      co_return co_await _doRefreshRequest(*refresh, session);
    } catch (const http::RequestFailure& caught) {
      failure = caught;
    }
    // The request ended with its client (a close or a sign-out): the services it read are gone.
    if (!*alive) throw ObjectGone("server client closed during a token refresh");
    if (failure->statusCode() == 429 && attempt < kAttempts) {
      ORVIK_DEBUG_LOG(QStringLiteral("\u26A0\uFE0F Refresh token 429, retry za 2s (pokus %1/%2)")
                          .arg(attempt)
                          .arg(kAttempts));
      co_await QCoro::sleepFor(timing.retryAfter429);
      if (!*alive) throw ObjectGone("server client closed during a token refresh");
      if (!sameSession()) co_return false;
      continue;
    }
    // Refused: another process may have rotated the tokens meanwhile.
    const std::optional<QString> current = co_await auth->getRefreshToken();
    if (!*alive) throw ObjectGone("server client closed during a token refresh");
    if (current && !current->isEmpty() && *current != *refresh) co_return sameSession();
    throw *failure;
  }
}

QCoro::Task<bool> ApiService::_doRefreshRequest(QString refreshToken, quint64 session) {
  const auto alive = _alive;
  AuthService* auth = _auth;
  const std::optional<QString> access = co_await auth->getAccessToken();
  if (!*alive) throw ObjectGone("server client closed during a token refresh");

  http::RequestOptions options;
  options.method = "POST";
  options.path = QStringLiteral("/auth/refresh");
  options.body = Json{{"refresh_token", json::str(refreshToken)}};
  options.headers.set("X-Supports-Rotation", "1");
  if (const auto header =
          bearerHeaderFor(_refreshClient->resolve(options), _refreshClient->baseQUrl(), access)) {
    options.headers.set(header->first, header->second);
  }
  const http::HttpResponse response = co_await _refreshClient->send(std::move(options));
  if (!*alive) throw ObjectGone("server client closed during a token refresh");

  if (response.statusCode != 200 || !response.data.is_object()) co_return false;
  // An answer without a new access token renews nothing: storing an empty token would sign the user
  // out at the next request while reporting success now.
  std::optional<QString> newAccess = nonEmptyText(response.data, "access_token");
  if (!newAccess) newAccess = nonEmptyText(response.data, "token");
  if (!newAccess) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Token refresh answered without an access token"));
    co_return false;
  }
  // A sign-out (or another sign-in) while the server answered: its clear must stay the last word,
  // or the next start would be signed in as the user who left. The check and the queued write
  // happen without a wait between them, so a later sign-out's clear is queued behind this write.
  if (AuthService::sessionGeneration() != session) co_return false;
  const QString newRefresh = nonEmptyText(response.data, "refresh_token").value_or(refreshToken);
  co_await auth->saveTokens(*newAccess, newRefresh);
  co_return true;
}

namespace {
constexpr qsizetype kDebugDataLimit = 4000;
// A UTF-8 text this long holds more than the limit's characters (at most three bytes each).
constexpr qsizetype kDebugDataBytes = 3 * (kDebugDataLimit + 1);
}  // namespace

QString ApiService::_shortDebugData(const QString& text) {
  if (text.size() <= kDebugDataLimit) return text;
  return text.left(kDebugDataLimit) +
         QStringLiteral("... [truncated %1 chars]").arg(text.size() - kDebugDataLimit);
}

QString ApiService::_shortDebugData(const Json& value) {
  // Only the start of a large answer is written out: the whole text of the largest would hold
  // the window about as long as its parse.
  bool whole = false;
  QByteArray text;
  if (value.is_string()) {
    const std::string& string = value.get_ref<const std::string&>();
    whole = static_cast<qsizetype>(string.size()) <= kDebugDataBytes;
    text =
        QByteArray(string.data(), whole ? static_cast<qsizetype>(string.size()) : kDebugDataBytes);
  } else {
    text = json::dumpStart(value, kDebugDataBytes, &whole);
  }
  if (whole) return _shortDebugData(QString::fromUtf8(text));
  return QString::fromUtf8(text).left(kDebugDataLimit) + QStringLiteral("... [truncated]");
}

#include "api_service.moc"
