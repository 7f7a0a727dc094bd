/*
 * Gives the HTTP types their behaviour: a header list whose names match without regard to case,
 * form files built from a path or from bytes, and the failure a request ends with. Both form file
 * builders cut names through the same helper, so a directory never ends up in the file name. A
 * failure composes its texts once, in its constructor, from the request, the kind and the status.
 * Whether the server was out of reach is then decided from the kind alone, never from those texts.
 */
#include "platform/http/http_types.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace http {

// Going through set keeps one entry per name: of "Accept" and "accept" in one list, the later
// value wins.
Headers::Headers(std::initializer_list<std::pair<QByteArray, QByteArray>> items) {
  for (const auto& [name, value] : items) set(name, value);
}

// None means the header is absent; a header set to an empty value still returns that empty value.
std::optional<QByteArray> Headers::value(const QByteArray& name) const {
  for (const auto& [key, value] : _items) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

// A replaced header keeps its position and its first spelling: setting "Accept" and then "accept"
// leaves one entry, named "Accept", with the second value.
void Headers::set(const QByteArray& name, const QByteArray& value) {
  for (auto& item : _items) {
    if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
      item.second = value;
      return;
    }
  }
  _items.append({name, value});
}

void Headers::remove(const QByteArray& name) {
  _items.removeIf(
      [&](const auto& item) { return item.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// On a clash the value from `other` wins, so the defaults must be the list merged into, not the
// argument.
void Headers::merge(const Headers& other) {
  for (const auto& [name, value] : other.items()) set(name, value);
}

QString uploadFileName(const QString& path) {
  // QFileInfo splits at this platform's separators ("/" here, "/" and "\" on Windows).
  return QFileInfo(path).fileName();
}

QByteArray mediaTypeForFileName(const QString& fileName) {
  static const QMimeDatabase database;
  // MatchExtension goes by the name alone, so the file need not exist and its content is not read.
  const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return QByteArrayLiteral("application/octet-stream");
  return type.name().toLatin1();
}

FormFile FormFile::fromPath(const QString& path, const QString& fileName,
                            const QByteArray& contentType) {
  FormFile file;
  file.path = path;
  // Only the name is cut; `path` stays whole. With no name given, "/home/a/photo.png" yields
  // "photo.png".
  file.fileName = uploadFileName(fileName.isEmpty() ? path : fileName);
  file.contentType = contentType;
  return file;
}

FormFile FormFile::fromBytes(QByteArray bytes, const QString& fileName,
                             const QByteArray& contentType) {
  FormFile file;
  file.bytes = std::move(bytes);
  file.fileName = uploadFileName(fileName);
  file.contentType = contentType;
  return file;
}

QString failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::connectionTimeout:
      return QStringLiteral("connectionTimeout");
    case FailureKind::sendTimeout:
      return QStringLiteral("sendTimeout");
    case FailureKind::receiveTimeout:
      return QStringLiteral("receiveTimeout");
    case FailureKind::badCertificate:
      return QStringLiteral("badCertificate");
    case FailureKind::cancel:
      return QStringLiteral("cancel");
    case FailureKind::connectionError:
      return QStringLiteral("connectionError");
    case FailureKind::badResponse:
      return QStringLiteral("badResponse");
    case FailureKind::tooLarge:
      return QStringLiteral("tooLarge");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case FailureKind::unknown:
      break;
  }
  return QStringLiteral("unknown");
}

RequestFailure::RequestFailure(RequestOptions request, std::optional<HttpResponse> response,
                               FailureKind kind, QString message, std::exception_ptr cause)
    : _request(std::move(request)),
      _response(std::make_shared<const std::optional<HttpResponse>>(std::move(response))),
      _kind(kind),
      _message(std::move(message)),
      _cause(std::move(cause)) {
  // Reads the member because the parameter has already been moved from. The query and user info
  // are dropped, so values carried there stay out of both texts.
  const QString target = _request.uri.isValid()
                             ? _request.uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                             : _request.path;
  _stack = QStringLiteral("%1 %2 [%3]")
               .arg(QString::fromLatin1(_request.method), target, failureKindName(_kind));
  QString text = QStringLiteral("RequestFailure [%1]: %2 %3")
                     .arg(failureKindName(_kind), QString::fromLatin1(_request.method), target);
  if (const std::optional<int> status = statusCode())
    text += QStringLiteral(" (HTTP %1)").arg(*status);
  if (!_message.isEmpty()) text += QStringLiteral(": ") + _message;
  _what = text.toStdString();
}

bool isOutOfReach(const std::exception& error) {
  const auto* failure = dynamic_cast<const RequestFailure*>(&error);
  if (!failure) return false;
  switch (failure->kind()) {
    case FailureKind::connectionTimeout:
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
    case FailureKind::connectionError:
      return true;
    default:
      return false;
  }
}

bool isOutOfReach(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined, so this check has to come first.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isOutOfReach(e);
  } catch (...) {
    // Only a request failure can say that the server is out of reach.
    return false;
  }
}

}  // namespace http
