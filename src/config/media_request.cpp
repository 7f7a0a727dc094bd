#include "config/media_request.h"

#include "config/api_config.h"

namespace {

int portOrDefault(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.port(scheme == QLatin1String("https") ? 443 : 80);
}

}  // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  return a.isValid() && b.isValid() && !a.host().isEmpty() &&
         a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         portOrDefault(a) == portOrDefault(b);
}

MediaRequest buildMediaRequest(const QString& path, const std::optional<QString>& token) {
  MediaRequest request;
  if (path.isEmpty()) return request;
  request.url = QUrl(ApiConfig::mediaUrl(path));
  if (token && !token->isEmpty() && isSameOrigin(request.url, QUrl(ApiConfig::currentBaseUrl()))) {
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
  }
  return request;
}
