#pragma once
// How every request that carries the bearer token is built: the media views ask for a picture or
// other media file of the server through buildMediaRequest, the server client sets its header
// through bearerHeaderFor.
//
// The bearer token goes only to the current server: the header is added only when the URL has the
// server's scheme, host and port. A server-supplied media path that does not begin with a single
// "/" ("@other.host/a.jpg", "//other.host/a.jpg", "evil.example/x", ...) is refused outright: no
// URL, nothing requested, the view shows its placeholder.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

using MediaHeader = QPair<QByteArray, QByteArray>;

struct MediaRequest {
  QUrl url;
  QList<MediaHeader> headers;
};

// True when both URLs have the same scheme, host (both without regard to case) and port (the
// scheme's default port when none is written).
bool isSameOrigin(const QUrl& a, const QUrl& b);

// The "Authorization: Bearer <token>" header for a request to `target`: none without a token, or
// when `target` is not on `origin` (the base URL of the client that sends it). A stored empty token
// is sent as it is: the server answers for it.
std::optional<MediaHeader> bearerHeaderFor(const QUrl& target, const QUrl& origin,
                                           const std::optional<QString>& token);

// The request for the media `path` on the current server (ApiConfig::mediaUrl); the bearer header
// when a non-empty token is given. A refused or empty path gives an empty URL and no header; a
// refused one says so in the log, once per address (a view asks again at each repaint).
MediaRequest buildMediaRequest(const QString& path, const std::optional<QString>& token);

// The request for an address already made: the bearer header only when `url` is on the current
// server.
MediaRequest mediaRequestForUrl(const QUrl& url, const std::optional<QString>& token);

// The request for a picture address taken from an answer, the one rule of every view that shows
// one: a path of the server ("/…") on its base address, an http or https address with a host as it
// is (the bearer header only for the current server). Anything else names no picture of a server
// (a `file:` address, another scheme, a local or relative path): refused at once with a log line,
// an empty request, so no local file is ever read for an answer.
MediaRequest outsideMediaRequest(const QString& address, const std::optional<QString>& token);
