#pragma once
// How every view asks for a picture or other media file of the server: the URL (the current base
// URL followed by the media path, as ApiConfig::mediaUrl builds it) and the request headers.
//
// The bearer token goes only to the current server: the header is added only when the built URL
// has the base URL's scheme, host and port. A path that turns the concatenation into another
// address ("@other.host/a.jpg", "evil.example/x" after a base without a port, ...) is still
// requested, but without the token.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

struct MediaRequest {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
};

// True when both URLs have the same scheme, host (both without regard to case) and port (the
// scheme's default port when none is written).
bool isSameOrigin(const QUrl& a, const QUrl& b);

// The request for `path` on the current server; the "Authorization: Bearer <token>" header when a
// non-empty token is given and the URL stays on the current server. An empty path gives an empty
// URL (nothing to load).
MediaRequest buildMediaRequest(const QString& path, const std::optional<QString>& token);
