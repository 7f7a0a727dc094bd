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
