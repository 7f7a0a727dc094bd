#pragma once
// Where the server is: the base URL in use, the built-in default server, the fixed hosts that do
// not follow the chosen server, and the builders of request paths and absolute URLs.
//
// A base URL is an origin (scheme, host, optional port) without a trailing slash; every path begins
// with "/". Media addresses are resolved on the base URL (see mediaUrl); the other absolute URLs
// are concatenations of the base URL and a path of this client's own. The fixed hosts are settings
// of the build (see cmake/orvik_app.cmake); tests may replace them at run time.

#include <QString>
#include <QStringList>
#include <optional>

class ApiConfig {
 public:
  ApiConfig() = delete;

  // The built-in default server: an https origin without a trailing slash.
  static QString defaultBaseUrl();

  // The base URL in use: the default until the server client is built with a saved URL or the user
  // picks a server.
  static QString currentBaseUrl();
  static void setCurrentBaseUrl(const QString& baseUrl);

  // A server address as the user typed it, made into a base URL: trimmed, with an http or https
  // scheme (http when none is typed) and a host, without query or fragment, trailing slashes
  // removed. None when it is not such an address.
  static std::optional<QString> normalizeBaseUrl(const QString& typed);

  // ---- Fixed hosts ----
  struct FixedHosts {
    QString downloadOrigin;  // version manifest and public server list
    QString chatWsEndpoint;  // wss URL without path
    QStringList webHosts;    // the two hosts whose https links the application opens
  };
  static FixedHosts fixedHosts();
  static void setFixedHosts(FixedHosts hosts);  // for tests
  static void resetForTests();                  // the build's hosts and the default base URL again

  static QString versionCheckUrl();          // download origin + "/download/version.json"
  static QString versionCheckFallbackUrl();  // current base URL + "/app/version.json"
  static QString serverListUrl();            // download origin + "/servers.json"
  static QStringList webHosts();

  // ---- Absolute URLs ----
  // The server media `path` as an address on the current server: resolved below the base URL when
  // it begins with a single "/", kept when it is an absolute http(s) address on the current
  // server. Empty for any other path (it would name another server). The token is never put into
  // the URL; callers send it as a header (config/media_request.h).
  static QString mediaUrl(const QString& path, const std::optional<QString>& token = std::nullopt);
  // A library sound's file, played without a token: a full http(s) address unchanged (the library
  // may keep its files elsewhere), any other `url` as mediaUrl resolves it on the current server.
  static QString soundFileUrl(const QString& url);
  // The chat socket's URL with the percent-encoded token: the fixed chat endpoint for the built-in
  // server, else the current server's own origin. Never logged: it carries the token.
  static QString chatWsUrlWithToken(const QString& token);

  // ---- Paths relative to the base URL ----
  static QString eventDetailEndpoint(qint64 id);
  static QString reactionsEndpoint(qint64 id);
  static QString camperDetailEndpoint(qint64 id);
  static QString camperPhotoEndpoint(qint64 id);
  static QString linkAttachmentEndpoint(qint64 first, qint64 second);
  static QString notificationDetailEndpoint(qint64 id);
  static QString karmaPersonDetail(qint64 id);
  static QString karmaHistory(qint64 id);
  static QString karmaGiven(qint64 id);
  static QString pollDetailEndpoint(qint64 id);
  static QString pollCloseEndpoint(qint64 id);
  static QString pollVoteEndpoint(qint64 id);
  static QString wishDetailEndpoint(qint64 id);
  static QString reportDetailEndpoint(qint64 id);
  static QString reportDownloadEndpoint(qint64 id);
  static QString equipmentItemsEndpoint(qint64 groupId);
  static QString equipmentItemDetailEndpoint(qint64 itemId);
  static QString equipmentItemAttachmentsEndpoint(qint64 itemId);
  static QString equipmentItemAttachmentUploadEndpoint(qint64 itemId);
  static QString equipmentItemMainPhotoEndpoint(qint64 itemId);
  static QString equipmentAttachmentDeleteEndpoint(qint64 attachmentId);
  static QString equipmentItemServiceEndpoint(qint64 itemId);
  static QString equipmentServiceEntryEndpoint(qint64 recordId);
  static QString equipmentItemLoansEndpoint(qint64 itemId);
  static QString equipmentLoanDetailEndpoint(qint64 loanId);
  static QString equipmentLocationsByGroupEndpoint(qint64 groupId);
  static QString equipmentLocationDetailEndpoint(qint64 locationId);
  // The room name is URI-component encoded.
  static QString chatRoomMembersEndpoint(const QString& room);
  static QString gameSession(qint64 id);
  static QString gameRespond(qint64 id);
  static QString gameSetup(qint64 id);
  static QString gameMove(qint64 id);
  static QString gameChat(qint64 id);
  static QString gameChatRead(qint64 id);
  static QString federationServerPlayers(qint64 id);
  static QString creativeGameTurns(qint64 id);
  static QString creativeGameJoin(qint64 id);
  static QString creativeGameFinish(qint64 id);
  static QString qrGameDetail(qint64 id);
  static QString qrProgress(qint64 id);
  static QString qrScoreboard(qint64 id);
  static QString qrGameStart(qint64 id);
  static QString qrGameEnd(qint64 id);
  static QString qrCheckpointCreate(qint64 gameId);
  static QString qrCheckpoints(qint64 gameId);
  static QString qrCheckpointById(qint64 checkpointId);
  static QString qrTeams(qint64 gameId);
  static QString qrTeamById(qint64 teamId);
  static QString qrTeamAssign(qint64 teamId);
  static QString qrLoginCode(qint64 personId);
  static QString qrLoginCodeRegenerate(qint64 personId);
  static QString explorerCellDetail(const QString& cellId);
  static QString explorerSharingViewer(qint64 viewerId);
  // The sound id is URI-component encoded.
  static QString soundDeleteEndpoint(const QString& soundId);
  static QString soundApproveEndpoint(const QString& soundId);
  static QString soundRejectEndpoint(const QString& soundId);
  // These three carry their query in the path, in this order.
  static QString arcadeLeaderboard(const QString& game, const QString& variant);
  static QString wordsDaily(const QString& game, int minLength, int maxLength);
  static QString wordsPool(const QString& game, int minLength, int maxLength);
};
