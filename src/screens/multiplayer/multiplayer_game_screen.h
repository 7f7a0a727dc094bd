#pragma once
// The page of one multiplayer session on the arcade game frame (no zoom): the status, the board,
// the game's chat and its rules. It shows the games holder's copy of the session, refreshed on
// the game's interval between people and after every move against the bot. The holder applies a
// move's answer and the bot's reply; the page shows each of them once.
//
// A move goes out one at a time: while it is on its way (and, against the bot, until the bot's
// reply has been shown 1.5 s later) the board is covered and takes no taps. A refused move shows
// the server's reason and leaves the board as it was; the next refresh puts a stale position
// right. Nothing a request does after the page closed touches it.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"
#include "utils/timed_wait.h"

class ApiService;
class ArcadeGameScaffold;
class GameChatTab;
class GameProvider;
class GameRulesTab;
class GameStatusBanner;
class MultiplayerBoardArea;
class MultiplayerNotificationBanner;
class QMenu;
class QToolButton;
class QLabel;

enum class AppLifecycleState;

class MultiplayerGameScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    GameProvider* games = nullptr;
    ApiService* api = nullptr;
    // The signed-in user's id as the server gives it; none when signed out.
    std::function<std::optional<QString>()> userId;
    // False while the server is out of reach (the last sync found it so).
    std::function<bool()> isOnline;
    // The pause before the bot's reply is shown; a timer by default.
    TimedWait wait;
    // Puts the route's page in place of `page` (a game that turned to its set-up leaves for the
    // set-up route); none: the page stays.
    std::function<void(QWidget* page, QString location)> replaceByRoute;
    static Services fromRegistry();
  };
  static constexpr std::chrono::milliseconds kBotReplyPause{1500};

  MultiplayerGameScreen(Services services, GameSession session, bool highlight,
                        QWidget* parent = nullptr);
  ~MultiplayerGameScreen() override;

  const GameSession& session() const { return _session; }
  bool isSubmitting() const { return _submitting; }
  const QStringList& legalMoves() const { return _legalMoves; }
  bool inCheck() const { return _inCheck; }
  const std::optional<QString>& lastMove() const { return _lastMove; }
  std::optional<qint64> myPersonId() const;
  bool isPvPGame() const;
  bool isRefreshTimerActive() const { return _refreshTimer.isActive(); }
  int refreshIntervalMs() const { return _refreshTimer.interval(); }
  bool canAct() const;

  ArcadeGameScaffold* scaffold() const { return _scaffold; }
  MultiplayerBoardArea* boardArea() const { return _boardArea; }
  GameStatusBanner* statusBanner() const { return _status; }
  GameChatTab* chatTab() const { return _chat; }
  QToolButton* menuButton() const { return _menuButton; }
  QMenu* menu() const { return _menu; }
  QToolButton* chatButton() const { return _chatButton; }

  // Sends one move; never fails (what went wrong is shown).
  QCoro::Task<void> submitMove(QString move, QString eventType = QStringLiteral("move"));
  QCoro::Task<void> refreshSession();
  // One tick of the periodic refresh: skipped while a move is on its way.
  void refreshTick();
  void resign();
  QCoro::Task<void> confirmAbandon();

 signals:
  // A move has been dealt with (answered and shown, refused or failed).
  void moveHandled();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _onProviderChange();
  void _leaveForSetupIfNeeded();
  void _onTabChanged(int index);
  void _startPeriodicRefresh();
  void _onApplicationState(AppLifecycleState state);
  void _ensureChatTab();
  void _showCheck();
  void _showGameOverDialog();
  void _closeScreen();
  void _updateMenu();
  void _updateBadges();
  void _retranslate();
  static QCoro::Task<void> _pauseBeforeReply(QPointer<MultiplayerGameScreen> self, TimedWait wait,
                                             std::chrono::milliseconds length);

  Services _services;
  QPointer<GameProvider> _games;
  GameSession _session;
  bool _highlight = false;
  bool _submitting = false;
  bool _showNotificationBanner = false;
  QStringList _legalMoves;
  bool _inCheck = false;
  std::optional<QString> _lastMove;
  QTimer _refreshTimer;
  bool _started = false;
  bool _paused = false;
  bool _gameOverShown = false;
  // A move's answer is on its way: the holder's notices only update the copy, the move shows it.
  bool _answerOnItsWay = false;
  // The holder announced this session while the answer was on its way (it holds the session).
  bool _answerHeld = false;
  // The game turned to its set-up (the opponent accepted) and the page left for the set-up.
  bool _leftForSetup = false;
  QMetaObject::Connection _providerChanges;

  ArcadeGameScaffold* _scaffold = nullptr;
  GameStatusBanner* _status = nullptr;
  MultiplayerNotificationBanner* _notifications = nullptr;
  MultiplayerBoardArea* _boardArea = nullptr;
  QWidget* _chatHolder = nullptr;
  GameChatTab* _chat = nullptr;
  GameRulesTab* _rules = nullptr;
  QToolButton* _refreshButton = nullptr;
  QToolButton* _menuButton = nullptr;
  QToolButton* _panelMenuButton = nullptr;
  QMenu* _menu = nullptr;
  QToolButton* _landscapeRefresh = nullptr;
  QToolButton* _chatButton = nullptr;
  QLabel* _chatBadge = nullptr;
};
