// The one-line Czech text of a request failure (see utils/error_utils.h): the reason when no answer
// came, else the status and the server's own error text, with the method and path of the request.
// An answer refused for its size names that, in the user's language: the body the server's text
// would come from was never kept.

#include "l10n/app_localizations.h"
#include "platform/http/http_types.h"
#include "utils/json.h"

namespace http {

namespace {

const QString kSeparator = QStringLiteral(" \u2014 ");
constexpr qsizetype kFallbackLimit = 300;

QString reasonText(FailureKind kind) {
  switch (kind) {
    case FailureKind::connectionTimeout:
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
      return QStringLiteral("Server neodpovídá (timeout)");
    case FailureKind::badCertificate:
      return QStringLiteral("Neplatný certifikát serveru");
    case FailureKind::cancel:
      return QStringLiteral("Požadavek zrušen");
    case FailureKind::connectionError:
      return QStringLiteral("Bez připojení k serveru");
    case FailureKind::tooLarge:
      // Not a fault of the connection: the user should not look for one.
      return AppLocalizations::pair(QStringLiteral("Odpověď serveru je příliš velká"),
                                    QStringLiteral("The server's answer is too large"));
    case FailureKind::badResponse:
    case FailureKind::unknown:
      break;
  }
  return QStringLiteral("Chyba připojení");
}

QString textForm(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return json::qstr(value.get<std::string>());
  return QString::fromUtf8(json::dump(value));
}

// The first `limit` characters, without splitting a surrogate pair at the cut.
QString cut(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

std::optional<QString> nonEmptyString(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    return std::nullopt;
  return json::qstr(it->get<std::string>());
}

QString serverErrorText(const Json& body) {
  if (body.is_object()) {
    if (const auto error = nonEmptyString(body, "error")) {
      QString text = *error;
      std::optional<QString> detail;
      const auto details = body.find("details");
      if (details != body.end()) {
        if (details->is_string()) {
          detail = nonEmptyString(body, "details");
        } else if (details->is_object()) {
          detail = nonEmptyString(*details, "message");
        }
      }
      if (detail) text += QStringLiteral(" (") + *detail + u')';
      return text;
    }
  }
  return cut(textForm(body), kFallbackLimit);
}

QString describeRequestFailure(const RequestFailure& failure) {
  const RequestOptions& request = failure.request();
  const QUrl uri = request.uri.isValid() ? request.uri : QUrl(request.path);
  const QString requestText =
      QString::fromLatin1(request.method) + u' ' + uri.path(QUrl::FullyEncoded);
  const auto& response = failure.response();
  if (!response || failure.kind() == FailureKind::tooLarge)
    return reasonText(failure.kind()) + kSeparator + requestText;
  const QString status =
      response->statusCode ? QString::number(*response->statusCode) : QStringLiteral("null");
  return QStringLiteral("HTTP ") + status + u' ' + requestText + kSeparator +
         serverErrorText(response->data);
}

// The reason, or the status with the server's own text: the request line is for the logs.
QString describeRequestFailureForUser(const RequestFailure& failure) {
  const auto& response = failure.response();
  if (!response || failure.kind() == FailureKind::tooLarge) return reasonText(failure.kind());
  const QString status =
      response->statusCode ? QString::number(*response->statusCode) : QStringLiteral("null");
  const QString server = serverErrorText(response->data);
  return QStringLiteral("HTTP ") + status + (server.isEmpty() ? QString() : kSeparator + server);
}

}  // namespace

QString RequestFailure::describe() const { return describeRequestFailure(*this); }
QString RequestFailure::describeForUser() const { return describeRequestFailureForUser(*this); }

}  // namespace http
