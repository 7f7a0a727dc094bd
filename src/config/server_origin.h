#pragma once
// Which server a base URL names, as one comparable text. Queued and cached data, the stored
// sign-in owner and the sync marks are each kept for one server; two spellings of the same server
// ("HTTPS://Camp.example:443/" and "https://camp.example") must count as one, and two servers
// behind one host on different ports or path prefixes as two.

#include <QString>

// Scheme and host in lower case, the port always written (the scheme's default when none is
// given), then the path without trailing slashes. A text that is not an http(s) URL with a host
// is answered trimmed, as it is, so it still differs from every real server.
QString serverOriginKey(const QString& baseUrl);

// How a server is named to the user: scheme, host, the port unless it is the scheme's default, and
// the path prefix, so that two servers serverOriginKey tells apart are never named alike (two camp
// servers on one machine differ by their ports). A text that does not parse as a URL is answered
// as it is; a URL without a host gives the empty text.
QString serverDisplayName(const QString& url);
