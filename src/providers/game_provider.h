#pragma once
// The multiplayer games of the signed-in user: sessions and open invitations (cache first from the
// local boxes), single-session refreshes, moves, setups, answers to invitations, abandoning, the
// game chats' unread counts and listeners, and the 30-s poll while someone is signed in.
//
// Loads overlap (a poll tick, a resume, a push, a manual refresh), so every load takes a start
// number when it leaves and every change of a session in memory is stamped with the number of
// the moment it happened. A list never puts back a session that changed after the list left (the
// user's move stays), a list or a single-session answer older than one already applied is
// dropped, and a session abandoned after a list left does not come back with it. Pushes for a
// session that arrive while its refresh runs join into one follow-up fetch.
//
// clear() forgets everything of the user (lists, counts, the federation cache, both boxes) and
// drops every answer still on its way, so the next user never sees the previous one's games.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"
#include "utils/change_notifier.h"
#include "utils/json.h"
#include "utils/timed_wait.h"

class ApiService;
class DatabaseService;

// One server of the federation, as the server lists it.
struct FederationServer {
  qint64 nId = 0;
  QString sDisplayName;
  static FederationServer fromJson(const Json& json);
};

class GameProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kPollIntervalMs = 30000;
  static constexpr std::chrono::milliseconds kBotReplyPause{1500};
  using ChatListener = std::function<void()>;

  GameProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr);
  ~GameProvider() override;

  const QList<GameSession>& sessions() const { return _sessions; }
  const QList<GameInvitation>& invitations() const { return _invitations; }
  bool isLoading() const { return _isLoading; }
  // A list of the sessions was taken in (from the server or the box): until then how many there
  // are is unknown.
  bool sessionsListed() const { return _sessionsListed; }
  const std::optional<QString>& error() const { return _error; }
  bool isPolling() const { return _polling; }
  bool isPollTimerActive() const { return _pollTimer.isActive(); }
  // How many times the holder registered for the application's lifecycle; for tests.
  int lifecycleRegistrations() const { return _lifecycleRegistrations; }
  const QHash<qint64, int>& chatUnread() const { return _chatUnread; }
  int chatUnreadFor(qint64 sessionId) const { return _chatUnread.value(sessionId); }
  const QList<FederationServer>& federationServers() const { return _federationServers; }

  // Cache first unless forced; never fails.
  QCoro::Task<void> loadSessions(bool forceRefresh = false);
  QCoro::Task<GameSession> refreshSession(qint64 sessionId);
  // The answer and the bot's reply in it are applied here, each once. Given a pause, the answer
  // is applied and announced first and the reply after the pause (the game page shows the user's
  // move before the bot's); without one both are applied together.
  QCoro::Task<MoveResult> submitMove(qint64 sessionId, QString move, QString eventType,
                                     TimedWait replyPause = {});
  // Never fails: without an answer the box's invitations are shown.
  QCoro::Task<void> loadInvitations();
  QCoro::Task<void> respondToInvitation(qint64 sessionId, bool accept);
  QCoro::Task<void> abandonSession(qint64 sessionId);
  QCoro::Task<void> submitSetup(qint64 sessionId, Json setup);
  // opponents (objects) win over opponentIds; id 0 is the server's bot.
  QCoro::Task<GameSession> createSession(Json config, QString gameType,
                                         QString botDifficulty = QStringLiteral("random"),
                                         QList<qint64> opponentIds = {},
                                         QList<Json> opponents = {});
  QCoro::Task<QList<FederationServer>> loadFederationServers();
  QCoro::Task<QList<Json>> searchFederationPlayers(qint64 serverId, QString search);
  QCoro::Task<QList<Json>> loadKnownFederationPlayers();

  void startPolling();
  void stopPolling();
  void dispose();
  // Forgets the user's games in memory and in both boxes; answers on their way are dropped.
  QCoro::Task<void> clear();

  // A push about the session: refresh it (failures ignored), then the invitations.
  QCoro::Task<void> onGamePush(qint64 sessionId);
  // A push about the session's chat. While a chat view of the session listens, it only polls: the
  // view counts the lines it fetches itself (counting the push too would count a line twice).
  // Without one the count rises by 1.
  void incrementChatUnread(qint64 sessionId);
  void incrementChatUnreadBy(qint64 sessionId, int count);
  void clearChatUnread(qint64 sessionId);
  // Returns the handle that removes it again.
  int addChatPushListener(qint64 sessionId, ChatListener listener);
  void removeChatPushListener(qint64 sessionId, int handle);

  // paused / resumed, as the application's state changes report them.
  void didChangeAppLifecycleState(Qt::ApplicationState state);

 signals:
  // clear() has begun: whatever was chosen or asked for the previous user ends here.
  void cleared();

 private:
  void _restartTimer();
  void _cancelTimer();
  void _tick();
  void _replaceOrAppend(const GameSession& session, qint64 stamp);
  qint64 _stampOf(qint64 sessionId) const { return _changedAt.value(sessionId, 0); }
  QList<GameSession> _sessionsFromBox() const;
  std::optional<GameSession> _heldSession(qint64 sessionId) const;

  ApiService* _api;
  DatabaseService* _database;
  QList<GameSession> _sessions;
  QList<GameInvitation> _invitations;
  bool _isLoading = false;
  bool _sessionsListed = false;
  std::optional<QString> _error;
  QHash<qint64, int> _chatUnread;
  QHash<qint64, QList<std::pair<int, ChatListener>>> _chatPushListeners;
  int _nextListenerHandle = 1;
  QList<FederationServer> _federationServers;
  QTimer _pollTimer;
  bool _polling = false;
  bool _suspended = false;
  QMetaObject::Connection _lifecycle;
  int _lifecycleRegistrations = 0;

  // Start numbers: every load and every change takes the next one.
  qint64 _counter = 0;
  qint64 _generation = 0;            // raised by clear(): older answers belong to someone else
  qint64 _lastListApplied = 0;       // start number of the newest list applied
  QHash<qint64, qint64> _changedAt;  // session id -> number of its last change in memory
  QHash<qint64, qint64> _removedAt;  // session id -> number of its removal
  qint64 _lastInvitationsApplied = 0;
  QHash<qint64, qint64> _answeredAt;  // invitation (session id) -> number of its answer
  QSet<qint64> _pushRefreshing;
  QSet<qint64> _pushAgain;
};
