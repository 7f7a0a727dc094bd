#include "config/api_config.h"

#include <QUrl>

#include "config/media_request.h"

// Settings of the build (cmake/orvik_app.cmake); the fallbacks keep a build without them working.
#ifndef ORVIK_DEFAULT_BASE_URL
#define ORVIK_DEFAULT_BASE_URL "https://server.orvik.example"
#endif
#ifndef ORVIK_DOWNLOAD_ORIGIN
#define ORVIK_DOWNLOAD_ORIGIN "https://download.orvik.example"
#endif
#ifndef ORVIK_CHAT_WS_ENDPOINT
#define ORVIK_CHAT_WS_ENDPOINT "wss://chat.orvik.example"
#endif
#ifndef ORVIK_PUBLIC_WEB_HOST
#define ORVIK_PUBLIC_WEB_HOST "www.orvik.example"
#endif

namespace {

ApiConfig::FixedHosts buildHosts() {
  return {QStringLiteral(ORVIK_DOWNLOAD_ORIGIN), QStringLiteral(ORVIK_CHAT_WS_ENDPOINT),
          QStringList{QUrl(QStringLiteral(ORVIK_DEFAULT_BASE_URL)).host(),
                      QStringLiteral(ORVIK_PUBLIC_WEB_HOST)}};
}

ApiConfig::FixedHosts& hosts() {
  static ApiConfig::FixedHosts value = buildHosts();
  return value;
}

std::optional<QString>& currentBase() {
  static std::optional<QString> value;
  return value;
}

QString id(qint64 value) { return QString::number(value); }

// A text as one path segment, encoded as a URI component: everything but letters, digits and
// - _ . ! ~ * ' ( ) is percent-encoded (UTF-8), so a "/" or "?" in it cannot change the path.
QString uriComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

}  // namespace

QString ApiConfig::defaultBaseUrl() { return QStringLiteral(ORVIK_DEFAULT_BASE_URL); }

QString ApiConfig::currentBaseUrl() { return currentBase().value_or(defaultBaseUrl()); }

void ApiConfig::setCurrentBaseUrl(const QString& baseUrl) { currentBase() = baseUrl; }

std::optional<QString> ApiConfig::normalizeBaseUrl(const QString& typed) {
  QString text = typed.trimmed();
  const bool hasScheme = text.contains(QLatin1String("://"));
  while (text.endsWith(u'/')) text.chop(1);
  if (text.isEmpty()) return std::nullopt;
  // An address typed without a scheme ("127.0.0.1:8765", a camp's own machine) is a plain http
  // server; QUrl would take its host for a scheme.
  if (!hasScheme) text.prepend(QLatin1String("http://"));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
    return std::nullopt;
  }
  // Keep the address as typed (minus the slashes), so a path prefix of a proxied server survives.
  return text;
}

ApiConfig::FixedHosts ApiConfig::fixedHosts() { return hosts(); }

void ApiConfig::setFixedHosts(FixedHosts value) { hosts() = std::move(value); }

void ApiConfig::resetForTests() {
  hosts() = buildHosts();
  currentBase().reset();
}

QString ApiConfig::versionCheckUrl() {
  return hosts().downloadOrigin + QStringLiteral("/download/version.json");
}

QString ApiConfig::versionCheckFallbackUrl() {
  return currentBaseUrl() + QStringLiteral("/app/version.json");
}

QString ApiConfig::serverListUrl() {
  return hosts().downloadOrigin + QStringLiteral("/servers.json");
}

QStringList ApiConfig::webHosts() { return hosts().webHosts; }

QString ApiConfig::mediaUrl(const QString& path, const std::optional<QString>& token) {
  (void)token;  // sent by the caller as a header, never in the URL
  const QUrl base(currentBaseUrl() + u'/');
  if (!base.isValid() || base.host().isEmpty()) return {};
  QUrl url;
  if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    // A server may name its own files by their full address; one of any other place is refused.
    url = QUrl(path, QUrl::StrictMode);
    if (!url.userInfo().isEmpty()) return {};
  } else if (path.startsWith(u'/') && !path.startsWith(QLatin1String("//"))) {
    // Resolved below the base URL (a proxied server's path prefix stays); the "." keeps a first
    // segment with a colon from being read as a scheme of its own.
    url = base.resolved(QUrl(u'.' + path));
  } else {
    // "@host/x", "//host/x", ".host/x", "x": glued to the base these would name another server.
    return {};
  }
  if (!url.isValid() || !isSameOrigin(url, base)) return {};
  return url.toString(QUrl::FullyEncoded);
}

QString ApiConfig::soundFileUrl(const QString& url) {
  if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    return url;
  }
  return mediaUrl(url);
}

QString ApiConfig::chatWsUrlWithToken(const QString& token) {
  // The token goes only to the server in use: the fixed chat host serves the built-in server, any
  // other server its own origin (ws for http, wss for https).
  const QUrl base(currentBaseUrl());
  const QUrl fixedServer(defaultBaseUrl());
  QString endpoint = hosts().chatWsEndpoint;
  if (base.scheme() != fixedServer.scheme() || base.host() != fixedServer.host() ||
      base.port() != fixedServer.port()) {
    QUrl origin;
    origin.setScheme(base.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    origin.setHost(base.host());
    origin.setPort(base.port());
    origin.setPath(QStringLiteral("/"));
    endpoint = origin.toString();
  }
  return endpoint + QStringLiteral("?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

#define ORVIK_PATH(name, prefix) \
  QString ApiConfig::name(qint64 value) { return QStringLiteral(prefix) + id(value); }
#define ORVIK_PATH_SUFFIX(name, prefix, suffix)                         \
  QString ApiConfig::name(qint64 value) {                               \
    return QStringLiteral(prefix) + id(value) + QStringLiteral(suffix); \
  }

ORVIK_PATH(eventDetailEndpoint, "/api/v2/event/")
ORVIK_PATH(reactionsEndpoint, "/api/v2/reactions/")
ORVIK_PATH(camperDetailEndpoint, "/data/camper/")
ORVIK_PATH_SUFFIX(camperPhotoEndpoint, "/data/camper/", "/photo")
ORVIK_PATH(notificationDetailEndpoint, "/data/notifications/")
ORVIK_PATH(karmaPersonDetail, "/api/v2/karma/")
ORVIK_PATH(karmaHistory, "/api/v2/karma/history/")
ORVIK_PATH(karmaGiven, "/api/v2/karma/given/")
ORVIK_PATH(pollDetailEndpoint, "/api/v2/polls/")
ORVIK_PATH_SUFFIX(pollCloseEndpoint, "/api/v2/polls/", "/close")
ORVIK_PATH_SUFFIX(pollVoteEndpoint, "/api/v2/polls/", "/vote")
ORVIK_PATH(wishDetailEndpoint, "/api/v2/wishes/")
ORVIK_PATH(reportDetailEndpoint, "/api/v2/reports/")
ORVIK_PATH_SUFFIX(reportDownloadEndpoint, "/api/v2/reports/", "/download")
ORVIK_PATH(equipmentItemsEndpoint, "/api/v2/equipment/items/")
ORVIK_PATH(equipmentItemDetailEndpoint, "/api/v2/equipment/item/")
ORVIK_PATH_SUFFIX(equipmentItemAttachmentsEndpoint, "/api/v2/equipment/item/", "/attachments")
ORVIK_PATH_SUFFIX(equipmentItemAttachmentUploadEndpoint, "/api/v2/equipment/item/", "/attachment")
ORVIK_PATH_SUFFIX(equipmentItemMainPhotoEndpoint, "/api/v2/equipment/item/", "/main-photo")
ORVIK_PATH(equipmentAttachmentDeleteEndpoint, "/api/v2/equipment/attachment/")
ORVIK_PATH(equipmentItemServiceEndpoint, "/api/v2/equipment/service/")
ORVIK_PATH(equipmentServiceEntryEndpoint, "/api/v2/equipment/service-entry/")
ORVIK_PATH(equipmentItemLoansEndpoint, "/api/v2/equipment/loans/")
ORVIK_PATH(equipmentLoanDetailEndpoint, "/api/v2/equipment/loan/")
ORVIK_PATH(equipmentLocationsByGroupEndpoint, "/api/v2/equipment/locations/")
ORVIK_PATH(equipmentLocationDetailEndpoint, "/api/v2/equipment/location/")
ORVIK_PATH(gameSession, "/api/v2/game/sessions/")
ORVIK_PATH_SUFFIX(gameRespond, "/api/v2/game/session/", "/respond")
ORVIK_PATH_SUFFIX(gameSetup, "/api/v2/game/session/", "/setup")
ORVIK_PATH_SUFFIX(gameMove, "/api/v2/game/session/", "/move")
ORVIK_PATH_SUFFIX(gameChat, "/api/v2/game/session/", "/chat")
ORVIK_PATH_SUFFIX(gameChatRead, "/api/v2/game/session/", "/chat/read")
ORVIK_PATH_SUFFIX(federationServerPlayers, "/api/v2/federation/servers/", "/players")
ORVIK_PATH_SUFFIX(creativeGameTurns, "/api/v2/creative-games/", "/turns")
ORVIK_PATH_SUFFIX(creativeGameJoin, "/api/v2/creative-games/", "/join")
ORVIK_PATH_SUFFIX(creativeGameFinish, "/api/v2/creative-games/", "/finish")
ORVIK_PATH(qrGameDetail, "/api/v2/qr/game/")
ORVIK_PATH_SUFFIX(qrProgress, "/api/v2/qr/game/", "/progress")
ORVIK_PATH_SUFFIX(qrScoreboard, "/api/v2/qr/game/", "/scoreboard")
ORVIK_PATH_SUFFIX(qrGameStart, "/api/v2/qr/game/", "/start")
ORVIK_PATH_SUFFIX(qrGameEnd, "/api/v2/qr/game/", "/end")
ORVIK_PATH_SUFFIX(qrCheckpointCreate, "/api/v2/qr/game/", "/checkpoint")
ORVIK_PATH(qrCheckpoints, "/api/v2/qr/checkpoints/")
ORVIK_PATH(qrCheckpointById, "/api/v2/qr/checkpoint/")
ORVIK_PATH(qrTeams, "/api/v2/qr/teams/")
ORVIK_PATH(qrTeamById, "/api/v2/qr/team/")
ORVIK_PATH_SUFFIX(qrTeamAssign, "/api/v2/qr/team/", "/assign")
ORVIK_PATH(qrLoginCode, "/api/v2/qr/login-code/")
ORVIK_PATH_SUFFIX(qrLoginCodeRegenerate, "/api/v2/qr/login-code/", "/regenerate")
ORVIK_PATH(explorerSharingViewer, "/api/v2/explorer/sharing/")

#undef ORVIK_PATH
#undef ORVIK_PATH_SUFFIX

QString ApiConfig::linkAttachmentEndpoint(qint64 first, qint64 second) {
  return QStringLiteral("/data/attachments/") + id(first) + u'/' + id(second);
}

QString ApiConfig::chatRoomMembersEndpoint(const QString& room) {
  return QStringLiteral("/api/v2/chat/rooms/") + uriComponent(room) + QStringLiteral("/members");
}

QString ApiConfig::explorerCellDetail(const QString& cellId) {
  return QStringLiteral("/api/v2/explorer/cells/") + cellId;
}

// A sound id comes from the server or an administrator's typing: encoded, it names only its sound.
QString ApiConfig::soundDeleteEndpoint(const QString& soundId) {
  return QStringLiteral("/api/v2/admin/sounds/") + uriComponent(soundId);
}

QString ApiConfig::soundApproveEndpoint(const QString& soundId) {
  return QStringLiteral("/api/v2/admin/sounds/") + uriComponent(soundId) +
         QStringLiteral("/approve");
}

QString ApiConfig::soundRejectEndpoint(const QString& soundId) {
  return QStringLiteral("/api/v2/admin/sounds/") + uriComponent(soundId) +
         QStringLiteral("/reject");
}

QString ApiConfig::arcadeLeaderboard(const QString& game, const QString& variant) {
  return QStringLiteral("/api/v2/arcade/leaderboard?game=") + game + QStringLiteral("&variant=") +
         variant;
}

QString ApiConfig::wordsDaily(const QString& game, int minLength, int maxLength) {
  return QStringLiteral("/api/v2/words/daily?game=") + game +
         QStringLiteral("&pos=noun&min_length=") + QString::number(minLength) +
         QStringLiteral("&max_length=") + QString::number(maxLength);
}

QString ApiConfig::wordsPool(const QString& game, int minLength, int maxLength) {
  return QStringLiteral("/api/v2/words/pool?game=") + game +
         QStringLiteral("&count=50&min_length=") + QString::number(minLength) +
         QStringLiteral("&max_length=") + QString::number(maxLength) + QStringLiteral("&pos=noun");
}
