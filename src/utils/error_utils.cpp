#include "utils/error_utils.h"

#include "platform/http/http_types.h"
#include "utils/json.h"

namespace {

const QString kSeparator = QStringLiteral(" \u2014 ");
constexpr qsizetype kFallbackLimit = 300;

QString reasonText(http::FailureKind kind) {
  switch (kind) {
    case http::FailureKind::connectionTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout:
      return QStringLiteral("Server neodpovídá (timeout)");
    case http::FailureKind::badCertificate:
      return QStringLiteral("Neplatný certifikát serveru");
    case http::FailureKind::cancel:
      return QStringLiteral("Požadavek zrušen");
    case http::FailureKind::connectionError:
      return QStringLiteral("Bez připojení k serveru");
    case http::FailureKind::badResponse:
    case http::FailureKind::unknown:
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

QString describeRequestFailure(const http::RequestFailure& failure) {
  const http::RequestOptions& request = failure.request();
  const QUrl uri = request.uri.isValid() ? request.uri : QUrl(request.path);
  const QString requestText =
      QString::fromLatin1(request.method) + u' ' + uri.path(QUrl::FullyEncoded);
  const auto& response = failure.response();
  if (!response) return reasonText(failure.kind()) + kSeparator + requestText;
  const QString status =
      response->statusCode ? QString::number(*response->statusCode) : QStringLiteral("null");
  return QStringLiteral("HTTP ") + status + u' ' + requestText + kSeparator +
         serverErrorText(response->data);
}

}  // namespace

QString describeError(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const http::RequestFailure*>(&error)) {
    return describeRequestFailure(*failure);
  }
  return QString::fromUtf8(error.what());
}

QString describeError(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("Neznámá chyba");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (const QString& text) {
    return text;
  } catch (const char* text) {
    return QString::fromUtf8(text);
  } catch (...) {
  }
  return QStringLiteral("Neznámá chyba");
}
