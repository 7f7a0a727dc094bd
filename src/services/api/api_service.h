#pragma once
// The one client of the Orvik server: every REST call of the application is a method of ApiService.
//
// Three HTTP clients share one option set (base URL, 30 s connect and receive time-outs, JSON
// content type, the device's User-Agent):
// - the main client carries the request interceptor (the bearer token, only towards the current
//   server's origin) and the error interceptor (a 401 asks for a token refresh and re-sends the
//   request once; failures with status 400, 405, 422 or 500 and above are reported as "caught"
//   error reports, except those of the error-report upload itself);
// - the refresh client has no interceptors; only "/auth/refresh" and "/auth/logout" use it, so
//   these two never trigger a refresh of their own and are never reported;
// - the plain client has no interceptors either; a request to an absolute URL on another origin
//   goes through it, so a token never leaves for a host that is not the current server.
//
// Every request of the main client belongs to the signed-in session it was made in
// (AuthService::sessionGeneration, stamped by the request interceptor): one whose session ended
// before its token was read, or while it waited for a token refresh, fails with the kind `cancel`
// instead of going out (or being re-sent) with the next user's token; its 401 neither refreshes
// nor signs anyone out. A 401 to a request that carried no token (a sign-in, a code check) is the
// caller's answer alone. A sign-out (logout) cuts off the main client's requests on the wire, and
// a refresh answered after it stores nothing.
//
// Endpoint methods are defined by family in their own files (api_service_auth.cpp, ...); this
// header declares them all. Everything runs on the one UI thread.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/event_reactions.h"
#include "platform/http/http_client.h"
#include "utils/json.h"

class AuthService;
class DeviceInfoService;
class LoginOutcome;  // models/login_outcome.h

// Records of the diary, camper, gallery and karma endpoints (models/…); callers include their
// headers.
struct Attachment;
struct Camper;
struct Event;
struct Group;
struct KarmaDashboardData;
struct KarmaGivenData;
struct KarmaHistory;
struct KarmaLeaderboardEntry;
struct KarmaPersonDetail;
struct PaginatedEvents;
struct SummaryData;
struct ChatPerson;
struct ChatRoomMember;
struct ChatRoomSummary;
struct ReportJob;                   // models/reports/report_job.h
enum class WishType;                // models/wish_box/wish.h
enum class CreativeGameMode;        // models/creative_game_records.h
enum class CreativeTurnActionType;  // models/creative_game_records.h
class QuizAnswers;                  // models/quiz_records.h
struct ChatUnreadEntry;

// One fetch of a game session's chat: the messages as the server sent them and the unread count.
struct GameChatPage {
  QList<Json> messages;
  qint64 nUnread = 0;
};

// The answer to a chat image upload.
struct ChatAttachmentUpload {
  qint64 attachmentId = 0;
  QString fileName;
};

// The word of the day of a word game, with the date the server gives it for.
struct DailyWord {
  QString date;
  QString word;
};

// The answer to a sign-in approval request.
enum class PushRespondResult { approved, wrongNumber, forbidden, error };

// ---- Login approval (api_service_login_approval.cpp) ----
// "PushRespondResult." + the value's name, e.g. "PushRespondResult.wrongNumber".
QString pushRespondResultText(PushRespondResult result);
// ---- end of login approval ----

class ApiService : public QObject {
  Q_OBJECT
 public:
  // Times of the token refresh; tests shorten them.
  struct RefreshTiming {
    std::chrono::milliseconds retryAfter429{2000};
    std::chrono::milliseconds lockStaleAfter{30000};
    std::chrono::milliseconds lockPollInterval{200};
    std::chrono::milliseconds lockGiveUpAfter{30000};
    // Where "token_refresh.lock" lives; empty: the application support directory.
    QString lockDirectory;
  };

  // `baseUrl`, when given and valid, also becomes ApiConfig's current base URL; otherwise
  // ApiConfig's current base URL is used.
  ApiService(AuthService* auth, DeviceInfoService* deviceInfo,
             std::optional<QString> baseUrl = std::nullopt, QObject* parent = nullptr);
  ~ApiService() override;

  // Called when the server refuses the session and it cannot be renewed. Started without waiting.
  std::function<void()> onUnauthorized;

  QString baseUrl() const;

  // Points every client and ApiConfig at another server, at once and without a request; stored
  // tokens stay. The URL goes through ApiConfig::normalizeBaseUrl: one without a scheme or host
  // throws std::invalid_argument and changes nothing.
  void changeServer(const QString& baseUrl);
  // The text that refuses a server address the server client cannot use, with the address.
  static QString invalidServerUrlText(const QString& baseUrl);

  http::HttpClient& client() { return *_client; }
  http::HttpClient& refreshClient() { return *_refreshClient; }
  http::HttpClient& plainClient() { return *_plainClient; }

  // Sends through the main client, or through the plain client when the request names an absolute
  // URL on another origin than the current server.
  QCoro::Task<http::HttpResponse> send(http::RequestOptions options);

  void setRefreshTiming(RefreshTiming timing) { _timing = std::move(timing); }
  const RefreshTiming& refreshTiming() const { return _timing; }

  // ---- Sign-in and account (api_service_auth.cpp) ----
  // A sign-in whose tokens cannot be stored because no keyring is reachable fails with that
  // SecureStoreError (unavailable()), not with an outcome.
  QCoro::Task<LoginOutcome> login(QString userName, QString password);
  QCoro::Task<LoginOutcome> loginVerify(QString challenge, QString code);
  QCoro::Task<bool> mfaSendEmail(QString challenge);
  QCoro::Task<void> logout();
  QCoro::Task<PushRespondResult> pushLoginRespond(QString challenge, int selectedNumber);
  QCoro::Task<std::optional<Json>> fetchMe();
  QCoro::Task<bool> reportError(Json report);
  QCoro::Task<std::optional<std::chrono::milliseconds>> checkClockDrift();

  // ---- Diary, people, gallery and karma (api_service_events.cpp, api_service_comments.cpp,
  // api_service_attachments.cpp, api_service_campers.cpp) ----
  //
  // Failures: "passes on" means the method's caller receives every failure (the HTTP client's
  // http::RequestFailure, a reader's RecordTypeError, or a std::runtime_error "Unexpected
  // response: <status>" for a completed exchange the method does not accept). Methods that fold
  // failures into an empty result say so.

  // One page (from 1) of 50 events with their details; only events changed after `modifiedSince`
  // (an ISO-8601 text) and of `year` when given. A completed exchange without the expected page
  // gives an empty page; a request failure or a page that breaks the format passes on.
  QCoro::Task<PaginatedEvents> fetchEvents(int page, std::optional<QString> modifiedSince = {},
                                           std::optional<int> year = {});
  // The event read from the whole answer body; none for another status or an empty body.
  QCoro::Task<std::optional<Event>> fetchEventDetail(qint64 id);
  // These three answer the response body unchanged. `points` must be finite
  // (std::invalid_argument otherwise, before anything is sent).
  QCoro::Task<Json> createEvent(QString note, QList<qint64> personIds, double points);
  // The same creation for a caller that needs only to know it was done: the answer must have the
  // status and the shape createEvent accepts (a JSON object), but its content is not built.
  QCoro::Task<void> submitEvent(QString note, QList<qint64> personIds, double points);
  // Person lists and per-person points are sent only when not empty; `personPoints` are objects
  // {"personId", "fPoints"} as the caller built them.
  QCoro::Task<Json> updateEvent(qint64 id, QString note, double points,
                                QList<qint64> addPersonIds = {}, QList<qint64> removePersonIds = {},
                                QList<Json> personPoints = {});
  QCoro::Task<Json> deleteEvent(qint64 id);
  // Never fail: any failure gives none.
  QCoro::Task<std::optional<ReactionData>> fetchReactions(qint64 eventId);
  QCoro::Task<std::optional<ReactionData>> addReaction(qint64 eventId, QString type);
  QCoro::Task<std::optional<ReactionData>> removeReaction(qint64 eventId);

  QCoro::Task<Json> createComment(qint64 eventId, QString text);
  // Posts the recording once per content-type candidate until the server takes it, stopping at the
  // first rejection that is not about the audio format. Every status below 500 except 401 counts
  // as an answer here; a 401 still goes through the token refresh.
  QCoro::Task<Json> createAudioComment(qint64 eventId, QString filePath, qint64 durationMs,
                                       QString clientId,
                                       std::optional<QString> preferredContentType = {});
  QCoro::Task<Json> createSoundComment(qint64 eventId, QString soundId);
  // The preferred type, the type by extension, "audio/aac", "audio/mp4" and none (the part then
  // takes the extension table's type), each only once.
  static QList<std::optional<QString>> _audioMimeCandidates(
      const QString& fileName, const std::optional<QString>& preferredContentType);
  // Whether a rejection's body says the audio format is not supported.
  static bool _isUnsupportedAudioFormat(const Json& body);

  // How a list answer is read. `lenient`: another success status, an empty body or an absent list
  // member gives an empty list. `whole`, for a caller that replaces its stored copy with the list:
  // those fail, so that only a proper list (possibly an empty one) replaces what is stored.
  enum class ListAnswer { lenient, whole };

  // The first page of the gallery (`limit` items); an empty list for another status or an empty
  // body (a failure with ListAnswer::whole).
  QCoro::Task<QList<Attachment>> fetchAttachments(int limit = 50,
                                                  ListAnswer answer = ListAnswer::lenient);
  // The new attachment's id. The file part is named `name` when given, else after the file.
  QCoro::Task<qint64> uploadAttachment(qint64 eventId, QString filePath,
                                       std::optional<QString> name = {});
  // Called after each chunk with the fraction of chunks sent, from 0 to 1.
  using UploadProgress = std::function<void(double fraction)>;
  static constexpr qint64 kVideoChunkSize = 10485760;  // 10 MiB
  // Uploads in chunks of kVideoChunkSize, one after another, reading each from one open handle
  // right before it is sent; answers the new attachment's id.
  QCoro::Task<qint64> uploadVideo(qint64 eventId, QString filePath, QString name,
                                  UploadProgress onProgress = {});
  // The answer's body; a 409 (already linked) answers its body too.
  QCoro::Task<Json> linkAttachmentToEvent(qint64 attachmentId, qint64 eventId);
  // "video/mp4", "video/webm" or "video/quicktime" by the name's extension; "video/mp4" otherwise.
  static QString _mimeTypeFromVideoName(const QString& name);

  // Campers in the answer's order; an empty list for another status or an empty body (a failure
  // with ListAnswer::whole).
  QCoro::Task<QList<Camper>> fetchCampers(ListAnswer answer = ListAnswer::lenient);
  // The bodies go out as given (a "sPassword" in them is masked in debug lines).
  QCoro::Task<Json> createCamper(Json camper);
  QCoro::Task<Json> updateCamper(qint64 id, Json changes);
  // The new photo's media path, or "" when the answer names none.
  QCoro::Task<QString> uploadCamperPhoto(qint64 id, QString filePath);
  QCoro::Task<std::optional<SummaryData>> fetchSummary(std::optional<int> year = {});
  // The groups of "data"."groups"; an empty list for another status, an empty body or no
  // "groups" (a failure with ListAnswer::whole).
  QCoro::Task<QList<Group>> fetchGroups(ListAnswer answer = ListAnswer::lenient);

  // An answer 404 gives an empty list; other request failures pass on.
  QCoro::Task<QList<KarmaLeaderboardEntry>> fetchKarmaLeaderboard(std::optional<int> year = {});
  // 404 (no live karma on the server) gives none; another request failure (unreachable, a failure
  // status) and an answer that does not read pass on, so that the shown day stays.
  QCoro::Task<std::optional<KarmaDashboardData>> fetchKarmaDashboard(std::optional<int> year = {});
  QCoro::Task<std::optional<KarmaPersonDetail>> fetchKarmaPersonDetail(
      qint64 personId, std::optional<int> year = {});
  QCoro::Task<std::optional<KarmaHistory>> fetchKarmaHistory(qint64 personId,
                                                             std::optional<int> year = {});
  QCoro::Task<std::optional<KarmaGivenData>> fetchKarmaGiven(qint64 personId,
                                                             std::optional<int> year = {});

  // ---- QR login codes (api_service_qr_login.cpp) ----
  // Every failure passes on, an answer that does not read included (RecordTypeError).
  // Every player the server lists, with or without a code: from "data" when it is a list, else
  // from "data"."codes" (absent: an empty list).
  QCoro::Task<QList<struct QrLoginCode>> fetchQrLoginCodes();
  // Both answer the player's code from "data"."code".
  QCoro::Task<struct QrLoginCode> generateQrLoginCode(qint64 personId);
  QCoro::Task<struct QrLoginCode> regenerateQrLoginCode(qint64 personId);
  QCoro::Task<void> disableQrLoginCode(qint64 personId);
  // ---- end of QR login codes ----

  // ---- QR orienteering games (api_service_qr_games.cpp) ----
  // Lists read from "data" when it is a list, else from its member the call names (absent: an
  // empty list). "Status 200 with a body" is what carries a record; another success status gives
  // the call's empty answer. A body of the wrong shape or a record that does not read
  // (RecordTypeError) always passes on. A 404 is an empty answer for the player's reads.
  //
  // The player's progress and the standings fold every client failure into an empty answer for the
  // screens that only show them; a caller that caches what it gets asks them to pass failures on
  // (`QrFailures::passedOn`), so that a time-out never stands in for "nothing found".
  enum class QrFailures { folded, passedOn };
  QCoro::Task<QList<struct QrGame>> fetchQrGames();
  // The organiser's list of every game ("bAll" = "1"); every failure passes on.
  QCoro::Task<QList<struct QrGame>> fetchAllQrGames();
  // From "data"."game" when that is an object, else "data" itself; none for a 404.
  QCoro::Task<std::optional<struct QrGame>> fetchQrGameDetail(qint64 gameId);
  QCoro::Task<QList<struct QrCheckpoint>> fetchQrCheckpoints(qint64 gameId);
  QCoro::Task<QList<struct QrProgressEntry>> fetchQrProgress(
      qint64 gameId, QrFailures failures = QrFailures::folded);
  QCoro::Task<struct QrScoreboardResponse> fetchQrScoreboard(
      qint64 gameId, QrFailures failures = QrFailures::folded);
  // One online scan, "fLat" and "fLng" only with a position; any success reads "data".
  QCoro::Task<struct QrScanResult> postQrScan(QString code, std::optional<double> lat = {},
                                              std::optional<double> lng = {});
  // The queued scans of one game in the given order; any success status takes them all.
  QCoro::Task<void> postQrSync(qint64 gameId, QList<struct PendingQrScan> scans);
  // The organiser's writes: a failure passes on, another success status than the named one gives
  // none or false.
  QCoro::Task<std::optional<struct QrGame>> createQrGame(QString name, QString mode,
                                                         std::optional<QString> description = {});
  QCoro::Task<std::optional<struct QrGame>> updateQrGame(qint64 gameId, QString name, QString mode,
                                                         std::optional<QString> description = {});
  QCoro::Task<bool> deleteQrGame(qint64 gameId);
  QCoro::Task<std::optional<struct QrGame>> startQrGame(qint64 gameId);
  // The final standings; the empty scoreboard for another success status.
  QCoro::Task<struct QrScoreboardResponse> endQrGame(qint64 gameId);
  // A sticker id wins over a code: "sCode" goes only without one.
  QCoro::Task<std::optional<struct QrCheckpoint>> createQrCheckpoint(
      qint64 gameId, qint64 points, std::optional<QString> code = {},
      std::optional<QString> hint = {}, std::optional<QString> label = {},
      std::optional<qint64> order = {}, std::optional<qint64> stickerId = {});
  QCoro::Task<std::optional<struct QrCheckpoint>> updateQrCheckpoint(
      qint64 checkpointId, qint64 points, std::optional<QString> hint = {},
      std::optional<QString> label = {}, std::optional<qint64> order = {});
  QCoro::Task<bool> deleteQrCheckpoint(qint64 checkpointId);
  // Each team with the members of its own id; every client failure is an empty list.
  QCoro::Task<QList<struct QrTeam>> fetchQrTeams(qint64 gameId);
  QCoro::Task<bool> createQrTeam(qint64 gameId, QString name, QString color);
  QCoro::Task<bool> deleteQrTeam(qint64 teamId);
  QCoro::Task<bool> assignQrTeamMember(qint64 teamId, qint64 gameId, qint64 personId);
  // Every client failure is an empty list.
  QCoro::Task<QList<struct QrSticker>> fetchQrStickers(std::optional<qint64> batch,
                                                       bool unusedOnly);
  QCoro::Task<bool> generateQrStickers(qint64 count, std::optional<qint64> batch = {});
  // ---- end of QR orienteering games ----

  // ---- In-app notifications (api_service_notifications.cpp) ----
  // The first page (at most 50, offset 0) of the user's notifications, only unread ones when
  // `unreadOnly`. Another status or an empty body gives an empty page; a request failure or an
  // answer that breaks the format (RecordTypeError) passes on.
  QCoro::Task<struct NotificationsPage> fetchNotifications(bool unreadOnly = false);
  // Never fails: any failure, a malformed answer included, gives 0.
  QCoro::Task<qint64> fetchUnreadNotificationCount();
  // Any answer the client accepts (2xx) counts as done; a request failure passes on.
  QCoro::Task<void> markNotificationRead(qint64 id);
  QCoro::Task<void> markAllNotificationsRead();
  // "email", "push" and "inapp", each true only when the server's member is the JSON value true;
  // all three true when the server cannot be asked. Never fails.
  QCoro::Task<QMap<QString, bool>> fetchNotificationPreferences();
  // Sends the map unchanged as the JSON body; a request failure passes on.
  QCoro::Task<void> updateNotificationPreferences(QMap<QString, bool> preferences);

  // ---- Equipment (api_service_equipment.cpp) ----
  // The lists take "not found" for an empty list and pass every other failure on; the other calls
  // pass every failure on. An answer of another shape fails with RecordTypeError.
  QCoro::Task<QList<struct EquipmentGroup>> fetchEquipmentGroups();
  QCoro::Task<QList<struct EquipmentItem>> fetchEquipmentItems(qint64 groupId);
  QCoro::Task<QList<struct EquipmentLocation>> fetchEquipmentLocations(qint64 groupId);
  QCoro::Task<struct EquipmentLocationDetail> fetchEquipmentLocationDetail(qint64 locationId);
  // None when the item has no location.
  QCoro::Task<std::optional<QList<struct LocationPathItem>>> fetchEquipmentItemLocationPath(
      qint64 itemId);
  QCoro::Task<QList<struct EquipmentAttachment>> fetchEquipmentAttachments(qint64 itemId);
  QCoro::Task<QList<struct EquipmentServiceRecord>> fetchEquipmentServiceRecords(qint64 itemId);
  QCoro::Task<QList<struct EquipmentLoan>> fetchEquipmentLoans(qint64 itemId);
  QCoro::Task<qint64> createEquipmentItem(Json fields);
  QCoro::Task<void> updateEquipmentItem(qint64 itemId, Json fields);
  QCoro::Task<void> setEquipmentMainPhoto(qint64 itemId, qint64 attachmentId);
  // The form field "file" named by the text after the path's last "/".
  QCoro::Task<void> uploadEquipmentAttachment(qint64 itemId, QString filePath);
  QCoro::Task<void> deleteEquipmentAttachment(qint64 attachmentId);
  QCoro::Task<qint64> createEquipmentLoan(Json fields);
  QCoro::Task<void> returnEquipmentLoan(qint64 loanId);
  QCoro::Task<void> deleteEquipmentLoan(qint64 loanId);
  QCoro::Task<qint64> createEquipmentServiceRecord(Json fields);
  QCoro::Task<void> updateEquipmentServiceRecord(qint64 recordId, Json fields);
  QCoro::Task<void> deleteEquipmentServiceRecord(qint64 recordId);
  // Items and places of every group whose barcode, trimmed and in lower case, equals `code`
  // trimmed and in lower case. A failed group list fails the search; a group whose items or places
  // fail counts as empty.
  QCoro::Task<struct EquipmentBarcodeSearch> searchEquipmentByBarcode(QString code);
  // ---- end of in-app notifications ----

  // ---- Chat (api_service_chat.cpp) ----
  // The four lists: "data" when it is a list, else the named member of the "data" object (none
  // gives an empty list). An element that is not an object, a "data" of another kind and every
  // request failure pass on.
  QCoro::Task<QList<ChatRoomSummary>> fetchChatRooms();
  QCoro::Task<QList<ChatUnreadEntry>> fetchChatUnread();
  QCoro::Task<QList<ChatPerson>> fetchChatPeople();
  // The room name is one percent-encoded path segment.
  QCoro::Task<QList<ChatRoomMember>> fetchChatRoomMembers(QString room);
  // "inviteeIds" only for a private room.
  QCoro::Task<void> createChatRoom(QList<qint64> inviteeIds, QString room, QString visibility);
  QCoro::Task<void> inviteToChatRoom(QList<qint64> personIds, QString room);
  QCoro::Task<void> kickFromChatRoom(qint64 personId, QString room);
  // Multipart "room" and "file"; "data"."attachmentId" must be a number, "data"."fileName" falls
  // back to the name of the file sent.
  QCoro::Task<ChatAttachmentUpload> uploadChatAttachment(QString room, QString filePath);
  // ---- end of chat ----

  // ---- Multiplayer games and federation (api_service_games.cpp) ----
  // The server's objects as they came ("data", unchanged); the games' holder reads them. A list
  // whose "data" is not a list of objects, an object answer whose "data" is not an object, and
  // every request failure pass on.
  QCoro::Task<QList<Json>> fetchGameSessions();
  QCoro::Task<QList<Json>> fetchGameInvitations();
  QCoro::Task<Json> fetchGameSession(qint64 sessionId);
  // "opponents": the given objects when there are any, else {"type": "local", "personId": id} per
  // id in order (0 is the server's bot); "sConfigJson" carries the config as a nested object.
  QCoro::Task<Json> createGameSession(QString gameType, Json config, QString botDifficulty,
                                      QList<qint64> opponentIds, QList<Json> opponents);
  QCoro::Task<void> respondToGameInvitation(qint64 sessionId, bool accept);
  // A move is its text and event type only; no time stamp travels with it.
  QCoro::Task<Json> submitGameMove(qint64 sessionId, QString move, QString eventType);
  QCoro::Task<void> submitGameSetup(qint64 sessionId, Json setup);
  QCoro::Task<void> abandonGameSession(qint64 sessionId);
  // "since" only when given; "data"."messages" must be a list, "data"."nUnread" defaults to 0.
  QCoro::Task<struct GameChatPage> fetchChatMessages(qint64 sessionId,
                                                     std::optional<qint64> since = std::nullopt);
  QCoro::Task<Json> sendChatMessage(qint64 sessionId, QString text);
  QCoro::Task<void> markChatRead(qint64 sessionId, qint64 lastMessageId);
  QCoro::Task<QList<Json>> fetchFederationServers();
  QCoro::Task<QList<Json>> fetchKnownFederationPlayers();
  QCoro::Task<QList<Json>> searchFederationPlayers(qint64 serverId, QString search);
  // ---- end of multiplayer games ----

  // ---- Arcade (api_service_arcade.cpp) ----
  // POST /api/v2/arcade/result with the result's upload body; any failure passes on.
  QCoro::Task<void> postArcadeResult(const struct ArcadeGameResult& result);
  // The rows of a 200 answer whose body is a bare JSON array, in body order; any other 2xx body
  // and a 404 give an empty list; other failures (and a row that does not read) pass on.
  QCoro::Task<QList<struct ArcadeLeaderboardEntry>> fetchArcadeLeaderboard(QString game,
                                                                           QString variant);
  // "data"."state_json" of the one game kept on the server ("elements", "classic"); a 404 or a
  // null "state_json" gives none; a missing "data" and other failures pass on.
  QCoro::Task<std::optional<QString>> fetchArcadeGameState();
  QCoro::Task<void> postArcadeGameState(QString stateJson);
  // "data"."images" of GET /api/v2/label-images, each read by LabelImage::fromJson; every failure
  // passes on.
  QCoro::Task<QList<struct LabelImage>> fetchLabelImages();
  // ---- end of arcade ----

  // ---- Words (api_service_words.cpp) ----
  // The whole body of a 200 answer that is a JSON object (its "valid_words" and "score" are the
  // caller's to read); every failure, also a time-out, gives none and never passes on.
  QCoro::Task<std::optional<Json>> validateWords(QStringList letters, QString variant,
                                                 QStringList words);
  // Top-level "date" and "word" of GET /api/v2/words/daily (query game, pos, min_length,
  // max_length); a missing or non-text member fails with RecordTypeError, other failures pass on.
  QCoro::Task<DailyWord> fetchDailyWord(QString game, int minLength, int maxLength);
  // The top-level "words" texts of GET /api/v2/words/pool (query game, count 50, min_length,
  // max_length, pos); a missing list or a word that is no text fails with RecordTypeError.
  QCoro::Task<QStringList> fetchWordPool(QString game, int minLength, int maxLength);
  // POST /api/v2/words/report {"game", "word", "reason"} and "notes" only when not empty.
  QCoro::Task<void> reportWord(QString game, QString word, QString reason,
                               std::optional<QString> notes = std::nullopt);
  // ---- end of words ----

  // ---- Stopwatch (api_service_stopwatch.cpp) ----
  // POST /api/v2/stopwatch/results with the result's upload body; the answer's body is not read,
  // any 2xx is success; every failure passes on.
  QCoro::Task<void> postStopwatchResult(const struct StopwatchResult& result);
  // ---- end of stopwatch ----

  // ---- Explorer (api_service_explorer.cpp) ----
  // Answers are read from the top level of the body. Every failure passes on (a request failure,
  // or a required member missing or of another kind: RecordTypeError), except a cell detail's 404.
  // The uploads send their elements as the callers built them, all in one request, and print a
  // console line before and after.
  QCoro::Task<struct ExplorerSyncCounts> syncExplorerCells(QList<Json> cells);
  QCoro::Task<struct ExplorerSyncCounts> syncExplorerRevisits(QList<Json> revisits);
  QCoro::Task<struct ExplorerSyncCounts> syncExplorerTrails(QList<Json> trails);
  // The answer's "data" object ("accepted" and "waypoints" are the caller's to read).
  QCoro::Task<Json> syncExplorerWaypoints(QList<Json> waypoints);
  // Query "since" only when given, exactly as given.
  QCoro::Task<struct ExplorerCellPull> fetchExplorerCells(std::optional<QString> since);
  QCoro::Task<Json> fetchExplorerScore();
  // The "leaderboard" rows (query limit=50) and the "regions" rows.
  QCoro::Task<QList<Json>> fetchExplorerLeaderboard();
  QCoro::Task<QList<Json>> fetchExplorerRegionsProgress();
  // The whole body; none when the server does not know the cell (404).
  QCoro::Task<std::optional<Json>> fetchCellDetail(QString h3Index);
  // The answer's "data" object, none when it is missing or null; waits up to 120 s, the one
  // request here with a receive time-out of its own.
  QCoro::Task<std::optional<Json>> fetchExplorerCompetition(QString level,
                                                            std::optional<int> limit = {});
  // Query "all=1" only when `all`.
  QCoro::Task<struct ExplorerIncomingShares> fetchExplorerSharingIncoming(bool all);
  QCoro::Task<QList<Json>> fetchExplorerSharingOutgoing();
  QCoro::Task<QList<Json>> fetchExplorerSharingScopes();
  QCoro::Task<void> upsertExplorerSharing(qint64 viewerId, QString mode);
  QCoro::Task<void> deleteExplorerSharing(qint64 viewerId);
  // `target` is a group id or the text "all"; the DELETE carries it in a JSON body.
  QCoro::Task<void> upsertExplorerSharingScope(Json target, QString mode);
  QCoro::Task<void> deleteExplorerSharingScope(Json target);
  // ---- end of explorer ----

  // ---- Polls, wishes and report cards (api_service_polls.cpp) ----
  // Every failure passes on: a request failure, and a "data" that is missing or of another kind
  // (RecordTypeError), or a report job that does not read.
  // The "data" list; every element an object.
  QCoro::Task<QList<Json>> fetchPolls();
  // The "data" object.
  QCoro::Task<Json> createPoll(QString question, QList<QString> options);
  QCoro::Task<void> updatePoll(qint64 pollId, QString question, QList<QString> options);
  // Without a body.
  QCoro::Task<void> closePoll(qint64 pollId);
  QCoro::Task<void> deletePoll(qint64 pollId);
  // {"nOption": optionId}; the "data" object, whose "aOptions" holds the new counts.
  QCoro::Task<Json> votePoll(qint64 pollId, qint64 optionId);
  QCoro::Task<QList<Json>> fetchWishes();
  QCoro::Task<void> sendWish(QString text, WishType type);
  QCoro::Task<void> deleteWish(qint64 wishId);
  // At most five jobs ("limit" 5), in the server's order.
  QCoro::Task<QList<ReportJob>> fetchReportJobs();
  QCoro::Task<ReportJob> fetchReportJob(qint64 jobId);
  // The body keys in this order: "personIds", "onlyUsers", "year" (when given), "dateFrom" and
  // "dateTo" ("yyyy-MM-dd", each when given), "format".
  QCoro::Task<ReportJob> createReportJob(QList<qint64> personIds, bool onlyUsers, QString format,
                                         std::optional<int> year = {},
                                         std::optional<QString> dateFrom = {},
                                         std::optional<QString> dateTo = {});
  // ---- end of polls, wishes and report cards ----
  // ---- Quizzes (api_service_quiz.cpp) ----
  // Every list and record is read from "data"; a body that is not an object, a missing "data" and
  // a row that does not read fail with RecordTypeError; every request failure passes on.
  QCoro::Task<QList<struct QuizSet>> fetchQuizSets();
  QCoro::Task<QList<struct QuizTopic>> fetchQuizTopics(qint64 setId);
  QCoro::Task<QList<struct QuizQuestion>> fetchQuizTopicQuestions(qint64 topicId);
  QCoro::Task<struct QuizExam> fetchQuizExam(qint64 setId);
  // {"nSetId", "aAnswers" (question ids as decimal texts, in the answers' order), "nDurationSec"}.
  QCoro::Task<struct QuizResult> submitQuizExam(qint64 setId, QuizAnswers answers,
                                                qint64 durationSec);
  QCoro::Task<QList<struct QuizAttempt>> fetchQuizAttempts();
  // ---- end of quizzes ----

  // ---- Drawing games (api_service_creative_games.cpp) ----
  // The readers take the whole body, which must be an object. The games ("data", or
  // "data"."games", absent: none) and the summary answer "not found" with an empty answer; every
  // other failure passes on.
  QCoro::Task<QList<struct CreativeGame>> fetchCreativeGames();
  QCoro::Task<struct CreativeGameSummary> fetchCreativeGameSummary();
  // Keys in this order: "type" ("drawing"), "mode", "title", "prompt" (only when not empty),
  // "participantPersonIds", "settings".
  QCoro::Task<struct CreativeGame> createCreativeGame(CreativeGameMode mode, QString title,
                                                      QList<qint64> participantPersonIds,
                                                      Json settings,
                                                      std::optional<QString> prompt = {});
  QCoro::Task<struct CreativeGame> joinCreativeGame(qint64 gameId);
  QCoro::Task<struct CreativeGame> finishCreativeGame(qint64 gameId);
  QCoro::Task<struct CreativeGameTurnsResponse> fetchCreativeGameTurnsResponse(qint64 gameId);
  QCoro::Task<QList<struct CreativeTurn>> fetchCreativeGameTurns(qint64 gameId);
  // {"actionType", "payloadType", "payload"}; the stored turn.
  QCoro::Task<struct CreativeTurn> submitCreativeGameTurn(qint64 gameId,
                                                          CreativeTurnActionType action,
                                                          QString payloadType, Json payload);
  // Reads the whole JPEG first: a file that cannot be read fails before anything is sent.
  QCoro::Task<struct CreativeTurn> submitCreativeGameDrawing(qint64 gameId, QString filePath,
                                                             QString fileName, int canvasWidth,
                                                             int canvasHeight);
  QCoro::Task<struct CreativeTurn> submitCreativeGameGuess(qint64 gameId, QString text);
  // "votedPersonId" only when given.
  QCoro::Task<struct CreativeTurn> submitCreativeGameVote(qint64 gameId, qint64 votedTurnId,
                                                          std::optional<qint64> votedPersonId = {});
  // Downloads the image into a new file "creative_base_<microseconds><extension>" of the private
  // folder "creative_game_base_images" and answers its path; a failed download fails.
  QCoro::Task<QString> downloadCreativeGameImage(QString url);
  // An absolute http(s) URL unchanged; a path after the base URL ("/" put between when missing).
  QString _absoluteCreativeImageUrl(const QString& url) const;
  // ".jpg", ".jpeg", ".png" or ".webp" (lower case) from the path's last dot; ".jpg" otherwise.
  static QString _imageExtensionFrom(const QString& path);
  // ---- end of drawing games ----

  // ---- Sound library (api_service_sounds.cpp) ----
  // The server's entry objects unchanged: "data"."sounds" and "data"."pending" (lists). The two
  // uploads are multipart forms whose file part carries the file's base name; a proposal's
  // "data"."id" must be a text. The sound id goes into the path unchanged. Every failure passes on.
  QCoro::Task<QList<Json>> getSounds();
  QCoro::Task<QList<Json>> getPendingSounds();
  QCoro::Task<QString> proposeSound(QString file, QString name, QString emoji, QString category,
                                    std::optional<QString> nameEn = std::nullopt);
  QCoro::Task<Json> adminAddSound(QString file, QString id, QString nameCs, QString nameEn,
                                  QString emoji, QString category);
  QCoro::Task<void> approveSound(QString soundId);
  // Sends {"reason": reason}, or {} without one.
  QCoro::Task<void> rejectSound(QString soundId, std::optional<QString> reason = std::nullopt);
  QCoro::Task<void> deleteSound(QString soundId);
  // ---- end of sound library ----

  // A value's text for debug lines: whole up to 4,000 characters, else its first 4,000 characters
  // and "... [truncated N chars]" ("... [truncated]" for a value whose text is too long to be
  // written whole).
  static QString _shortDebugData(const QString& text);
  static QString _shortDebugData(const Json& value);

 private:
  class RefreshFlight;

  // True when the request that carried `authorization` may be re-sent with the stored access token.
  // Runs once for all callers at a time; never fails.
  // `session` is the generation the refresh runs for: it stores nothing once that has ended.
  QCoro::Task<bool> _refreshToken(std::optional<QByteArray> authorization, quint64 session);

  // Stores the tokens and identity of a sign-in answer; false (storing nothing) without both
  // tokens.
  QCoro::Task<bool> _persistTokensFrom(Json answer);

  QCoro::Task<bool> _refreshTokenSynchronized(std::optional<QByteArray> authorization,
                                              quint64 session);
  QCoro::Task<bool> _doRefreshRequest(QString refreshToken, quint64 session);

  QCoro::Task<void> _onRequest(http::RequestOptions& options);
  QCoro::Task<std::optional<http::HttpResponse>> _onError(http::RequestFailure failure);
  void _reportFailure(const http::RequestFailure& failure) const;
  bool _isOwnOrigin(const QUrl& url) const;
  // Whether the request was made in the session still signed in (unstamped requests are).
  bool _isCurrentSession(const http::RequestOptions& request) const;

  AuthService* _auth;
  DeviceInfoService* _deviceInfo;
  std::unique_ptr<http::HttpClient> _client;
  std::unique_ptr<http::HttpClient> _refreshClient;
  std::unique_ptr<http::HttpClient> _plainClient;
  std::shared_ptr<RefreshFlight> _refreshInFlight;
  RefreshTiming _timing;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
