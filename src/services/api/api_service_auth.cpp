// Sign-in and account endpoints of ApiService: password and second-factor sign-in, the e-mailed
// code, sign-out, sign-in approval, the user's own record, error-report upload and the clock drift
// check.
//
// None of these fail (except logout, when the tokens cannot be cleared): every failure becomes the
// method's failure value, so the sign-in flow always ends with an outcome it can show.

#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <cstdlib>
#include <stdexcept>

#include "models/auth/login_outcome.h"
#include "platform/secure_store/secure_store.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/object_gone.h"

namespace {

using json::str;

// A member read as text: JSON strings as they are, any other value in its JSON text form.
QString answerTextForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// A member that must be text: none when absent (or null), the text otherwise; a value of another
// kind throws, which the sign-in methods turn into the outcome `network`.
std::optional<QString> requiredText(const Json& object, json::Keys keys, const char* what) {
  const Json* value = json::find(object, keys);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw std::runtime_error(std::string(what) + " is not a text");
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, json::Keys keys) {
  const Json* value = json::find(object, keys);
  if (!value) return std::nullopt;
  return answerTextForm(*value);
}

bool isTrue(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

http::RequestOptions postJson(const char* path, Json body) {
  http::RequestOptions options;
  options.method = "POST";
  options.path = QString::fromLatin1(path);
  options.body = std::move(body);
  return options;
}

// Only the debug log uses it, which a release build leaves out.
[[maybe_unused]] QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace

std::optional<QDateTime> api_endpoints::parseHttpDate(const QByteArray& value) {
  const QString text = QString::fromLatin1(value).trimmed();
  const QLocale c = QLocale::c();
  for (const QString& format : {QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"),
                                QStringLiteral("dddd, dd-MMM-yy hh:mm:ss 'GMT'"),
                                QStringLiteral("ddd MMM d hh:mm:ss yyyy")}) {
    QDateTime time = c.toDateTime(text.simplified(), format);
    if (time.isValid()) {
      time.setTimeZone(QTimeZone::utc());
      if (format.contains(QLatin1String("yy ")) && time.date().year() < 1970) {
        time = time.addYears(100);
      }
      return time;
    }
  }
  const QDateTime rfc2822 = QDateTime::fromString(text, Qt::RFC2822Date);
  if (rfc2822.isValid()) return rfc2822;
  return std::nullopt;
}

QCoro::Task<bool> ApiService::_persistTokensFrom(Json answer) {
  const std::optional<QString> access =
      requiredText(answer, {"access_token", "token"}, "access_token");
  const std::optional<QString> refresh = requiredText(answer, {"refresh_token"}, "refresh_token");
  if (!access || access->isEmpty() || !refresh || refresh->isEmpty()) co_return false;
  const std::optional<QString> userId = optionalText(answer, {"userId", "user_id"});
  const std::optional<QString> userName =
      requiredText(answer, {"userName", "user_name"}, "userName");
  const std::optional<QString> groupId = optionalText(answer, {"groupId", "group_id"});
  const std::optional<QString> groupName =
      requiredText(answer, {"groupName", "group_name"}, "groupName");
  // A new session: whatever the account signed in before still has under way must not go on under
  // this one. The save is queued before any request of the new session can read a token.
  AuthService::beginNewSession();
  co_await _auth->saveTokens(*access, *refresh, userId, userName, groupId, groupName);
  co_return true;
}

QCoro::Task<LoginOutcome> ApiService::login(QString userName, QString password) {
  QPointer<ApiService> self(this);
  ORVIK_DEBUG_LOG(QStringLiteral("🔐 Attempting login for user: ") + userName);
  try {
    // (Bodies are built before the co_await: GCC mishandles braced lists inside one.)
    http::RequestOptions request =
        postJson("/auth/login", Json{{"username", str(userName)}, {"password", str(password)}});
    const http::HttpResponse response = co_await send(std::move(request));
    if (!self) co_return LoginFailure::of(LoginFailureReason::network);
    if (response.statusCode != 200 || response.data.is_null()) {
      co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
    }
    const Json& body = response.data;
    if (!body.is_object()) throw std::runtime_error("the sign-in answer is not an object");
    if (isTrue(body, "mfa_required")) {
      const std::optional<QString> challenge = requiredText(body, {"challenge"}, "challenge");
      if (!challenge || challenge->isEmpty()) {
        co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
      }
      QStringList methods;
      if (const Json* list = json::find(body, {"methods"})) {
        if (!list->is_array()) throw std::runtime_error("methods is not a list");
        for (const Json& method : *list) methods << answerTextForm(method);
      }
      co_return LoginMfaRequired{*challenge, methods};
    }
    const bool stored = co_await self->_persistTokensFrom(body);
    if (!stored) co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
    co_return LoginSuccess{isTrue(body, "enrollment_required")};
  } catch (const http::RequestFailure& failure) {
    // The server refuses a wrong name or password with 401. That is a refused sign-in, not a
    // connection problem, and the user must be told so.
    if (failure.statusCode() == 401) {
      co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
    }
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Login error: ") + QString::fromUtf8(failure.what()));
  } catch (const SecureStoreError&) {
    // The server let the user in, but the session cannot be kept (no keyring, or one that
    // refused): the caller says so rather than blaming the connection.
    throw;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Login error: ") + failureText(std::current_exception()));
  }
  co_return LoginFailure::of(LoginFailureReason::network);
}

QCoro::Task<LoginOutcome> ApiService::loginVerify(QString challenge, QString code) {
  QPointer<ApiService> self(this);
  try {
    http::RequestOptions request =
        postJson("/auth/login-verify", Json{{"challenge", str(challenge)}, {"code", str(code)}});
    const http::HttpResponse response = co_await send(std::move(request));
    if (!self) co_return LoginFailure::of(LoginFailureReason::network);
    if (response.statusCode != 200 || response.data.is_null()) {
      co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
    }
    if (!response.data.is_object()) throw std::runtime_error("the verify answer is not an object");
    const bool stored = co_await self->_persistTokensFrom(response.data);
    if (!stored) co_return LoginFailure::of(LoginFailureReason::invalidCredentials);
    co_return LoginSuccess{isTrue(response.data, "enrollment_required")};
  } catch (const http::RequestFailure& failure) {
    if (failure.response() && failure.statusCode()) {
      const Json& body = failure.response()->data;
      std::optional<QString> error;
      if (body.is_object() && body.contains("error")) error = answerTextForm(body["error"]);
      const int status = *failure.statusCode();
      if (status == 429) co_return LoginFailure::of(LoginFailureReason::tooManyAttempts);
      if (status == 401) {
        co_return LoginFailure::of(error && error->contains(QLatin1String("challenge"))
                                       ? LoginFailureReason::expiredChallenge
                                       : LoginFailureReason::invalidCode);
      }
      ORVIK_DEBUG_LOG(QStringLiteral("❌ loginVerify error: ") + QString::fromUtf8(failure.what()));
    }
  } catch (const SecureStoreError&) {
    throw;  // as in login
  } catch (const std::exception&) {
    // An answer that cannot be read counts as no answer.
  }
  co_return LoginFailure::of(LoginFailureReason::network);
}

QCoro::Task<bool> ApiService::mfaSendEmail(QString challenge) {
  try {
    http::RequestOptions request =
        postJson("/auth/mfa-send-email", Json{{"challenge", str(challenge)}});
    const http::HttpResponse response = co_await send(std::move(request));
    co_return response.statusCode == 200;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<void> ApiService::logout() {
  QPointer<ApiService> self(this);
  AuthService* auth = _auth;
  // The session ends here, before anything is awaited: a refresh answered from now on stores
  // nothing, and requests still on the wire are cut off instead of answering into the next session.
  AuthService::beginNewSession();
  _client->abortAll();
  std::optional<QString> refreshToken;
  try {
    refreshToken = co_await auth->getRefreshToken();
  } catch (const std::exception&) {
    // Telling the server is a courtesy; the tokens are cleared below in any case.
  }
  if (!self) throw ObjectGone("the server client was closed during sign-out");
  if (refreshToken && !refreshToken->isEmpty()) {
    try {
      http::RequestOptions request =
          postJson("/auth/logout", Json{{"refresh_token", str(*refreshToken)}});
      co_await _refreshClient->send(std::move(request));
    } catch (const std::exception&) {
      // The server forgets the token by itself; it is cleared here in any case.
    }
    if (!self) throw ObjectGone("the server client was closed during sign-out");
  }
  co_await auth->clearTokens();
}

QCoro::Task<PushRespondResult> ApiService::pushLoginRespond(QString challenge, int selectedNumber) {
  try {
    http::RequestOptions request =
        postJson("/auth/push-login-respond",
                 Json{{"challenge", str(challenge)}, {"selectedNumber", selectedNumber}});
    const http::HttpResponse response = co_await send(std::move(request));
    co_return response.statusCode == 200 ? PushRespondResult::approved : PushRespondResult::error;
  } catch (const http::RequestFailure& failure) {
    if (failure.statusCode() == 400) co_return PushRespondResult::wrongNumber;
    if (failure.statusCode() == 403) co_return PushRespondResult::forbidden;
  } catch (const std::exception&) {
    // An answer that cannot be read is an error like any other.
  }
  co_return PushRespondResult::error;
}

QCoro::Task<std::optional<Json>> ApiService::fetchMe() {
  try {
    http::RequestOptions options;
    options.path = QStringLiteral("/data/me");
    const http::HttpResponse response = co_await send(std::move(options));
    if (response.statusCode == 200 && response.data.is_object()) co_return response.data;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ fetchMe error: ") + failureText(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<bool> ApiService::reportError(Json report) {
  try {
    const http::HttpResponse response =
        co_await send(postJson("/api/v2/errors", std::move(report)));
    co_return response.statusCode == 200 || response.statusCode == 201;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<std::optional<std::chrono::milliseconds>> ApiService::checkClockDrift() {
  try {
    http::RequestOptions options;
    options.path = QStringLiteral("/api/v2/qr/games");
    options.receiveTimeout = std::chrono::seconds(4);
    const http::HttpResponse response = co_await send(std::move(options));
    const std::optional<QByteArray> date = response.header("date");
    if (!date) co_return std::nullopt;
    const std::optional<QDateTime> serverTime = api_endpoints::parseHttpDate(*date);
    if (!serverTime) co_return std::nullopt;
    co_return std::chrono::milliseconds(std::abs(serverTime->msecsTo(Clock::instance().now())));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}
