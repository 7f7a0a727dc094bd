/*
 * Decides for a media request whether an address may be fetched and whether the bearer token goes
 * with it. A picture address enters through outsideMediaRequest, which hands server paths to
 * buildMediaRequest and full web addresses to mediaRequestForUrl. Accepted addresses of both
 * routes end in mediaRequestForUrl, where bearerHeaderFor compares the target with the current
 * base address. A refusal is an empty MediaRequest and a log line.
 */
#include "config/media_request.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "config/api_config.h"

namespace {

int mediaOriginPort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // Without a written port https counts as 443 and any other scheme as 80, so camp.example and
  // camp.example:443 are one origin over https.
  return url.port(scheme == QLatin1String("https") ? 443 : 80);
}

// Every refused address says so once in the log: a view repaints often, and its address with it.
// Only the scheme is named: the rest of an address may carry a token or a private path.
void logRefusedMediaAddress(const QString& address) {
  static QMutex guard;
  static QSet<QString> logged;
  constexpr qsizetype kLoggedAtMost = 256;
  {
    const QMutexLocker lock(&guard);
    if (logged.contains(address)) return;
    // Emptying the full set bounds its memory; the price is that an address seen before may be
    // logged again.
    if (logged.size() >= kLoggedAtMost) logged.clear();
    logged.insert(address);
  }
  qWarning().noquote() << "Refused a media address that names no file of the server (scheme"
                       << QUrl(address).scheme().left(16) << ")";
}

}  // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  return a.isValid() && b.isValid() && !a.host().isEmpty() &&
         a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         mediaOriginPort(a) == mediaOriginPort(b);
}

std::optional<MediaHeader> bearerHeaderFor(const QUrl& target, const QUrl& origin,
                                           const std::optional<QString>& token) {
  if (!token || !isSameOrigin(target, origin)) return std::nullopt;
  return MediaHeader{QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()};
}

MediaRequest mediaRequestForUrl(const QUrl& url, const std::optional<QString>& token) {
  MediaRequest request;
  request.url = url;
  // bearerHeaderFor would turn an empty token into a Bearer header with nothing after it, so that
  // case ends here.
  if (!token || token->isEmpty()) return request;
  if (const auto header = bearerHeaderFor(url, QUrl(ApiConfig::currentBaseUrl()), token)) {
    request.headers.append(*header);
  }
  return request;
}

MediaRequest buildMediaRequest(const QString& path, const std::optional<QString>& token) {
  const QString url = ApiConfig::mediaUrl(path);
  if (url.isEmpty()) {
    if (!path.isEmpty()) logRefusedMediaAddress(path);
    return {};
  }
  return mediaRequestForUrl(QUrl(url), token);
}

MediaRequest outsideMediaRequest(const QString& address, const std::optional<QString>& token) {
  if (address.isEmpty()) return {};
  // Two leading slashes would name another host; such a text has no scheme and falls through to
  // the refusal below.
  if (address.startsWith(u'/') && !address.startsWith(QLatin1String("//"))) {
    // Refused there with its log line when it names no file of the server.
    return buildMediaRequest(address, token);
  }
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
      !url.host().isEmpty() && url.userInfo().isEmpty()) {
    return mediaRequestForUrl(url, token);
  }
  logRefusedMediaAddress(address);
  return {};
}
