#include "screens/multiplayer/multiplayer_game_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/multiplayer/multiplayer_game_labels.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/http/http_types.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "providers/auth/auth_provider.h"
#include "providers/game_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/game_board_area.h"
#include "widgets/multiplayer/game_chat_tab.h"
#include "widgets/multiplayer/game_type_registry.h"

namespace multiplayer_game_detail {

QString gamePair(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QToolButton* barButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(48, 48);
  return button;
}

AppNavigator* gameNavigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return nullptr;
}

// The failure's text as the user reads it: the first "Exception: " is the exception's own label.
QString moveFailureText(const std::exception& error) {
  QString text = describeError(error);
  const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

// The screen's frame may be gone when the answer comes: the screen is held by a guard here.
QCoro::Task<void> submitFromBoard(QPointer<MultiplayerGameScreen> screen, QString move) {
  if (!screen) co_return;
  co_await screen->submitMove(move);
}

}  // namespace multiplayer_game_detail
using namespace multiplayer_game_detail;

static_assert(MultiplayerGameScreen::kBotReplyPause == GameProvider::kBotReplyPause);

MultiplayerGameScreen::Services MultiplayerGameScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("MultiplayerGameScreen: no registry");
  Services s;
  s.games = registry->read<GameProvider>();
  s.api = registry->read<ApiService>();
  QPointer<AuthProvider> auth = registry->read<AuthProvider>();
  s.userId = [auth]() -> std::optional<QString> { return auth ? auth->userId() : std::nullopt; };
  // Offline as for the rest of the application: whether the server answered the last sync, not
  // whether the link has a route to the internet (a server on 127.0.0.1 or on the camp's own
  // network is reachable without one). A server that stopped answering since shows as a move
  // that fails out of reach.
  QPointer<SyncProvider> sync = registry->read<SyncProvider>();
  s.isOnline = [sync] { return !sync || sync->isOnline(); };
  s.replaceByRoute = [](QWidget* page, QString location) {
    AppNavigator* navigator = gameNavigatorOf(page);
    if (!navigator || navigator->topPage() != page) return;
    navigator->popWith({});
    pushTo(location);
  };
  return s;
}

MultiplayerGameScreen::MultiplayerGameScreen(Services services, GameSession session, bool highlight,
                                             QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _games(_services.games),
      _session(std::move(session)),
      _highlight(highlight) {
  setObjectName(QStringLiteral("MultiplayerGameScreen"));
  if (!_services.wait) _services.wait = ownedTimedWait(this);

  auto* game = new QWidget;
  game->setObjectName(QStringLiteral("multiplayerGameTab"));
  auto* column = new QVBoxLayout(game);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QPointer<MultiplayerGameScreen> self(this);
  _status = new GameStatusBanner(
      [self](bool accept) {
        if (!self || !self->_games) return;
        spawn(self->_games->respondToInvitation(self->_session.nId, accept),
              QStringLiteral("MultiplayerGameScreen.respond"), ErrorKind::caught);
      },
      game);
  column->addWidget(_status);
  _notifications = new MultiplayerNotificationBanner([] {}, game);
  _notifications->hide();
  column->addWidget(_notifications);
  _boardArea = new MultiplayerBoardArea(game);
  column->addWidget(_boardArea, 1);

  _chatHolder = new QWidget;
  _chatHolder->setObjectName(QStringLiteral("multiplayerChatHolder"));
  new QVBoxLayout(_chatHolder);
  _chatHolder->layout()->setContentsMargins(0, 0, 0, 0);
  _rules = new GameRulesTab(_session.sGameType);

  _refreshButton = barButton("multiplayerRefresh", nullptr);
  _menuButton = barButton("multiplayerMenu", nullptr);
  _menuButton->setPopupMode(QToolButton::InstantPopup);
  _menu = new QMenu(_menuButton);
  _menuButton->setMenu(_menu);
  // The landscape panel's copy of the menu button: the same menu.
  _panelMenuButton = barButton("multiplayerPanelMenu", nullptr);
  _panelMenuButton->setPopupMode(QToolButton::InstantPopup);
  _panelMenuButton->setMenu(_menu);
  _landscapeRefresh = barButton("multiplayerLandscapeRefresh", nullptr);
  _chatButton = barButton("multiplayerChatButton", nullptr);
  _chatBadge = new QLabel(_chatButton);
  _chatBadge->setObjectName(QStringLiteral("multiplayerChatBadge"));
  _chatBadge->setProperty("overlay", true);
  _chatBadge->setAlignment(Qt::AlignCenter);
  _chatBadge->setStyleSheet(
      QStringLiteral("background: #D32F2F; color: white; border-radius: 8px;"
                     " padding: 1px 4px; font-weight: bold;"
                     " font-size: 10px;"));
  _chatBadge->hide();

  ArcadeGameScaffold::Config config;
  config.title = [type = _session.sGameType] {
    return gameTypeLabel(AppLocalizations::of(), type);
  };
  config.tabs = {{[] { return gamePair("Hra", "Game"); }, game},
                 {[] { return QStringLiteral("Chat"); }, _chatHolder},
                 {[] { return gamePair("Pravidla", "Rules"); }, _rules}};
  config.actions = {_refreshButton, _menuButton};
  config.landscapeActions = {_panelMenuButton};
  config.landscapeBarButtons = {_landscapeRefresh, _chatButton};
  config.panelLeavesOutGameTab = true;
  _scaffold = new ArcadeGameScaffold(std::move(config), this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(_scaffold);

  const auto refresh = [self] {
    if (self) spawn(self->refreshSession(), QStringLiteral("MultiplayerGameScreen.refresh"));
  };
  connect(_refreshButton, &QToolButton::clicked, this, refresh);
  connect(_landscapeRefresh, &QToolButton::clicked, this, refresh);
  connect(_chatButton, &QToolButton::clicked, this, [this] { _scaffold->openPanelAtTab(1); });
  // Shown, not only changed: the landscape panel opens again on the chat it showed last time.
  connect(_scaffold, &ArcadeGameScaffold::tabShown, this, [this](int i) { _onTabChanged(i); });
  connect(&_refreshTimer, &QTimer::timeout, this, [this] { refreshTick(); });
  connect(&AppLifecycleSource::instance(), &AppLifecycleSource::stateChanged, this,
          [this](AppLifecycleState state) { _onApplicationState(state); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();
  _rebuild();
}

MultiplayerGameScreen::~MultiplayerGameScreen() {
  _refreshTimer.stop();
  // The pause of a move still on its way ends with this page, and the holder then applies and
  // announces the bot's reply: this page, half gone by then, no longer listens.
  disconnect(_providerChanges);
}

std::optional<qint64> MultiplayerGameScreen::myPersonId() const {
  return sessionPersonId(_session, _services.userId ? _services.userId() : std::nullopt);
}

bool MultiplayerGameScreen::isPvPGame() const {
  for (const GameParticipant& p : _session.participants) {
    if (p.nPersonId == 0) return false;
  }
  return true;
}

bool MultiplayerGameScreen::canAct() const {
  const std::optional<qint64> me = myPersonId();
  return _session.sStatus == QStringLiteral("active") && me &&
         _session.nCurrentTurnPersonId == me && !_submitting;
}

void MultiplayerGameScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  // After the first frame: the first refresh, the holder's changes and the game's interval.
  QPointer<MultiplayerGameScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    spawn(self->refreshSession(), QStringLiteral("MultiplayerGameScreen.refresh"));
    if (self->_games)
      self->_providerChanges = connect(self->_games, &ChangeNotifier::changed, self,
                                       [s = self.data()] { s->_onProviderChange(); });
    if (self->isPvPGame()) self->_startPeriodicRefresh();
  });
}

void MultiplayerGameScreen::_onApplicationState(AppLifecycleState state) {
  if (!_started) return;
  // Paused is hidden or minimised, not merely another window in front: a click elsewhere and back
  // neither refreshes nor restarts the game's interval.
  if (state == AppLifecycleState::paused || state == AppLifecycleState::detached) {
    _paused = true;
    _refreshTimer.stop();
    return;
  }
  if (state != AppLifecycleState::resumed || !_paused) return;
  _paused = false;
  if (_submitting) return;
  spawn(refreshSession(), QStringLiteral("MultiplayerGameScreen.refresh"));
  if (isPvPGame()) _startPeriodicRefresh();
}

void MultiplayerGameScreen::refreshTick() {
  // A move on its way brings its own news.
  if (_submitting) return;
  spawn(refreshSession(), QStringLiteral("MultiplayerGameScreen.refresh"));
}

void MultiplayerGameScreen::_startPeriodicRefresh() {
  _refreshTimer.stop();
  const GameTypeInfo* info = gameTypeInfo(_session.sGameType);
  _refreshTimer.setInterval(info ? info->refreshInterval : std::chrono::milliseconds(15000));
  _refreshTimer.start();
}

QCoro::Task<void> MultiplayerGameScreen::refreshSession() {
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  const qint64 id = _session.nId;
  try {
    co_await games->refreshSession(id);
  } catch (const std::exception&) {
    // The next refresh tries again; the screen keeps what it shows.
  }
}

void MultiplayerGameScreen::_onProviderChange() {
  if (!_games) return;
  for (const GameSession& held : _games->sessions()) {
    if (held.nId != _session.nId) continue;
    if (_highlight && held.sLastMove) _lastMove = held.sLastMove;
    // An empty list says nothing new: the moves the screen knows stay.
    const QStringList moves = held.legalMoves;
    _session = held;
    if (!moves.isEmpty()) _legalMoves = moves;
    // The move's own answer is shown once, by the move when its answer is in.
    if (_answerOnItsWay) {
      _answerHeld = true;
      return;
    }
    _rebuild();
    _leaveForSetupIfNeeded();
    return;
  }
  _updateBadges();
}

void MultiplayerGameScreen::_leaveForSetupIfNeeded() {
  // A game with a set-up that was waiting for the opponent starts with the set-up once they
  // accept: this page, which has nothing to play yet, leads there.
  if (_leftForSetup || !multiplayerSessionNeedsSetup(_session) || !_services.replaceByRoute) return;
  _leftForSetup = true;
  const QString location = QStringLiteral("/home/games/multiplayer/%1/setup").arg(_session.nId);
  // After the holder's notice has reached every listener: leaving ends this page.
  QPointer<MultiplayerGameScreen> self(this);
  QTimer::singleShot(0, this, [self, location] {
    if (self && self->_services.replaceByRoute) self->_services.replaceByRoute(self, location);
  });
}

void MultiplayerGameScreen::_onTabChanged(int index) {
  if (index != 1) return;
  if (_games) _games->clearChatUnread(_session.nId);
  _ensureChatTab();
  if (_chat) _chat->scrollToBottom();
}

void MultiplayerGameScreen::_ensureChatTab() {
  if (_chat) return;
  QPointer<ArcadeGameScaffold> scaffold = _scaffold;
  _chat = new GameChatTab(
      _services.api, _games, _session.nId, myPersonId(),
      [scaffold] {
        if (!scaffold) return false;
        return scaffold->isLandscape() ? scaffold->isPanelOpen() && scaffold->currentIndex() == 1
                                       : scaffold->currentIndex() == 1;
      },
      _chatHolder);
  _chatHolder->layout()->addWidget(_chat);
}

void MultiplayerGameScreen::_rebuild() {
  const std::optional<qint64> me = myPersonId();
  _scaffold->setSubtitle(
      multiplayerGameVariantLabel(_session.sGameType, _session.sBoardState).value_or(QString()));
  _status->setSession(_session, me);
  _notifications->setVisible(isPvPGame() && _showNotificationBanner &&
                             _session.sStatus == QStringLiteral("active"));
  GameBoardParams params;
  params.session = _session;
  params.role = sessionRole(_session, me);
  params.canAct = canAct();
  params.isSubmitting = _submitting;
  QPointer<MultiplayerGameScreen> self(this);
  // Not a coroutine itself: the board may drop this function while the move is on its way.
  params.onMove = [self](QString move) { return submitFromBoard(self, std::move(move)); };
  params.highlightLastMove = _highlight;
  params.lastMove = _lastMove;
  params.legalMoves = _legalMoves;
  params.inCheck = _inCheck;
  _boardArea->setParams(params);
  _updateMenu();
  _updateBadges();
}

void MultiplayerGameScreen::_updateMenu() {
  _menu->clear();
  const bool active = _session.sStatus == QStringLiteral("active");
  _menuButton->setVisible(active);
  _panelMenuButton->setVisible(active);
  if (!active) return;
  const std::optional<qint64> me = myPersonId();
  // Two absent ids are nobody's turn.
  if (me && _session.nCurrentTurnPersonId == me) {
    _menu->addAction(gamePair("Vzdát se", "Resign"), this, [this] { resign(); });
  }
  _menu->addAction(gamePair("Opustit hru", "Abandon game"), this, [this] {
    spawn(confirmAbandon(), QStringLiteral("MultiplayerGameScreen.abandon"));
  });
}

void MultiplayerGameScreen::_updateBadges() {
  const int unread = _games ? _games->chatUnreadFor(_session.nId) : 0;
  _scaffold->setTabBadge(1, unread);
  _chatBadge->setText(QString::number(unread));
  _chatBadge->adjustSize();
  _chatBadge->move(std::max(0, _chatButton->width() - _chatBadge->width()), 0);
  _chatBadge->setVisible(unread > 0);
}

void MultiplayerGameScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  const QString refresh = gamePair("Obnovit", "Refresh");
  for (QToolButton* button : {_refreshButton, _landscapeRefresh}) {
    button->setIcon(makeMaterialIcon(u"refresh", colors.onSurface));
    button->setToolTip(refresh);
    button->setAccessibleName(refresh);
  }
  const QString more = gamePair("Možnosti hry", "Game options");
  for (QToolButton* button : {_menuButton, _panelMenuButton}) {
    button->setIcon(makeMaterialIcon(u"more_vert", colors.onSurface));
    button->setToolTip(more);
    button->setAccessibleName(more);
  }
  _chatButton->setIcon(makeMaterialIcon(u"chat", colors.onSurface));
  _chatButton->setToolTip(QStringLiteral("Chat"));
  _chatButton->setAccessibleName(QStringLiteral("Chat"));
  _updateMenu();
}

void MultiplayerGameScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    _rebuild();
  }
}

void MultiplayerGameScreen::resign() {
  spawn(submitMove(QStringLiteral("resign"), QStringLiteral("resign")),
        QStringLiteral("MultiplayerGameScreen.resign"));
}

QCoro::Task<void> MultiplayerGameScreen::submitMove(QString move, QString eventType) {
  if (_submitting) co_return;
  QPointer<MultiplayerGameScreen> self(this);
  if (_services.isOnline && !_services.isOnline()) {
    showSnackBar(
        this, gamePair("Jsi offline — tah nelze odeslat", "You are offline — move cannot be sent"));
    emit moveHandled();
    co_return;
  }
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  _submitting = true;
  _rebuild();
  const qint64 id = _session.nId;
  const GameSession before = _session;
  const TimedWait wait = _services.wait;
  // The holder applies the answer and the bot's reply; the page shows each as the holder
  // announces it, through this pause between the two.
  const TimedWait pause = [self, wait](std::chrono::milliseconds length) {
    return _pauseBeforeReply(self, wait, length);
  };
  _answerOnItsWay = true;
  _answerHeld = false;
  try {
    const MoveResult result = co_await games->submitMove(id, move, eventType, pause);
    if (!isMounted(self)) co_return;
    _answerOnItsWay = false;
    if (!_answerHeld) {
      // The holder does not hold this session (it was opened before its first refresh came):
      // the page applies the answer to its own copy.
      _session = before.copyWithMoveResult(result);
      if (result.botMove) _session = _session.copyWithBotReply(*result.botMove);
      _legalMoves = _session.legalMoves;
      if (_highlight) _lastMove = _session.sLastMove;
    } else if (!result.botMove) {
      _legalMoves.clear();
      if (_highlight) _lastMove.reset();
    }
    _submitting = false;
    // The answer's check is of the position the player now faces: after the bot's reply when
    // there is one, so it is shown with that reply, never on the board before it.
    _inCheck = result.inCheck;
    _rebuild();
    if (_inCheck) _showCheck();
    if (result.bIsGameOver || (result.botMove && result.botMove->bIsGameOver)) {
      _showGameOverDialog();
      emit moveHandled();
      co_return;
    }
    const bool botGame = !isPvPGame();
    const QString type = _session.sGameType;
    const bool hiddenBoards =
        type == QStringLiteral("battleship") || type == QStringLiteral("logik");
    if (botGame || (hiddenBoards && !result.sMyBoardState && !result.sOpponentBoardState)) {
      co_await refreshSession();
    }
    if (isMounted(self)) emit moveHandled();
  } catch (const std::exception& error) {
    if (!isMounted(self)) co_return;
    _answerOnItsWay = false;
    _submitting = false;
    _rebuild();
    if (http::isOutOfReach(error)) {
      showSnackBar(this, gamePair("Jsi offline — tah nelze odeslat",
                                  "You are offline — move cannot be sent"));
      emit moveHandled();
      co_return;
    }
    showSnackBar(this, moveFailureText(error), SnackBarVariant::Error);
    emit moveHandled();
    // What the server refused may mean the shown position is stale: one refresh puts it right.
    spawn(refreshSession(), QStringLiteral("MultiplayerGameScreen.refresh"));
  }
}

QCoro::Task<void> MultiplayerGameScreen::_pauseBeforeReply(QPointer<MultiplayerGameScreen> self,
                                                           TimedWait wait,
                                                           std::chrono::milliseconds length) {
  // A page that closed has nothing to show: the holder applies the reply at once.
  if (!isMounted(self)) co_return;
  // The user's move as the holder now holds it, under the cover until the reply comes.
  self->_answerOnItsWay = false;
  self->_legalMoves.clear();
  if (self->_highlight) self->_lastMove.reset();
  self->_inCheck = false;
  self->_rebuild();
  co_await wait(length);
  if (isMounted(self)) self->_answerOnItsWay = true;
}

void MultiplayerGameScreen::_showCheck() {
  if (_session.sGameType != QStringLiteral("chess")) return;
  SnackBarOptions check;
  check.text = gamePair("Šach!", "Check!");
  check.variant = SnackBarVariant::Error;
  check.duration = std::chrono::seconds(2);
  SnackBarHost::of(this)->show(check);
}

void MultiplayerGameScreen::_showGameOverDialog() {
  if (_gameOverShown) return;
  _gameOverShown = true;
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("multiplayerGameOverDialog"));
  dialog->setDismissible(false);
  dialog->setTitle(gamePair("Hra skončila", "Game over"));
  auto* result = new QLabel(multiplayerResultText(_session));
  result->setWordWrap(true);
  result->setTextFormat(Qt::PlainText);
  dialog->body()->addWidget(result);
  QPointer<DialogOverlay> guard(dialog);
  QPointer<MultiplayerGameScreen> self(this);
  dialog->addButton([] { return gamePair("Zpět na seznam", "Back to list"); },
                    QStringLiteral("text"),
                    [guard, self] {
                      if (guard) guard->finish(true);
                      if (self) self->_closeScreen();
                    });
  dialog->open();
}

void MultiplayerGameScreen::_closeScreen() {
  AppNavigator* navigator = gameNavigatorOf(this);
  if (!navigator) return;
  // The page may sit inside another (the setup route shows the game in its place): the page on
  // the navigator's stack that holds this one leaves.
  for (QWidget* page = this; page && page != navigator; page = page->parentWidget()) {
    if (navigator->topPage() == page) {
      navigator->maybePop();
      return;
    }
  }
}

QCoro::Task<void> MultiplayerGameScreen::confirmAbandon() {
  QPointer<MultiplayerGameScreen> self(this);
  ConfirmDialogOptions options;
  options.title = gamePair("Opustit hru?", "Abandon game?");
  options.message =
      gamePair("Hra bude označena jako opuštěná.", "The game will be marked as abandoned.");
  options.cancelLabel = gamePair("Zrušit", "Cancel");
  options.confirmLabel = gamePair("Opustit", "Abandon");
  options.destructive = true;
  const std::optional<bool> answer = co_await showConfirmDialog(this, options);
  if (!isMounted(self) || answer != true) co_return;
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  const qint64 id = _session.nId;
  try {
    co_await games->abandonSession(id);
  } catch (const std::exception& error) {
    // The screen stays: the game goes on as the server still has it.
    if (isMounted(self)) showSnackBar(this, moveFailureText(error), SnackBarVariant::Error);
    co_return;
  }
  if (isMounted(self)) _closeScreen();
}
