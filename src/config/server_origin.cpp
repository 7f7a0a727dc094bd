/*
 * Reduces a base URL to one of two texts: a key for comparing servers, or a shorter name for
 * display. Both parse strictly, lower the scheme and host and cut trailing slashes from the path;
 * they differ in whether a default port is written out.
 */
#include "config/server_origin.h"

#include <QUrl>

#include "config/api_config.h"

QString serverOriginKey(const QString& baseUrl) {
  // The same address typed with or without its http scheme is one server.
  const QString text = ApiConfig::normalizeBaseUrl(baseUrl).value_or(baseUrl.trimmed());
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return text;
  }
  const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
  QString path = url.path(QUrl::FullyEncoded);
  while (path.endsWith(u'/')) path.chop(1);
  // With scheme HTTP, host Camp.example and path /a/ the key ends in camp.example:80/a.
  return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() +
         QStringLiteral(":") + QString::number(url.port(defaultPort)) + path;
}

QString serverDisplayName(const QString& url) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid()) return url;
  if (parsed.host().isEmpty()) return {};
  const QString scheme = parsed.scheme().toLower();
  // port() also gives -1 when none is written, so under another scheme any written port is shown.
  const int defaultPort = scheme == QLatin1String("https")  ? 443
                          : scheme == QLatin1String("http") ? 80
                                                            : -1;
  QString text = parsed.host().toLower();
  if (!scheme.isEmpty()) text = scheme + QStringLiteral("://") + text;
  if (parsed.port() != -1 && parsed.port() != defaultPort)
    text += u':' + QString::number(parsed.port());
  QString path = parsed.path();
  while (path.endsWith(u'/')) path.chop(1);
  return text + path;
}
