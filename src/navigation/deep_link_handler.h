#pragma once
// Links opened from outside, turned into routes of the router.
//
// Two link families are understood:
// - the application's own scheme: "orvik://qr/<code>" (the first path segment is the code),
//   "orvik://equipment/…" and "orvik://location/…" (the last path segment is the code, when any);
// - https links on the two web hosts of the build: "/event/show/<id>", "/qr/<code>" and
//   "/equipment/scan/<code>", with exactly these segments.
//
// Codes come from outside, so they are percent-encoded before they become part of a route: a "/",
// "?", "&" or "#" inside a code stays inside the code and cannot add segments, queries or
// fragments to the route. The router decodes them again for the screen.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <variant>

// Each target remembers the host of the web link it came from; none for the "orvik" scheme.
struct QrDeepLinkTarget {
  QString code;  // never empty
  std::optional<QString> host;
  bool operator==(const QrDeepLinkTarget&) const = default;
};

struct EquipmentDeepLinkTarget {
  std::optional<QString> code;  // none: the barcode search opens without a code
  std::optional<QString> host;
  bool operator==(const EquipmentDeepLinkTarget&) const = default;
};

struct EventShowDeepLinkTarget {
  qint64 eventId = 0;
  std::optional<QString> host;
  bool operator==(const EventShowDeepLinkTarget&) const = default;
};

using DeepLinkTarget =
    std::variant<QrDeepLinkTarget, EquipmentDeepLinkTarget, EventShowDeepLinkTarget>;

// The link's target, or none when no rule matches. Pure; `webHosts` defaults to the build's two.
std::optional<DeepLinkTarget> parseDeepLinkTarget(const QUrl& uri);
std::optional<DeepLinkTarget> parseDeepLinkTarget(const QUrl& uri, const QStringList& webHosts);

// The route a target opens, codes percent-encoded.
QString deepLinkRoute(const DeepLinkTarget& target);
// The host of the web link the target came from; none for the "orvik" scheme.
std::optional<QString> deepLinkHost(const DeepLinkTarget& target);

// Opens the link's target (without waiting; never fails):
// - no navigator yet: the link is dropped; no target: nothing happens;
// - a link of the "orvik" scheme is pushed at once (the redirect decides while signed out);
// - a web link for another host than the stored server's asks whether to switch servers;
// - a web link for the current server is pushed while signed in, else it becomes the pending deep
//   link that the redirect opens after the sign-in.
void handleDeepLink(const QUrl& uri);
// The same, finishing when the link has been handled (the server-switch question answered).
QCoro::Task<void> openDeepLink(QUrl uri);
