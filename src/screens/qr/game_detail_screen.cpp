/*
 * Builds the player's page of one QR game and runs the keyboard-wedge scanner on it. The games
 * provider is the shared state: loadGame fills it, its changed signal runs _rebuild, and _rebuild
 * picks spinner, error or content and renews the banners. Codes pass from keyPressEvent through
 * handleHwScan to QrScanPath, whose steps, built by _scanSteps, call the provider and bring
 * messages, the result sheet and a refresh back here. The coroutines hold QPointers and test them
 * after a wait before going on with the page.
 */
#include "screens/qr/game_detail_screen.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/qr_scan_code.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/audio/wav_player.h"
#include "providers/qr_games_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "screens/qr/qr_banner.h"
#include "screens/qr/qr_checkpoint_viewer.h"
#include "screens/qr/qr_game_scoreboard_tab.h"
#include "screens/qr/qr_game_tabs.h"
#include "screens/qr/qr_games_screen.h"
#include "screens/qr/qr_scan_path.h"
#include "services/auth/auth_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "utils/spawn.h"
#include "utils/tone_wav.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/tab_swipe.h"
#include "widgets/common/theme.h"

namespace game_detail_screen_detail {

// The two oranges mark scans that have not gone out yet: on the queue button, the pending banner
// and the banner of waiting wedge codes. They are fixed and do not follow the theme.
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kDeepOrange(0xE6, 0x4A, 0x19);

// A task with nothing to do, for a function that must hand back a task. The showResult step in
// _scanSteps needs it: it passes on another function's task with a plain return, and such a
// function cannot also use co_return.
QCoro::Task<void> nothingToShow() { co_return; }

}  // namespace game_detail_screen_detail

namespace gds = game_detail_screen_detail;

// ---- QrTabSidebar ----

QrTabSidebar::QrTabSidebar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qrTabSidebar"));
  setAttribute(Qt::WA_StyledBackground);
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(8, 8, 8, 8);
  _column->setSpacing(4);
  // The stretch stays last: setEntries inserts its buttons at 0, 1 and 2 in front of it, so they
  // gather at the top.
  _column->addStretch(1);
}

// Runs again on a language or theme change. A button is made just for an index that has none yet;
// existing ones get new text and icon, so their connections survive. With three labels the first
// call makes three buttons and later calls make none. Buttons are not removed, so the list must
// not get shorter.
void QrTabSidebar::setEntries(const QList<std::pair<QString, QString>>& labelsAndIcons) {
  const ColorScheme& colors = Theme::instance().colors();
  setStyleSheet(
      QStringLiteral("QWidget#qrTabSidebar { background: %1; }").arg(Theme::css(colors.surface)));
  for (int i = 0; i < labelsAndIcons.size(); ++i) {
    if (i >= _entries.size()) {
      auto* entry = new QPushButton(this);
      entry->setObjectName(QStringLiteral("qrTabEntry_%1").arg(i));
      entry->setCheckable(true);
      setButtonKind(entry, ButtonKind::navigation);
      // The entry is marked first, then chosen tells the page to switch its views. setCurrent
      // itself emits nothing, which lets GameDetailScreen::setCurrentTab call it without a loop.
      connect(entry, &QPushButton::clicked, this, [this, i] {
        setCurrent(i);
        emit chosen(i);
      });
      _column->insertWidget(i, entry);
      _entries << entry;
    }
    QPushButton* entry = _entries[i];
    entry->setText(labelsAndIcons[i].first);
    entry->setAccessibleName(labelsAndIcons[i].first);
    entry->setIcon(makeMaterialIcon(labelsAndIcons[i].second, colors.onSurface));
  }
  setCurrent(_current);
}

// A checkable button toggles on a click, so a second click on the current entry would switch it
// off. Setting the buttons from the index puts that right and leaves exactly one checked while the
// index is in range.
void QrTabSidebar::setCurrent(int index) {
  _current = index;
  for (int i = 0; i < _entries.size(); ++i) _entries[i]->setChecked(i == index);
}

// QList::value gives null for an index outside the list.
QPushButton* QrTabSidebar::entry(int index) const { return _entries.value(index); }

// ---- GameDetailScreen ----

GameDetailScreen::Services GameDetailScreen::Services::system() {
  // Without a registry, or without the settings or auth service in it, the page runs with less:
  // the scanner setting reads as off, and accessToken stays empty, which openViewer takes as no
  // token.
  Services s;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  SettingsProvider* settings = registry ? registry->read<SettingsProvider>() : nullptr;
  // Held weakly because the page keeps the function and asks it again at key presses and focus
  // changes; once the settings object is gone the answer is off.
  QPointer<SettingsProvider> held(settings);
  s.useHwScanner = [held] { return held && held->useHwScanner(); };
  s.pushAndWait = [](QString location, std::any extra) -> QCoro::Task<void> {
    co_await pushToAndAwait(std::move(location), std::move(extra));
  };
  s.push = [](const QString& location) { pushTo(location); };
  AuthService* auth = registry ? registry->read<AuthService>() : nullptr;
  if (auth) s.accessToken = [auth] { return auth->getAccessToken(); };
  s.showResult = [auth](QWidget* context, QrScanResult result) -> QCoro::Task<void> {
    QrResultSheetServices sheet;
    if (auth) sheet.accessToken = [auth] { return auth->getAccessToken(); };
    co_await showQrScanResultSheet(context, std::move(result), std::move(sheet));
  };
  return s;
}

GameDetailScreen::GameDetailScreen(QrGamesProvider* games, QrGame game,
                                   std::optional<QrGamePosition> position, Services services,
                                   QWidget* parent)
    : QWidget(parent),
      _games(games),
      _game(std::move(game)),
      _position(position),
      _services(std::move(services)),
      _fanfareWav(tone_wav::buildWinFanfareWav()) {
  // Widgets are built first and filled last, since _retranslate and _updateLayout need them to
  // exist. _scanSteps reads _game, _position and _games, so these are set before _path is made.
  // The order checkpoints, scoreboard, progress is repeated in _tabs, _sidebar and _views and must
  // stay the same in the three.
  setObjectName(QStringLiteral("GameDetailScreen"));
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  bar->addWidget(new BackButton(frame));
  _title = new QLabel(_game.sName);
  _title->setObjectName(QStringLiteral("gameTitle"));
  _title->setTextFormat(Qt::PlainText);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  _title->setMinimumWidth(0);
  // The ignored width lets a long game name be cut off instead of widening the page.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(_title, 1);
  _queue = new QToolButton;
  _queue->setObjectName(QStringLiteral("qrQueueAction"));
  _queue->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setButtonKind(_queue, ButtonKind::text);
  connect(_queue, &QToolButton::clicked, this, [this] {
    spawn(syncPending(), QStringLiteral("GameDetailScreen.syncPending"), ErrorKind::caught);
  });
  bar->addWidget(_queue);
  _refresh = new QToolButton;
  _refresh->setObjectName(QStringLiteral("qrGameRefresh"));
  connect(_refresh, &QToolButton::clicked, this, [this] {
    spawn(refresh(), QStringLiteral("GameDetailScreen.refresh"), ErrorKind::caught);
  });
  bar->addWidget(_refresh);
  _log = new QToolButton;
  _log->setObjectName(QStringLiteral("qrGameLog"));
  connect(_log, &QToolButton::clicked, this, [this] {
    if (_services.push) _services.push(QStringLiteral("/home/qr-debug/%1").arg(_game.nId));
  });
  bar->addWidget(_log);
  layout->addLayout(bar);
  _tabs = new QTabBar;
  _tabs->setObjectName(QStringLiteral("qrGameTabs"));
  _tabs->setExpanding(true);
  _tabs->setDrawBase(true);
  // The tabs get their names from _retranslate. They are added before currentChanged is connected:
  // the first tab added becomes current and emits the signal, and setCurrentTab would then use
  // _sidebar and _views while they are still null.
  for (int i = 0; i < 3; ++i) _tabs->addTab(QString());
  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { setCurrentTab(index); });
  layout->addWidget(_tabs);
  // The wedge's codes waiting behind the one on its way: above whatever the body shows.
  _waitingSlot = new QVBoxLayout;
  _waitingSlot->setContentsMargins(0, 0, 0, 0);
  _waitingSlot->setSpacing(0);
  layout->addLayout(_waitingSlot);
  _path = new QrScanPath(_game.nId, QrScanPath::WhileBusy::waitInLine, _scanSteps(), this);
  connect(_path, &QrScanPath::waitingChanged, this, [this] { _showWaiting(); });

  // _rebuild uses the indexes of these pages as numbers: 0 spinner, 1 error, 2 content. A page
  // added in between would shift them.
  _states = new QStackedWidget;
  auto* loading = new QWidget;
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* ring = new ProgressRing(40);
  ring->setObjectName(QStringLiteral("qrGameLoading"));
  loadingColumn->addWidget(ring, 0, Qt::AlignCenter);
  _states->addWidget(loading);
  auto* failed = new QWidget;
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch(1);
  auto* failedIcon = new QLabel;
  failedIcon->setPixmap(materialIconPixmap(u"error_outline", 64, QColor(0xD3, 0x2F, 0x2F)));
  failedColumn->addWidget(failedIcon, 0, Qt::AlignHCenter);
  _errorText = new QLabel;
  _errorText->setObjectName(QStringLiteral("qrGameError"));
  _errorText->setTextFormat(Qt::PlainText);
  _errorText->setWordWrap(true);
  _errorText->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(_errorText);
  _retry = new QPushButton;
  _retry->setObjectName(QStringLiteral("qrGameRetry"));
  connect(_retry, &QPushButton::clicked, this, [this] {
    spawn(refresh(), QStringLiteral("GameDetailScreen.refresh"), ErrorKind::caught);
  });
  failedColumn->addWidget(_retry, 0, Qt::AlignHCenter);
  failedColumn->addStretch(1);
  _states->addWidget(failed);
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  _banners = new QVBoxLayout;
  _banners->setContentsMargins(0, 0, 0, 0);
  _banners->setSpacing(0);
  contentColumn->addLayout(_banners);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _sidebar = new QrTabSidebar;
  _sidebar->setFixedWidth(kSidebarWidth);
  connect(_sidebar, &QrTabSidebar::chosen, this, [this](int index) { setCurrentTab(index); });
  row->addWidget(_sidebar);
  _divider = new QWidget;
  _divider->setObjectName(QStringLiteral("qrSidebarDivider"));
  _divider->setFixedWidth(1);
  _divider->setAttribute(Qt::WA_StyledBackground);
  row->addWidget(_divider);
  _views = new QStackedWidget;
  _views->setObjectName(QStringLiteral("qrGameTabViews"));
  // The checkpoints and progress tabs share this one object, so it is made before both.
  _pictures = new QrCheckpointPictures(_services.accessToken, this);
  _views->addWidget(
      new QrCheckpointsTab(_games, _game, _pictures, [this](const QStringList& urls, int start) {
        spawn(openViewer(urls, start), QStringLiteral("GameDetailScreen.openViewer"),
              ErrorKind::caught);
      }));
  _views->addWidget(new QrScoreboardTab(_games));
  _views->addWidget(new QrProgressTab(_games, _pictures));
  // The narrow layout's tabs also follow a swipe across their content; the wide one has none.
  new TabSwipe(
      _views, 3, [this] { return _tab; }, [this](int index) { setCurrentTab(index); },
      [this] { return !_wide; });
  row->addWidget(_views, 1);
  contentColumn->addLayout(row, 1);
  _states->addWidget(content);
  layout->addWidget(_states, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new ImmersiveMode(frame));

  // Only a running game is scanned from here; the wedge takes codes whatever the state.
  if (_game.dtStarted && !_game.dtEnded) {
    // Floats over the page instead of sitting in a layout, hence the page as its parent. For a
    // game not started or already ended _scan stays null, which is why _retranslate tests it. The
    // choice rests on the game as it was passed in and is not made again.
    _scan = new QPushButton(this);
    _scan->setObjectName(QStringLiteral("qrScanButton"));
    setButtonKind(_scan, ButtonKind::fab);
    connect(_scan, &QPushButton::clicked, this, [this] {
      spawn(openScanner(), QStringLiteral("GameDetailScreen.openScanner"), ErrorKind::caught);
    });
    floatAtBottomEnd(this, _scan);
  }

  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // Icons and the divider's colour are set in _retranslate, so a theme change takes the same road
  // as a language change; _rebuild alone would leave them in the old colours.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();
  _updateLayout();
  // After the first frame: the load, then the wedge's focus.
  QTimer::singleShot(0, this, [this] {
    // The page is the timer's context: if it is destroyed before the event loop turns, neither the
    // load nor the focus step runs.
    if (_games) {
      spawn(_games->loadGame(_game.nId), QStringLiteral("QrGamesProvider.loadGame"),
            ErrorKind::caught);
    }
    _takeFocus();
  });
}

GameDetailScreen::~GameDetailScreen() = default;

QWidget* GameDetailScreen::tabView(int index) const { return _views->widget(index); }

bool GameDetailScreen::isScanning() const { return _path->isBusy(); }

QStringList GameDetailScreen::waitingCodes() const { return _path->waiting(); }

// Tab bar, side list, swipe and callers all change the tab through here; an index outside 0 to 2
// is ignored. Moving the tab bar emits currentChanged, which calls this again. In that nested call
// the bar already has the index, so it goes on to the side list and the views and does not recurse
// further: setCurrentTab(2) from tab 0 runs twice and ends in one state.
void GameDetailScreen::setCurrentTab(int index) {
  if (index < 0 || index > 2) return;
  _tab = index;
  if (_tabs->currentIndex() != index) _tabs->setCurrentIndex(index);
  _sidebar->setCurrent(index);
  _views->setCurrentIndex(index);
}

void GameDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void GameDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _updateLayout();
}

// Wide needs both landscape and at least tablet size, so a phone on its side stays narrow. _tab is
// not touched, and the chosen tab survives the change of layout. The TabSwipe made in the
// constructor reads _wide too and rests while it is true.
void GameDetailScreen::_updateLayout() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  _wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _tabs->setVisible(!_wide);
  _sidebar->setVisible(_wide);
  _divider->setVisible(_wide);
}

// Sets texts, icons and colours, first at the end of the constructor and then after a language or
// theme change. It ends with _showWaiting and _rebuild because the banners carry translated texts
// and are made anew there.
void GameDetailScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _tabs->setTabText(0, tr2("Stanoviště", "Checkpoints"));
  _tabs->setTabText(1, QStringLiteral("Scoreboard"));
  _tabs->setTabText(2, tr2("Můj postup", "My progress"));
  _sidebar->setEntries({{tr2("Stanoviště", "Checkpoints"), QStringLiteral("outlined_flag")},
                        {QStringLiteral("Scoreboard"), QStringLiteral("leaderboard")},
                        {tr2("Můj postup", "My progress"), QStringLiteral("checklist")}});
  _divider->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::css(colors.outlineVariant)));
  _refresh->setIcon(makeMaterialIcon(u"refresh", colors.onSurface));
  _refresh->setToolTip(tr2("Obnovit", "Refresh"));
  _refresh->setAccessibleName(_refresh->toolTip());
  _log->setIcon(makeMaterialIcon(u"bug_report", colors.onSurface));
  _log->setToolTip(QStringLiteral("QR log"));
  _log->setAccessibleName(_log->toolTip());
  _queue->setIcon(makeMaterialIcon(u"cloud_upload", gds::kOrange));
  _retry->setText(tr2("Zkusit znovu", "Try again"));
  if (_scan) {
    _scan->setText(tr2("Skenovat QR", "Scan QR"));
    _scan->setIcon(makeMaterialIcon(u"qr_code_scanner", colors.onPrimaryContainer));
    // The button is in no layout, so its size is fitted to the new text here.
    _scan->adjustSize();
  }
  _showWaiting();
  _rebuild();
}

// Redraws the page from the provider's state. The queue button comes before the early returns, so
// unsent scans stay in view during a load or after an error: 3 pending read "3 offline", 0 hides
// the button. Loading wins over an error, an error over content. The fanfare check lies on the
// content road alone, so the checkpoints are not judged while a load is under way.
void GameDetailScreen::_rebuild() {
  if (!_games) return;
  const int pending = _games->pendingCountForGame(_game.nId);
  _queue->setVisible(pending > 0);
  _queue->setText(QStringLiteral("%1 offline").arg(pending));
  _queue->setAccessibleName(_queue->text());
  if (_games->isGameLoading()) {
    _states->setCurrentIndex(0);
    return;
  }
  if (const std::optional<QString>& error = _games->error()) {
    _errorText->setText(tr2("Chyba: ", "Error: ") + *error);
    _states->setCurrentIndex(1);
    return;
  }
  _checkFanfareTrigger();
  // takeAt gives up the layout item but leaves its widget a child of the page, so both are
  // disposed of. The widget goes through deleteLater because this can run while a click on its own
  // button is still being handled.
  while (QLayoutItem* item = _banners->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  if (_games->isFromCache()) {
    _banners->addWidget(qrOfflineBanner(QStringLiteral("qrGameOfflineBanner"),
                                        QrGamesScreen::offlineText(_games->lastSync()),
                                        QrBannerShape::fullWidth));
  }
  if (pending > 0) {
    auto* send = new QPushButton(tr2("Odeslat nyní", "Send now"));
    send->setObjectName(QStringLiteral("qrSendNow"));
    connect(send, &QPushButton::clicked, this, [this] {
      spawn(syncPending(), QStringLiteral("GameDetailScreen.syncPending"), ErrorKind::caught);
    });
    _banners->addWidget(qrBanner(QStringLiteral("qrPendingBanner"), QStringLiteral("cloud_upload"),
                                 gds::kDeepOrange, gds::kOrange,
                                 AppLocalizations::of().qrGamePendingBanner(pending), send,
                                 QrBannerShape::fullWidth));
  }
  _states->setCurrentIndex(2);
}

// Acts on the change from incomplete to complete. _lastAllFound starts empty, and an empty
// optional does not equal false, so the first look just records where things stand: a game opened
// at 5 of 5 stays silent, one seen at 4 of 5 and then at 5 of 5 plays once, and further rebuilds
// at 5 of 5 stay silent.
void GameDetailScreen::_checkFanfareTrigger() {
  const QList<QrCheckpoint> checkpoints = _games->checkpoints();
  // The loop finds nothing undone in an empty list, so without this test a game with no
  // checkpoints would count as complete.
  bool allFound = !checkpoints.isEmpty();
  for (const QrCheckpoint& checkpoint : checkpoints) {
    if (!_games->isCheckpointDone(checkpoint.nId)) {
      allFound = false;
      break;
    }
  }
  if (_lastAllFound == false && allFound) {
    QTimer::singleShot(0, this, [this] {
      WavPlayer& player = _services.player ? *_services.player : WavPlayer::instance();
      player.playWav(_fanfareWav);
    });
  }
  _lastAllFound = allFound;
}

// Pointer and id are copied before the wait and the page is not touched after it, so the load may
// outlast the page.
QCoro::Task<void> GameDetailScreen::refresh() {
  QPointer<QrGamesProvider> games = _games;
  const qint64 id = _game.nId;
  if (games) co_await games->loadGame(id);
}

// Waits for the scan page to close, then loads again, since scans made there may have changed
// progress and standings. The scan page gets the game and the position this page was opened with.
// Without pushAndWait it goes straight to the reload.
QCoro::Task<void> GameDetailScreen::openScanner() {
  QPointer<GameDetailScreen> self(this);
  if (_services.pushAndWait) {
    const QString location = QStringLiteral("/home/games/qr/%1/scan").arg(_game.nId);
    std::any extra = QrGameRouteExtra{_game, _position};
    co_await _services.pushAndWait(location, std::move(extra));
  }
  if (!self) co_return;
  co_await refresh();
}

// Asks for the token first, then pushes the viewer on the nearest AppNavigator up the parent
// chain; with no navigator above, nothing opens. A missing token does not stop the viewer.
QCoro::Task<void> GameDetailScreen::openViewer(QStringList urls, int start) {
  QPointer<GameDetailScreen> self(this);
  std::optional<QString> token;
  if (_services.accessToken) {
    // Copied into the coroutine's frame, so the function lives through the wait even if the page
    // and its _services are gone by then.
    const auto ask = _services.accessToken;
    token = co_await ask();
    if (!self) co_return;
  }
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(up)) {
      navigator->push(new QrCheckpointViewer(std::move(urls), start, token));
      co_return;
    }
  }
}

// The message follows from what was queued before and what was sent. With 3 queued and 2 sent it
// reports 2. With 3 queued and 0 sent it is the waiting text if sending was held, else a warning
// with the reason. With 0 queued there was nothing to sync, held or not.
QCoro::Task<void> GameDetailScreen::syncPending() {
  QPointer<GameDetailScreen> self(this);
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const qint64 id = _game.nId;
  // Read before the send, which can change the count; after the wait it would no longer tell an
  // empty queue from one just sent.
  const int queued = games->pendingCountForGame(id);
  // Held back while a user switch is unanswered: nothing was tried, nothing failed.
  const bool held = games->isSendHeld();
  const int sent = co_await games->syncPending(id);
  if (!self) co_return;
  if (held && sent < 1 && queued >= 1) {
    _showMessage(heldText());
    co_return;
  }
  if (sent >= 1) {
    _showMessage(AppLocalizations::of().qrGameSyncSuccess(sent));
    co_return;
  }
  if (queued < 1) {
    _showMessage(tr2("Nic k synchronizaci", "Nothing to sync"));
    co_return;
  }
  // Something was queued and nothing went: the player must not read that as "all sent".
  const std::optional<QString> why = games ? games->scanSyncService().lastFailure() : std::nullopt;
  QString text = tr2("Odeslání se nezdařilo", "Sending failed");
  // With no reason at hand the sentence stands alone, without the colon.
  if (why && !why->isEmpty()) text += QStringLiteral(": ") + *why;
  _showMessage(text, true);
}

QString GameDetailScreen::heldText() {
  return tr2("Skeny čekají: odešlou se, až bude rozhodnuto o změnách předchozího uživatele",
             "The scans wait: they are sent once the previous user's changes are decided");
}

void GameDetailScreen::_showMessage(const QString& text, bool warning) {
  SnackBarOptions options;
  options.text = text;
  if (warning) options.variant = SnackBarVariant::Warning;
  SnackBarHost::of(this)->show(std::move(options));
}

// ---- the wedge ----

bool GameDetailScreen::_wedgeOn() const {
  // Asked anew on each call, so a changed setting counts from the next key or focus loss. A
  // missing function reads as off.
  return _services.useHwScanner && _services.useHwScanner();
}

bool GameDetailScreen::_isTopmost() const {
  // An overlay on top rules the page out at once. Next the nearest AppNavigator decides by its top
  // page; with no navigator above, visibility has to do. The const_cast just fits the parameter of
  // ModalOverlay::topmost.
  if (ModalOverlay::topmost(const_cast<GameDetailScreen*>(this))) return false;
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(up)) return navigator->topPage() == this;
  }
  return isVisible();
}

void GameDetailScreen::_takeFocus() {
  // These tests keep the page from taking keys away from a dialog or another page. The focus
  // policy is set after them, so a page on which the scanner was not on stays out of clicks and
  // tab order.
  if (!_wedgeOn() || !_isTopmost() || !isVisible()) return;
  setFocusPolicy(Qt::StrongFocus);
  setFocus(Qt::OtherFocusReason);
}

// During this event the focus is still moving to another widget, so taking it back has to wait for
// the event loop.
void GameDetailScreen::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Taken back on the next frame, unless something now lies over the page.
  QTimer::singleShot(0, this, [this] { _takeFocus(); });
}

void GameDetailScreen::keyPressEvent(QKeyEvent* event) {
  if (!_wedgeOn()) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The line is copied and the buffer emptied before the coroutine starts, so keys that arrive
    // during the scan begin a fresh line.
    const QString line = _wedge;
    _wedge.clear();
    spawn(handleHwScan(line), QStringLiteral("GameDetailScreen.handleHwScan"), ErrorKind::caught);
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && typed.at(0).isPrint()) {
    // Text past the limit is dropped, and the line still ends at Enter: with 198 characters held
    // and 5 more coming, left(2) keeps two; at 200, left(0) keeps none. The key counts as handled
    // either way. The difference cannot go below 0, since the buffer grows here alone.
    _wedge += typed.left(kWedgeLimit - _wedge.size());
    return;
  }
  QWidget::keyPressEvent(event);
}

QCoro::Task<void> GameDetailScreen::handleHwScan(QString text) {
  QPointer<GameDetailScreen> self(this);
  // A line with no code in it is dropped without a message and does not reach _path.
  const std::optional<QString> code = extractQrCode(text);
  // Enter has emptied the buffer already; this covers callers that come here directly, so leftover
  // keys do not join the next code.
  _wedge.clear();
  if (!code) {
    _takeFocus();
    co_return;
  }
  // While a scan is on its way a different code waits behind it and a repeat is dropped; the
  // road is the scan page's.
  co_await _path->submit(*code);
  if (!self) co_return;
  _takeFocus();
}

// Ties the scan road to this page. The scan and offline steps capture copies of the provider
// pointer, game id and position instead of the page; the steps that show something capture the
// page itself. The position is the one given at opening, both coordinates or neither, and is not
// renewed between scans.
QrScanPath::Steps GameDetailScreen::_scanSteps() {
  QrScanPath::Steps steps;
  std::optional<double> lat;
  std::optional<double> lng;
  if (_position) {
    lat = _position->latitude;
    lng = _position->longitude;
  }
  const QPointer<QrGamesProvider> games = _games;
  const qint64 id = _game.nId;
  const bool isChain = _game.sMode == QLatin1String("chain");
  steps.scan = [games, id, lat, lng](QString code) -> QCoro::Task<std::optional<QrScanResult>> {
    // With the provider gone there is nobody to ask, and the scan ends with no answer. The offline
    // step throws a translated text in the same case, since its return value has no room for a
    // reason.
    if (!games) co_return std::nullopt;
    co_return co_await games->scan(std::move(code), id, lat, lng);
  };
  steps.offline = [games, id, isChain, lat,
                   lng](QString code) -> QCoro::Task<std::optional<std::chrono::milliseconds>> {
    if (!games) {
      throw std::runtime_error(
          tr2("hry QR už nejsou k dispozici", "the QR games are no longer there").toStdString());
    }
    co_return co_await games->handleOfflineScan(std::move(code), isChain, id, lat, lng);
  };
  steps.showResult = [this](QrScanResult result) -> QCoro::Task<void> {
    if (!_services.showResult) return gds::nothingToShow();
    return _services.showResult(this, std::move(result));
  };
  steps.message = [this](const QString& text, bool warning) { _showMessage(text, warning); };
  steps.holder = games;
  steps.latitude = lat;
  steps.longitude = lng;
  steps.done = [this](const QString&, QrScanPath::Outcome outcome) {
    // The answer's standings and progress; the next code waiting need not wait for them.
    if (outcome == QrScanPath::Outcome::answered) {
      spawn(refresh(), QStringLiteral("GameDetailScreen.refresh"), ErrorKind::caught);
    }
  };
  return steps;
}

// The old banner is removed before the early return, so a line that has emptied leaves none
// behind. Called on each change of the line and by _retranslate.
void GameDetailScreen::_showWaiting() {
  if (!_waitingSlot || !_path) return;
  while (QLayoutItem* item = _waitingSlot->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const QStringList waiting = _path->waiting();
  if (waiting.isEmpty()) return;
  _waitingSlot->addWidget(qrBanner(
      QStringLiteral("qrWedgeWaiting"), QStringLiteral("hourglass_empty"), gds::kDeepOrange,
      gds::kOrange, QrScanPath::waitingText(waiting), nullptr, QrBannerShape::fullWidth));
}
