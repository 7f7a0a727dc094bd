/*
 * Runs one arcade game from the choice of a variant to the stored result, asking the plug-in for
 * whatever differs between games. A start or a resume fills the plug-in, sets `_hasGame` and
 * `_playing` and starts a clock; the game then runs until its end reaches _onEnded(), which
 * settles the saved game, stores the result and leads to the dialog. Those flags, with `_paused`,
 * make up the phase the plug-in is told, so _updateStatus() has to follow a change of them. Work
 * that waits runs in coroutines, which must check that the page still exists before touching its
 * members again.
 */
#include "screens/games/arcade_game_page.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "game_logic/arcade/game_random.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "platform/image_cache/image_cache.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_games.h"
#include "screens/games/arcade_resume.h"
#include "services/arcade/arcade_score_service.h"
#include "services/arcade/label_image_service.h"
#include "services/auth/auth_service.h"
#include "utils/clock.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/arcade/arcade_image_picker_header.h"
#include "widgets/arcade/arcade_lives_row.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/chip.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

// ---- Plug-in defaults and the page registry ----

QString ArcadeGamePlugin::title() const {
  // A game without an English title shows its Czech one in both languages.
  const ArcadeGameIdentity game = identity();
  const QString cs = QString::fromUtf8(game.title);
  return game.titleEn ? AppLocalizations::pair(cs, QString::fromUtf8(game.titleEn)) : cs;
}

QString ArcadeGamePlugin::historyTitle(const ArcadeGameResult& result) const {
  return AppLocalizations::pair(QStringLiteral("Skóre: "), QStringLiteral("Score: ")) +
         QString::number(result.score);
}

QString ArcadeGamePlugin::historySubtitle(const ArcadeGameResult& result,
                                          const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + formatArcadeDuration(result.playTimeSeconds);
}

QString ArcadeGamePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + formatArcadeDuration(entry.playTimeSeconds);
}

QCoro::Task<std::optional<ArcadeResumeChoice>> ArcadeGamePlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  // No value means the plug-in decided nothing, and the page goes on to its common question about
  // a saved game. The co_return makes this a coroutine that finishes at once.
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return std::nullopt;
}

QCoro::Task<void> ArcadeGamePlugin::beforeResumeQuestion() { co_return; }

namespace {

// A function rather than a constant, so the text is in the language of the moment it is asked for.
QString arcadeImagesErrorText() {
  return AppLocalizations::pair(
      QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"),
      QStringLiteral("Cannot load images — try again when online"));
}

// Built at the first call, so a registration made during static initialisation finds the table
// ready whatever the order of the source files.
QHash<QString, ArcadeGamePluginFactory>& arcadeGamePages() {
  static QHash<QString, ArcadeGamePluginFactory> pages;
  return pages;
}

}  // namespace

// A second registration under the same id replaces the first.
void registerArcadeGamePage(const QString& catalogueId, ArcadeGamePluginFactory factory) {
  arcadeGamePages().insert(catalogueId, std::move(factory));
}

// A registered page wins over a built-in game with the same id, and an empty factory is passed
// over. An id known to neither gives null, which the caller has to expect.
std::unique_ptr<ArcadeGamePlugin> makeArcadeGamePlugin(const QString& catalogueId) {
  const auto it = arcadeGamePages().constFind(catalogueId);
  if (it != arcadeGamePages().constEnd() && *it) return (*it)();
  for (const ArcadeGameEntry& game : builtInArcadeGames())
    if (game.catalogueId == catalogueId) return game.factory();
  return nullptr;
}

// ---- The page ----

ArcadeGamePage::ArcadeGamePage(std::unique_ptr<ArcadeGamePlugin> plugin,
                               ArcadeScoreProvider* scores, QWidget* parent)
    : QWidget(parent), _plugin(std::move(plugin)), _scores(scores) {
  setObjectName(QStringLiteral("arcadeGamePage"));
  setFocusPolicy(Qt::StrongFocus);
  _variant = _plugin->defaultVariant();
  _leaderboardVariant = _variant;
  // Handed over before the plug-in is asked for its choices and its view, so that both can already
  // draw on the scores.
  _plugin->setScoreProvider(scores);
  const QList<ArcadeVariantChoice> choices = _plugin->variants();

  _gameTab = new QStackedWidget;
  _gameTab->setObjectName(QStringLiteral("arcadeGameTab"));
  // A pick just records the variant, and the leaderboard's too if the game wants that; nothing is
  // created until the start callback runs.
  _selector = new ArcadeVariantSelector(
      _plugin->variantChoiceIcon(), _plugin->color(), _plugin->variantChoiceTitle(), choices,
      _variant,
      [this](const QString& id) {
        _variant = id;
        _followLeaderboard(id, _plugin->leaderboardFollowsPick());
      },
      [this] { startNewGame(); }, _gameTab);
  _gameTab->addWidget(_selector);
  _gameView = _withLandscapeView(_plugin->view());
  // `_playArea` is what the tab's stack switches to, while `_gameView` is the board alone. They
  // differ for picture games, where the offline chip sits above the board.
  _playArea = _gameView;
  if (_plugin->pictures() != ArcadePictures::none) {
    _playArea = new QWidget;
    _playArea->setObjectName(QStringLiteral("arcadePlayArea"));
    auto* play = new QVBoxLayout(_playArea);
    play->setContentsMargins(0, 0, 0, 0);
    auto* chip = new Chip;
    chip->setObjectName(QStringLiteral("arcadeOfflineChip"));
    chip->setIcon(QStringLiteral("wifi_off"));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setHidden(true);
    _offlineChip = chip;
    play->addWidget(chip, 0, Qt::AlignHCenter);
    play->addWidget(_gameView, 1);
    _loadingView = new QWidget;
    _loadingView->setObjectName(QStringLiteral("arcadeImagesLoading"));
    auto* loading = new QVBoxLayout(_loadingView);
    loading->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
    _gameTab->addWidget(_loadingView);
    _errorView = _buildErrorView();
    _gameTab->addWidget(_errorView);
  }
  _gameTab->addWidget(_playArea);
  // Has to come after `_playArea` has its final value, which the pre-game panel may share.
  _addPreGameView();

  ArcadeGamePlugin* game = _plugin.get();
  const auto labelOf = [choices](const QString& id) { return arcadeVariantLabel(choices, id); };
  ArcadeHistoryModel::Builders builders;
  builders.variantLabel = labelOf;
  builders.title = [game](const ArcadeGameResult& r) { return game->historyTitle(r); };
  builders.subtitle = [game](const ArcadeGameResult& r, const QString& label) {
    return game->historySubtitle(r, label);
  };
  builders.badge = [game](const ArcadeGameResult& r) { return game->historyBadge(r); };
  // Asked again at each switch of the language, so the game's own text follows it too.
  std::function<QString()> emptyText;
  // Whether the game has a text of its own is settled here once; what the text says is asked
  // later, and a later answer of none becomes an empty text.
  if (_plugin->historyEmptyText())
    emptyText = [game] { return game->historyEmptyText().value_or(QString()); };
  _history = new ArcadeHistoryTab(scores, _plugin->icon(), _plugin->color(), builders,
                                  std::move(emptyText));
  ArcadeLeaderboardVariantSwitcher* switcher = nullptr;
  if (_plugin->leaderboardHasSwitcher()) {
    // The switcher moves the leaderboard's variant alone. The variant a new game would use stays
    // as it was, so the two can differ.
    switcher = new ArcadeLeaderboardVariantSwitcher(
        scores, _plugin->leaderboardGameId(), _leaderboardVariant,
        _plugin->leaderboardSwitcherChoices(), [this](const QString& id) {
          _leaderboardVariant = id;
          _plugin->leaderboardVariantChosen(id);
        });
    _switcher = switcher;
  }
  // The variant is read through functions at the time of use, so switching it needs no new tab.
  _leaderboard = new ArcadeLeaderboardTab(
      scores, _plugin->leaderboardGameId(), [this] { return _leaderboardVariant; },
      [this, game, labelOf](const ArcadeLeaderboardEntry& entry) {
        return game->leaderboardSubtitle(entry, labelOf(_leaderboardVariant));
      },
      switcher);
  _leaderboard->model()->setScoreText(
      [game](const ArcadeLeaderboardEntry& entry) { return game->leaderboardScoreText(entry); });

  ArcadeGameScaffold::Config config;
  config.title = [game] { return game->title(); };
  config.tabs = {
      {arcadeTextPair(QStringLiteral("Hra"), QStringLiteral("Game")), _gameTab},
      {arcadeTextPair(QStringLiteral("Moje výsledky"), QStringLiteral("My results")), _history},
      {arcadeTextPair(QStringLiteral("Žebříček"), QStringLiteral("Leaderboard")), _leaderboard}};
  if (_plugin->offersClearImageCache()) {
    // The portrait and landscape rows each get a button of their own, because a widget can have
    // just one parent.
    config.actions << _clearCacheButton();
    config.landscapeActions << _clearCacheButton();
  }
  config.actions << _plugin->extraActions(false);
  config.landscapeActions << _plugin->extraActions(true);
  _addActionsBeforeHelp(config);
  const GameHelpData* help =
      _plugin->helpId() ? GameHelpData::forGame(*_plugin->helpId()) : nullptr;
  // The rules go into the scaffold in either case; the plug-in decides whether a help button is
  // offered as well.
  if (help && !_plugin->showsHelpButton()) config.rulesContent = new GameHelpContent(*help);
  if (help && _plugin->showsHelpButton()) {
    auto* helpButton = new QToolButton;
    helpButton->setObjectName(QStringLiteral("arcadeHelpButton"));
    _helpButton = helpButton;
    // The click handler keeps its own copy, so it does not depend on the looked-up pointer later.
    const GameHelpData data = *help;
    connect(helpButton, &QToolButton::clicked, this,
            [this, data] { GameHelpDialog::show(this, data); });
    config.actions << helpButton;
    config.rulesContent = new GameHelpContent(data);
  }
  _addActionsAfterHelp(config);
  config.actions << new ArcadeSyncStatusButton(scores);
  config.landscapeActions << new ArcadeSyncStatusButton(scores);
  config.allowLandscapeZoom = _plugin->allowLandscapeZoom();
  config.portraitOnly = _plugin->usesPlainPage();
  _scaffold = new ArcadeGameScaffold(std::move(config), this);
  if (_plugin->titleKeepsLanguage()) {
    if (auto* title = _scaffold->findChild<QLabel*>(QStringLiteral("arcadeTitle")))
      title->setProperty("keepsLanguage", true);
  }
  _scaffold->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  connect(_scaffold, &ArcadeGameScaffold::tabChanged, this,
          [this](int index) { _onTabChanged(index); });

  _clock.setInterval(1000);
  connect(&_clock, &QTimer::timeout, this, [this] { tick(); });
  if (_plugin->advancesByFrames()) {
    // FrameSteps takes whether to limit long steps, the opposite of what the plug-in answers. Two
    // tickers run side by side: one moves the game, the other counts the whole seconds of play.
    _steps = FrameSteps(!_plugin->unclampedFrameTime());
    _frames = makeFrameTicker();
    _seconds = makeFrameTicker();
    connect(_frames.get(), &FrameTicker::frame, this, [this](qint64 t) { _onFrame(t); });
    connect(_seconds.get(), &FrameTicker::frame, this, [this](qint64 t) { _onSecondFrame(t); });
  }
  // The status follows a change in the game at once, but a save follows it just in games that list
  // this moment among their save moments.
  connect(game, &ArcadeGamePlugin::changed, this, [this] {
    _updateStatus();
    if (_plugin->saveMoments() & arcadeSaveAfterChange) _save();
  });
  connect(game, &ArcadeGamePlugin::ended, this, [this] { _onEnded(); });
  _endDelay.setSingleShot(true);
  connect(&_endDelay, &QTimer::timeout, this, [this] { finishEndDelay(); });
  connect(&AppLifecycleSource::instance(), &AppLifecycleSource::stateChanged, this,
          [this](AppLifecycleState state) {
            if (state == AppLifecycleState::paused) onApplicationPaused();
            if (state == AppLifecycleState::detached) onApplicationDetached();
          });
  // The desktop source never reports detached: closing the application is its detach.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { onApplicationDetached(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  _connectGameRequests();
  // From here on the widgets are used: _retranslate() ends in _updateStatus(), which reaches the
  // scaffold and the lives row, so these calls must stay behind their creation.
  _retranslate();
  _recolour();
  _showPicker();
  _updateStatus();
}

// Which of these controls exist depends on the game, hence the tests for null.
void ArcadeGamePage::_retranslate() {
  if (_imagesRetry)
    _imagesRetry->setText(AppLocalizations::pair(QStringLiteral("Znovu"), QStringLiteral("Again")));
  if (_offlineChip) {
    _offlineChip->setText(AppLocalizations::pair(QStringLiteral("Offline — obrázky z cache"),
                                                 QStringLiteral("Offline — using cached images")));
  }
  if (_helpButton) {
    const QString tip = AppLocalizations::pair(QStringLiteral("Nápověda"), QStringLiteral("Hint"));
    _helpButton->setToolTip(tip);
    _helpButton->setAccessibleName(tip);
  }
  for (QToolButton* button : _clearCacheButtons) {
    const QString tip = AppLocalizations::pair(QStringLiteral("Vymazat cache obrázků"),
                                               QStringLiteral("Clear image cache"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  }
  _styleNewGameButtons();
  _updateStatus();  // the status line under the title, at once instead of at the next second
}

void ArcadeGamePage::_recolour() {
  // Icons are drawn in the scheme's colour, so a scheme switch draws them again.
  const QColor colour = Theme::instance().colors().onSurface;
  if (_helpButton) _helpButton->setIcon(makeMaterialIcon(u"help_outline", colour));
  for (QToolButton* button : _clearCacheButtons)
    button->setIcon(makeMaterialIcon(u"cleaning_services", colour));
  _styleNewGameButtons();
}

void ArcadeGamePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  _retranslate();
  if (_scaffold) _updateStatus();  // the status line is the game's text in the new language
  // The header is built anew instead of being translated in place.
  if (_pickerHeader) _showPickerHeader();
}

// Disposal saves nothing: the timers and views go with the page.
ArcadeGamePage::~ArcadeGamePage() = default;

void ArcadeGamePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The set-up below is done once, at the first showing, when the page already sits under its
  // navigator. Later showings must not connect the signal again or ask about the saved game a
  // second time.
  if (_firstShown) return;
  _firstShown = true;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) {
      connect(navigator, &AppNavigator::pagesChanged, this, [this] { _onPagesChanged(); });
      // Every way back (the back control, Escape, the mouse's back button) asks the navigator to
      // pop; the game is saved on the way out and the pop is never held back.
      QPointer<ArcadeGamePage> page(this);
      navigator->setPopGuard(this, [page] {
        if (page) page->_onPopped();
        return true;
      });
      break;
    }
  }
  QPointer<ArcadeGamePage> self(this);
  // Left to the event loop, so that the showing is complete before a question can open over the
  // page.
  QTimer::singleShot(0, this, [self] {
    if (self) spawn(self->_initialStep(), QStringLiteral("ArcadeGamePage.initialStep"));
  });
}

// Settles what a freshly opened page offers, in a fixed order: the plug-in's own preparation, then
// its own resume check, then the common question about a saved game. Each wait may see the page
// closed, so `self` is tested after it.
QCoro::Task<void> ArcadeGamePage::_initialStep() {
  QPointer<ArcadeGamePage> self(this);
  co_await _plugin->beforeResumeQuestion();
  if (!self) co_return;
  ArcadeScoreService* service = _scores ? _scores->service() : nullptr;
  // Without a score service there is no saved game to ask about, and the page is left at its
  // choice.
  if (!service) {
    _started = true;
    co_return;
  }
  QStringList variantIds;
  const QList<ArcadeVariantChoice> choices = _plugin->variants();
  const bool decided = co_await _ownResumeCheck(service);
  if (!self) co_return;
  if (decided) {
    _started = true;
    co_return;
  }
  for (const ArcadeVariantChoice& choice : choices) variantIds << choice.id;
  std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onResume =
      [self](const ArcadeSavedGame& saved) -> QCoro::Task<void> {
    if (self) self->resume(saved);
    co_return;
  };
  // Turning the saved game down starts nothing. It selects that game's variant, so the next start
  // continues where the player's choice was, and a picker game gets its pictures.
  std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onDiscard =
      [self](const ArcadeSavedGame& saved) -> QCoro::Task<void> {
    if (self) {
      self->_variant = saved.variant;
      self->_selector->setSelectedId(saved.variant);
      self->_plugin->variantShown(saved.variant);
      if (self->_plugin->leaderboardFollowsStart()) self->_leaderboardVariant = saved.variant;
      if (self->_plugin->pictures() == ArcadePictures::sections)
        spawn(self->_loadImageList(), QStringLiteral("ArcadeGamePage.loadImageList"));
    }
    co_return;
  };
  ArcadeVariantLabelOf labelOf = [self](const ArcadeSavedGame& saved) {
    return self ? self->_plugin->resumeVariantLabel(saved.variant) : saved.variant;
  };
  const std::optional<QString> title = _plugin->resumeTitle();
  co_await handleArcadeSavedGameChoice(this, _plugin->savedGameId(), onResume, service, variantIds,
                                       labelOf, title, onDiscard, _plugin->showsSavedScore());
  if (!self) co_return;
  // The discard callback above may have begun the picture load already; `_loadingImages` then
  // keeps the test below from beginning another.
  self->_started = true;
  // A picker game offers its pictures unless a game was resumed or a load already runs.
  if (self->_plugin->pictures() == ArcadePictures::sections && !self->_hasGame &&
      !self->_imageFiles && !self->_loadingImages)
    spawn(self->_loadImageList(), QStringLiteral("ArcadeGamePage.loadImageList"));
}

// There are three ways to a start: a picker game fetches its chosen picture first, another picture
// game loads the list if it has none yet, and the rest start at once. The ways that wait end in
// _startNow() when their loading succeeds.
void ArcadeGamePage::startNewGame() {
  if (_plugin->pictures() == ArcadePictures::sections) {
    spawn(_startWithPicture(), QStringLiteral("ArcadeGamePage.startWithPicture"));
    return;
  }
  if (_plugin->pictures() != ArcadePictures::none && !_imageFiles) {
    spawn(_loadImagesAndStart(), QStringLiteral("ArcadeGamePage.loadImages"));
    return;
  }
  _startNow();
}

void ArcadeGamePage::_startNow() {
  // The clock of a game still running must stop before its state is replaced below.
  _stopClock();
  // Clears the saved game of this variant alone. The start does not wait for it, so a slow or
  // failing service cannot hold the game back.
  if (_plugin->clearsSavedGameOnStart() && _scores && _scores->service()) {
    spawn(_scores->service()->clearSavedGame(_plugin->savedGameId(), _variant),
          QStringLiteral("ArcadeScoreService.clearSavedGame"), ErrorKind::caught);
  }
  // The pictures have to be in the plug-in before it is asked whether it refuses, and before
  // create() builds the game.
  if (_imageFiles) _plugin->setPictureFiles(*_imageFiles);
  if (QWidget* refused = _plugin->refusalView()) {
    // The plug-in may hand out the same widget at a later refusal, so it is added just when the
    // stack does not hold it yet.
    if (_gameTab->indexOf(refused) < 0) _gameTab->addWidget(refused);
    _refusal = refused;
    _showPicker();
    return;
  }
  _plugin->create(_variant);
  _followLeaderboard(_variant, _plugin->leaderboardFollowsStart());
  _hasGame = true;
  _elapsed = 0;
  // A game can be over as soon as it is created; it is then shown without a clock.
  _playing = !_plugin->isFinished();
  // Leaving this new game may save again, even if an earlier one was saved on the way out.
  _popSaved = false;
  _paused = false;
  if (_playing) _startClock();
  _showGame();
  // Keys reach the game through the page's key handlers, which need the focus that the start
  // button may have had.
  setFocus();
  _updateStatus();
}

// Puts a saved game back and shows it. It returns false when the plug-in cannot read the state;
// true can also mean that the game's picture is still being fetched and that the game will appear
// later.
bool ArcadeGamePage::resume(const ArcadeSavedGame& saved) {
  _stopClock();
  try {
    _plugin->restore(saved);
  } catch (const ArcadeRestoreError& error) {
    showSnackBar(this,
                 AppLocalizations::pair(QStringLiteral("Uloženou hru nelze načíst: "),
                                        QStringLiteral("The saved game cannot be read: ")) +
                     QString::fromUtf8(error.what()),
                 SnackBarVariant::Error);
    return false;
  }
  if (_plugin->pictures() == ArcadePictures::sections) {
    // The game goes on only over its own picture: decode it first, then resume again with it.
    const QStringList files = _plugin->restoredPictureFiles();
    // A picker game passes here twice. The first time its picture is not at hand, so
    // _resumeWithPicture() fetches it, fills `_imageFile` and `_image` and calls resume() again;
    // that second pass finds them matching and goes on.
    if (files.isEmpty() || _imageFile != files.first() || _image.isNull()) {
      spawn(_resumeWithPicture(saved), QStringLiteral("ArcadeGamePage.resumeWithPicture"));
      return true;
    }
    _selectedImage = files.first();
    _showPickerHeader();
  }
  _variant = saved.variant;
  _selector->setSelectedId(saved.variant);
  _plugin->variantShown(saved.variant);
  _followLeaderboard(_variant, _plugin->leaderboardFollowsStart());
  // Play time continues from the saved count: a game saved at 64 seconds shows 65 after its next
  // full second.
  _elapsed = saved.elapsedSeconds;
  _hasGame = true;
  _playing = !_plugin->isFinished();
  // Such a game takes over the list it was saved with, so the next new game can start without
  // loading one.
  if (_plugin->pictures() == ArcadePictures::listOnce) {
    const QStringList files = _plugin->restoredPictureFiles();
    if (!files.isEmpty()) _imageFiles = files;
  }
  // A game saved already over is shown as it ended; its saved game must not be offered again.
  if (!_playing && !_plugin->keepsFinishedSavedGame(saved.variant) && _scores &&
      _scores->service()) {
    spawn(_scores->service()->clearSavedGame(_plugin->savedGameId(), saved.variant),
          QStringLiteral("ArcadeScoreService.clearSavedGame"), ErrorKind::caught);
  }
  _popSaved = false;
  _paused = false;
  _showGame();
  if (_playing) {
    _startClock();
    setFocus();
  }
  _updateStatus();
  return true;
}

// Counts one second for games that run on the page's timer; games moved by frames count theirs in
// _onSecondFrame().
void ArcadeGamePage::tick() {
  if (!_playing || !_plugin->usesPageClock() || !AppNavigator::isMounted(this)) return;
  ++_elapsed;
  _updateStatus();
}

// Does nothing unless a game is being played, so a paused or finished game cannot overwrite what
// is stored. The state is taken now and written in the background, and later moves do not change
// what this save holds.
void ArcadeGamePage::_save() {
  if (!_hasGame || !_playing || !_scores || !_scores->service()) return;
  auto saved = std::make_shared<ArcadeSavedGame>(_plugin->savedGameId(), _variant,
                                                 _plugin->stateJson(), _plugin->currentScore(),
                                                 _playTime(), Clock::instance().now());
  spawn(_scores->service()->saveGameState(std::move(saved)),
        QStringLiteral("ArcadeScoreService.saveGameState"), ErrorKind::caught);
}

// The one gate for the pause, detach and pop moments: the plug-in says whether a moment saves at
// all, and whether saving also stops the game.
void ArcadeGamePage::_saveAt(ArcadeSaveMoment moment) {
  if (!(_plugin->saveMoments() & moment)) return;
  if (_plugin->pausesWhenSaved())
    _pauseAndSave();
  else
    _save();
}

void ArcadeGamePage::_pauseAndSave() {
  if (!_hasGame || !_playing) return;
  // Must come before `_playing` is cleared, because _save() does nothing without it.
  _save();
  _stopClock();
  _playing = false;
  _paused = true;
  _updateStatus();
}

// A pause and a detach may both arrive. If the game pauses when saved, the second finds nothing
// being played and writes nothing.
void ArcadeGamePage::onApplicationPaused() { _saveAt(arcadeSaveOnPause); }

void ArcadeGamePage::onApplicationDetached() { _saveAt(arcadeSaveOnDetach); }

void ArcadeGamePage::_onPopped() {
  // Left by back navigation: saved once, while the game is still being played.
  if (_popSaved) return;
  // Marks the page as left, so that a further request to go back does not save again. A start or a
  // resume clears the mark.
  _popSaved = true;
  _saveAt(arcadeSaveOnPop);
  _stopClock();
  // A game finished in its last moment before the result showed: its result is stored now, before
  // the page and its wait go.
  if (_endPending) finishEndDelay();
}

void ArcadeGamePage::_onPagesChanged() {
  // Off the stack by any way (a pop or the stack replaced): the clock stops.
  if (AppNavigator::isMounted(this)) return;
  _stopClock();
  if (_endPending) finishEndDelay();
}

void ArcadeGamePage::_onTabChanged(int index) {
  // Every game saved here pauses: it stays still on the game tab until the page is opened again.
  if (index != 0 && (_plugin->saveMoments() & arcadeSaveOnGameTabLeft)) _pauseAndSave();
  if (!_scores) return;
  // The results use the variant chosen for play, the leaderboard its own. Both are asked for at
  // each visit of the tab, so a result stored meanwhile can show.
  if (index == 1) _scores->loadHistory(_plugin->resultGameId(), _variant);
  if (index == 2)
    spawn(_scores->fetchLeaderboard(_plugin->leaderboardGameId(), _leaderboardVariant),
          QStringLiteral("ArcadeScoreProvider.fetchLeaderboard"), ErrorKind::caught);
}

void ArcadeGamePage::_onEnded() {
  // An end may be reported by the plug-in's signal and also be noticed after a frame. The first
  // report clears `_playing`, and this test drops the other, so a result is stored once.
  if (!_playing) return;
  _stopClock();
  _playing = false;
  _updateStatus();  // the finishing move's count shows during the wait
  // Settled at once, not after the wait: a page left during it must not offer the finished game.
  _settleSavedGameAtEnd(_plugin->end(_playTime()));
  // The finishing move shows before the result covers it; the result is stored now, so that
  // neither leaving the page nor closing the application during the wait loses it.
  _storedEnd.reset();
  // The flag must be set before _showEnd() runs, which reads it after storing to decide whether
  // the dialog has to wait.
  if (const int delay = _plugin->endDelayMs(); delay > 0) {
    _endPending = true;
    _endDelay.start(delay);
  }
  spawn(_showEnd(), QStringLiteral("ArcadeGamePage.end"));
}

// The dialog needs both the wait over and the result stored, in whichever order they come. With a
// wait of 800 ms and a store done after 200, the end lies in `_storedEnd` until the timer brings
// it here. With a store that takes 1000, this call clears the flag at 800 and finds nothing
// stored, and _showEnd() opens the dialog itself at 1000.
void ArcadeGamePage::finishEndDelay() {
  _endDelay.stop();
  if (!_endPending) return;
  _endPending = false;
  if (!_storedEnd) return;  // still being stored: the dialog follows the store
  // Moved out first, so the stored end is used up even when no dialog follows.
  StoredEnd stored = std::move(*_storedEnd);
  _storedEnd.reset();
  // A page left meanwhile shows no dialog; its result is stored all the same.
  if (!AppNavigator::isMounted(this)) return;
  spawn(_showResultDialog(std::move(stored.end), stored.run),
        QStringLiteral("ArcadeGamePage.resultDialog"));
}

QCoro::Task<void> ArcadeGamePage::_showEnd() {
  QPointer<ArcadeGamePage> self(this);
  ArcadeGameEnd end = _plugin->end(_playTime());
  // Guarded apart from the page, so that a result can still be stored after the page has gone.
  QPointer<ArcadeScoreProvider> scores = _scores;
  if (!scores || !scores->service()) co_return;
  // Taken before any wait: a game whose result waits may lose its page meanwhile.
  const QString game = _plugin->resultGameId();
  const QString variant = _variant;
  const qint64 playTime = _playTime();
  // Some games have more to settle before their end is final. The task's answer then replaces the
  // end taken above, score and details included.
  if (std::optional<QCoro::Task<ArcadeGameEnd>> settling = _plugin->settleEnd(playTime)) {
    const quint64 session = AuthService::sessionGeneration();
    end = co_await std::move(*settling);
    // A game of an account that signed out meanwhile is not filed under the next one.
    if (!scores || !scores->service() || AuthService::sessionGeneration() != session) co_return;
  }
  // Up to the isMounted() test below just local values may be used, as the page may have been
  // destroyed during the waits.
  auto result = std::make_shared<ArcadeGameResult>(game, variant, end.score, playTime,
                                                   Clock::instance().now(), false, end.metadata);
  std::optional<ArcadeSyncResult> run;
  std::optional<QString> failure;
  try {
    // A failed store is kept as text instead of leaving the coroutine as an exception, so the page
    // can report it.
    run = co_await scores->saveResult(std::move(result));
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  if (!isMounted(self)) co_return;
  _updateStatus();
  if (failure) {
    // Not stored: say so, and claim no result.
    showSnackBar(this,
                 AppLocalizations::pair(QStringLiteral("Výsledek se nepodařilo uložit: "),
                                        QStringLiteral("The result could not be saved: ")) +
                     *failure,
                 SnackBarVariant::Error);
    co_return;
  }
  // The game shows its result on its own board; it is stored by now, and no dialog opens.
  if (_plugin->showsInlineResult()) co_return;
  if (_endPending) {
    _storedEnd = StoredEnd{std::move(end), *run};
    co_return;
  }
  co_await _showResultDialog(std::move(end), *run);
}

QCoro::Task<void> ArcadeGamePage::_showResultDialog(ArcadeGameEnd end, ArcadeSyncResult run) {
  QPointer<ArcadeGamePage> self(this);
  // Runs when the dialog asks for a new game. That starts at once if the plug-in wants it and the
  // pictures it needs are there; otherwise the page goes back to its choice with the old game
  // dropped.
  std::function<void()> onNewGame = [self] {
    if (!isMounted(self)) return;
    const bool picturesReady =
        self->_plugin->pictures() == ArcadePictures::none || self->_imageFiles;
    if (self->_plugin->startsNextGameAtOnce() && picturesReady) {
      self->_startNow();
      return;
    }
    self->_stopClock();
    self->_hasGame = false;
    self->_elapsed = 0;
    self->_playing = false;
    // Comes before _showPicker(), so a picker game already has a newly drawn picture, or a running
    // load, when the choice appears.
    self->_pickerAfterGame();
    self->_showPicker();
    self->_updateStatus();
  };
  const QList<ArcadeDialogAction> extraActions = _plugin->resultDialogActions();
  co_await showArcadeResultDialog(this, end.details, onNewGame, end.outcome, end.score, run,
                                  end.title, extraActions, end.detailIcons);
}

// The first state that applies wins: a running load, then a failed one, then a refusal, and last
// the normal choice. A new load clears the error, so a retry shows the loading view and not the
// old failure.
void ArcadeGamePage::_showPicker() {
  if (_loadingImages && _loadingView) {
    _gameTab->setCurrentWidget(_loadingView);
  } else if (_imageError && _errorView) {
    _gameTab->setCurrentWidget(_errorView);
  } else if (_refusal) {
    _gameTab->setCurrentWidget(_refusal);
  } else {
    _gameTab->setCurrentWidget(_preGame ? _preGame : _selector);
  }
}

void ArcadeGamePage::_showGame() { _gameTab->setCurrentWidget(_playArea); }

// Brings the subtitle, the elapsed time, the lives and the phase in line with the page's flags. It
// runs as often as once a frame, so whatever is added here should be cheap when nothing has
// changed.
void ArcadeGamePage::_updateStatus() {
  const bool landscape = _scaffold->isLandscape();
  _scaffold->setSubtitle(_hasGame ? _plugin->statusLine(_playTime(), landscape)
                                  : _plugin->choiceStatusLine(landscape));
  if (_offlineChip) _offlineChip->setVisible(_fromCache && _plugin->showsOfflineChip(landscape));
  if (_hasGame) _plugin->showElapsed(_playTime(), landscape);
  _updateGameSettings(landscape);
}

// ---- Settings a game may choose ----

QWidget* ArcadeGamePage::_withLandscapeView(QWidget* view) {
  QWidget* wide = _plugin->landscapeView();
  if (!wide) return view;
  // Both views stay built; the orientation picks the one shown.
  _boards = new QStackedWidget;
  _boards->setObjectName(QStringLiteral("arcadeGameViews"));
  _portraitBoard = view;
  _landscapeBoard = wide;
  _boards->addWidget(view);
  _boards->addWidget(wide);
  return _boards;
}

void ArcadeGamePage::_addPreGameView() {
  // When the pre-game panel is the plug-in's own view, the stack is pointed at the whole play
  // area. The view itself may lie deeper, inside the landscape stack or below the offline chip,
  // and the tab's stack does not hold it directly.
  QWidget* own = _plugin->preGameView();
  if (!own) return;
  // A board that waits for its first move is its own panel.
  if (own == _plugin->view()) {
    _preGame = _playArea;
    return;
  }
  _preGame = own;
  _gameTab->addWidget(own);
}

void ArcadeGamePage::_addActionsBeforeHelp(ArcadeGameScaffold::Config& config) {
  if (_plugin->newGameButton() != ArcadeNewGameButton::beforeHelp) return;
  config.actions << _newGameButton();
  config.landscapeActions << _newGameButton();
}

void ArcadeGamePage::_addActionsAfterHelp(ArcadeGameScaffold::Config& config) {
  if (_plugin->newGameButton() == ArcadeNewGameButton::afterHelp) {
    config.actions << _newGameButton();
    config.landscapeActions << _newGameButton();
  }
  // Hidden until a game with lives is shown; in landscape the game shows them in its status.
  _livesRow = new ArcadeLivesRow;
  _livesRow->hide();
  config.actions << _livesRow;
}

// Each call makes another button and notes it in `_newGameButtons`, from where
// _styleNewGameButtons() reaches them at a change of language or colours. A click leads back to
// the choice and does not start a game.
QToolButton* ArcadeGamePage::_newGameButton() {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("arcadePageNewGame"));
  _newGameButtons << button;
  connect(button, &QToolButton::clicked, this, [this] { _dropGame(); });
  return button;
}

void ArcadeGamePage::_styleNewGameButtons() {
  const QString tip =
      AppLocalizations::pair(QStringLiteral("Nová hra"), QStringLiteral("New game"));
  const QColor colour = Theme::instance().colors().onSurface;
  for (QToolButton* button : _newGameButtons) {
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(makeMaterialIcon(u"refresh", colour));
  }
}

// These signals let a game ask the page for something it does not do itself, such as another
// variant or a start. They run the same methods as the page's own controls, so the flags and the
// clock stay in step.
void ArcadeGamePage::_connectGameRequests() {
  ArcadeGamePlugin* game = _plugin.get();
  connect(game, &ArcadeGamePlugin::statusChanged, this, [this] { _updateStatus(); });
  connect(game, &ArcadeGamePlugin::startRequested, this, [this] { startNewGame(); });
  connect(game, &ArcadeGamePlugin::choiceRequested, this, [this] { _dropGame(); });
  connect(game, &ArcadeGamePlugin::variantRequested, this,
          [this](const QString& id) { _selectVariant(id); });
  connect(game, &ArcadeGamePlugin::variantsChanged, this,
          [this] { _selector->setChoices(_plugin->variants()); });
}

void ArcadeGamePage::_updateGameSettings(bool landscape) {
  if (_boards) _boards->setCurrentWidget(landscape ? _landscapeBoard : _portraitBoard);
  const std::optional<ArcadeLives> lives = _hasGame ? _plugin->lives() : std::nullopt;
  if (lives) _livesRow->setLives(lives->left, lives->total);
  _livesRow->setVisible(lives.has_value());
  // Without a game the phase is choosing, whatever the other flags say. With one, `_playing`
  // decides first, then `_paused` tells a game held still from one that is over.
  const ArcadePhase phase = !_hasGame  ? ArcadePhase::choosing
                            : _playing ? ArcadePhase::playing
                            : _paused  ? ArcadePhase::paused
                                       : ArcadePhase::finished;
  if (_phase == phase) return;
  // Stored before the plug-in is told: if it answers with statusChanged, the nested update finds
  // the same phase and stops there instead of calling it again.
  _phase = phase;
  _plugin->phaseChanged(phase);
}

bool ArcadeGamePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _scaffold && event->type() == QEvent::Resize) {
    // The scaffold turns at this resize; the status line, the offline chip and the game's view
    // follow it at once, not at the next tick.
    const bool wasLandscape = _scaffold->isLandscape();
    // The layout has to be brought up to date first, since isLandscape() is compared before and
    // after it. The event itself is not consumed, and the scaffold still gets it.
    _scaffold->relayout();
    if (_scaffold->isLandscape() != wasLandscape) _updateStatus();
  }
  return QWidget::eventFilter(watched, event);
}

// Ends the shown game without a result and returns to the choice. Clearing `_playing` here also
// keeps later save moments from writing the dropped game.
void ArcadeGamePage::_dropGame() {
  // Left for another game: nothing is saved and the saved game stays as it was.
  _stopClock();
  _paused = false;
  _hasGame = false;
  _elapsed = 0;
  _playing = false;
  _showPicker();
  _updateStatus();
}

void ArcadeGamePage::_selectVariant(const QString& id) {
  // A game shown is of the old variant: it goes, unsaved, and stores no result under the new one.
  if (_hasGame) _dropGame();
  _variant = id;
  _selector->setSelectedId(id);
  _followLeaderboard(id, _plugin->leaderboardFollowsPick());
  // The shown list follows the variant.
  _onTabChanged(_scaffold->currentIndex());
}

void ArcadeGamePage::_followLeaderboard(const QString& variant, bool follows) {
  if (!follows) return;
  // The plug-in may map a variant to another leaderboard id, so the two need not be equal. The
  // switcher is set as well, so that it names the list being shown.
  _leaderboardVariant = _plugin->leaderboardVariantFor(variant);
  if (_switcher) _switcher->setSelectedId(_leaderboardVariant);
}

// A game runs either on the frame tickers or on the page's one-second timer, not on both; a game
// that wants neither gets no clock.
void ArcadeGamePage::_startClock() {
  if (_frames) {
    // A start or resume: the first frame only sets the reference, and play time counts from now.
    _steps.reset();
    _secondMarks.reset();
    _frames->start();
    _seconds->start();
    return;
  }
  if (_plugin->usesPageClock()) _clock.start();
}

// Can be called whether or not a clock runs. Forgetting the last frame matters: without it the
// time spent paused could arrive as one huge step, above all in games whose steps are not limited.
void ArcadeGamePage::_stopClock() {
  _clock.stop();
  if (!_frames) return;
  _frames->stop();
  _seconds->stop();
  _steps.reset();
}

void ArcadeGamePage::_onFrame(qint64 microseconds) {
  if (!_hasGame || !_playing || !AppNavigator::isMounted(this)) return;
  // The step is in seconds, so frames 16,000 microseconds apart give 0.016. The first frame after
  // a reset has nothing to measure from and gives none.
  const std::optional<double> step = _steps.next(microseconds);
  if (!step) return;
  _plugin->advance(*step);
  // The game may have said `ended` itself within its step.
  if (!_playing) return;
  // Games moved by frames need not report their end: it is noticed right after the step that
  // caused it. _onEnded() updates the status itself.
  if (_plugin->isFinished()) {
    _onEnded();
    return;
  }
  _updateStatus();
}

void ArcadeGamePage::_onSecondFrame(qint64 microseconds) {
  if (!_playing) {
    // Time that passes while nothing is played moves the mark along, so it cannot add up to a
    // second later.
    _secondMarks.reset(microseconds);
    return;
  }
  if (!_secondMarks.next(microseconds) || !AppNavigator::isMounted(this)) return;
  ++_elapsed;
  _updateStatus();
}

// A game that measures its own play time overrides the page's count. Saves, results and the status
// line read the time here, so they agree.
qint64 ArcadeGamePage::_playTime() const { return _plugin->playTimeSeconds().value_or(_elapsed); }

// Writes to the service directly, because _save() refuses once `_playing` is cleared, and that has
// happened by the time a game ends.
void ArcadeGamePage::_settleSavedGameAtEnd(const ArcadeGameEnd& end) {
  ArcadeScoreService* service = _scores ? _scores->service() : nullptr;
  if (!service) return;
  if (!_plugin->keepsFinishedSavedGame(_variant)) {
    spawn(service->clearSavedGame(_plugin->savedGameId(), _variant),
          QStringLiteral("ArcadeScoreService.clearSavedGame"), ErrorKind::caught);
    return;
  }
  // Kept as it ended, with its final score.
  auto saved =
      std::make_shared<ArcadeSavedGame>(_plugin->savedGameId(), _variant, _plugin->stateJson(),
                                        end.score, _playTime(), Clock::instance().now());
  spawn(service->saveGameState(std::move(saved)),
        QStringLiteral("ArcadeScoreService.saveGameState"), ErrorKind::caught);
}

// Answers whether the plug-in has settled the opening itself. A page gone meanwhile also counts as
// settled, so the caller stops asking.
QCoro::Task<bool> ArcadeGamePage::_ownResumeCheck(ArcadeScoreService* service) {
  QPointer<ArcadeGamePage> self(this);
  const std::optional<ArcadeResumeChoice> choice = co_await _plugin->checkResume(this, service);
  if (!self) co_return true;
  if (!choice) co_return false;
  // If there is nothing to resume, or the resume fails, the variant named by the plug-in is
  // selected instead.
  const bool resumed = choice->resume && resume(*choice->resume);
  if (!resumed && choice->variant) _selectVariant(*choice->variant);
  co_return true;
}

// ---- Picture games ----

QWidget* ArcadeGamePage::_buildErrorView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("arcadeImagesError"));
  auto* layout = new QVBoxLayout(view);
  layout->addStretch(1);
  addArcadeNotice(layout, u"wifi_off", arcadeImagesErrorText,
                  QStringLiteral("arcadeImagesErrorText"));
  auto* retry = new QPushButton;
  _imagesRetry = retry;  // its text is the page's to write, in each language
  retry->setObjectName(QStringLiteral("arcadeImagesRetry"));
  retry->setProperty("variant", QStringLiteral("tonal"));
  connect(retry, &QPushButton::clicked, this, [this] {
    // In a picker game the retry brings back the list to choose from. In the others the failed
    // load belonged to a start, so the retry loads and then starts.
    if (_plugin->pictures() == ArcadePictures::sections) {
      spawn(_loadImageList(), QStringLiteral("ArcadeGamePage.loadImageList"));
      return;
    }
    spawn(_loadImagesAndStart(), QStringLiteral("ArcadeGamePage.loadImages"));
  });
  layout->addWidget(retry, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return view;
}

// Loads the full picture list and tells whether it can be used. The loading and error views appear
// just while no game is shown, so a game on the board is not covered.
QCoro::Task<bool> ArcadeGamePage::_loadImages() {
  QPointer<ArcadeGamePage> self(this);
  // Set before _showPicker(), which chooses the loading view by this flag.
  _loadingImages = true;
  _imageError.reset();
  if (!_hasGame) _showPicker();
  ApiService* api = _scores && _scores->service() ? _scores->service()->api() : nullptr;
  std::optional<LabelImageFiles> loaded;
  if (api) {
    LabelImageService images(api);
    try {
      loaded = co_await images.getAllFiles();
    } catch (const std::exception&) {
      loaded.reset();
    }
  }
  if (!isMounted(self)) co_return false;
  _loadingImages = false;
  // Too few pictures count as a failure like none at all: with a minimum of 8, a list of 7 leads
  // to the error view.
  if (!loaded || loaded->files.size() < _plugin->minimumPictures()) {
    _imageError = AppLocalizations::pair(
        QStringLiteral("Nelze načíst obrázky — zkus to znovu po připojení k internetu"),
        QStringLiteral("Cannot load images — try again when online"));
    if (!_hasGame) _showPicker();
    co_return false;
  }
  _imageFiles = loaded->files;
  _fromCache = loaded->fromCache;
  if (!_hasGame) _showPicker();
  _updateStatus();
  co_return true;
}

QCoro::Task<void> ArcadeGamePage::_loadImagesAndStart() {
  QPointer<ArcadeGamePage> self(this);
  // A second press of the start during the load must not begin another load, which would start the
  // game twice.
  if (_loadingImages) co_return;
  const bool ok = co_await _loadImages();
  if (ok && isMounted(self)) _startNow();
}

QToolButton* ArcadeGamePage::_clearCacheButton() {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("arcadeClearImageCache"));
  _clearCacheButtons << button;
  connect(button, &QToolButton::clicked, this, [this] {
    spawn(_confirmClearCache(), QStringLiteral("ArcadeGamePage.clearImageCache"));
  });
  return button;
}

QCoro::Task<void> ArcadeGamePage::_confirmClearCache() {
  QPointer<ArcadeGamePage> self(this);
  ConfirmDialogOptions options;
  options.title = AppLocalizations::pair(QStringLiteral("Vymazat cache obrázků"),
                                         QStringLiteral("Clear image cache"));
  options.message = AppLocalizations::pair(
      QStringLiteral("Obrázky budou při příštím spuštění staženy znovu. Pokračovat?"),
      QStringLiteral("Images will be re-downloaded on next launch. Continue?"));
  options.confirmLabel = options.title;
  options.cancelLabel = AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close"));
  const std::optional<bool> answer = co_await showConfirmDialog(this, options);
  // A dialog closed without an answer is treated like a refusal.
  if (!isMounted(self) || !answer || !*answer) co_return;
  LabelImageCacheManager::clearCache();
  LabelImageService::clearListCache();
  // The running game goes on; the next start loads the list again.
  _imageFiles.reset();
  _fromCache = false;
  _updateStatus();
  showSnackBar(this, AppLocalizations::pair(QStringLiteral("Cache obrázků vymazána"),
                                            QStringLiteral("Image cache cleared")));
}

void ArcadeGamePage::keyPressEvent(QKeyEvent* event) {
  // Key-downs only, and only while a game runs; a key the game listens to is handled even when
  // it changes nothing.
  if (event->isAutoRepeat()) {
    // Ignoring the event passes it on to the parent widget; accepting it would end it here.
    event->ignore();
    return;
  }
  if (!_playing) {
    // While nothing is played the plug-in just says whether the key is to be swallowed, and no
    // move follows.
    event->setAccepted(_plugin->keyDownWhileStill(event));
    return;
  }
  if (_plugin->keyDown(event)) {
    event->accept();
    return;
  }
  // Keys the game has no use for go on to the widgets above, so the page's surroundings can still
  // react to them.
  QWidget::keyPressEvent(event);
}

void ArcadeGamePage::keyReleaseEvent(QKeyEvent* event) {
  // A held control lets go only at the key's real release.
  if (event->isAutoRepeat() || !_playing) {
    event->ignore();
    return;
  }
  // The plug-in gets releases during play alone, so one that tracks held keys cannot count on a
  // release after a pause or an end.
  if (_plugin->keyUp(event)) {
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

// ---- Picker games ----

QCoro::Task<void> ArcadeGamePage::_loadImageList() {
  QPointer<ArcadeGamePage> self(this);
  // Several places ask for this load, among them the opening, the retry and the end of a game. A
  // request made while one runs is dropped.
  if (_loadingImages) co_return;
  _loadingImages = true;
  _imageError.reset();
  if (!_hasGame) _showPicker();
  ApiService* api = _scores && _scores->service() ? _scores->service()->api() : nullptr;
  std::optional<LabelImageFiles> loaded;
  QList<LabelImageSection> sections;
  if (api) {
    LabelImageService images(api);
    try {
      // Both lists at once; each task runs from its call.
      QCoro::Task<LabelImageFiles> all = images.getAllFiles();
      QCoro::Task<QList<LabelImageSection>> parts = images.getFileSections(
          AppLocalizations::pair(QStringLiteral("Zvířátka a věci"),
                                 QStringLiteral("Animals & objects")),
          AppLocalizations::pair(QStringLiteral("Pozemní značky"), QStringLiteral("Road signs")));
      // Waiting inside the try block catches a failure of either task.
      loaded = co_await std::move(all);
      sections = co_await std::move(parts);
    } catch (const std::exception&) {
      // A failure of the sections discards the file list too, even if that had already arrived.
      loaded.reset();
    }
  }
  if (!isMounted(self)) co_return;
  _loadingImages = false;
  // At least one picture is needed even if the plug-in's minimum is 0, because one has to be drawn
  // from the list.
  if (!loaded || loaded->files.size() < std::max(1, _plugin->minimumPictures())) {
    _imageError = arcadeImagesErrorText();
    if (!_hasGame) _showPicker();
    co_return;
  }
  _imageFiles = loaded->files;
  _imageSections = sections;
  _fromCache = loaded->fromCache;
  // A picture already chosen, for instance by a resumed game, is kept.
  if (!_selectedImage) _drawImage();
  _showPickerHeader();
  if (!_hasGame) _showPicker();
  _updateStatus();
}

// Fetches the chosen picture and starts the game with it. The shown game is dropped before the
// fetch, so a failure leaves the player at the error view and not in the old game.
QCoro::Task<void> ArcadeGamePage::_startWithPicture() {
  QPointer<ArcadeGamePage> self(this);
  // Before the list has arrived nothing is chosen, and the start does nothing.
  if (!_selectedImage || _loadingImages) co_return;
  _stopClock();
  _hasGame = false;
  _playing = false;
  // Copied, because the choice may change while the picture is being fetched.
  const QString file = *_selectedImage;
  _loadingImages = true;
  _imageError.reset();
  _showPicker();
  _updateStatus();
  const QImage image = co_await LabelImageService::fetchImage(file);
  if (!isMounted(self)) co_return;
  _loadingImages = false;
  if (image.isNull()) {
    _imageError = arcadeImagesErrorText();
    _showPicker();
    co_return;
  }
  // Kept along with its file name, so that resume() can tell that this picture is already at hand.
  _image = image;
  _imageFile = file;
  // The plug-in must have the picture before _startNow() lets it create the game.
  _plugin->setPicture(file, image);
  _startNow();
}

// Takes the saved game by value: the caller returns while the picture is still being fetched, and
// a reference might no longer be valid afterwards.
QCoro::Task<void> ArcadeGamePage::_resumeWithPicture(ArcadeSavedGame saved) {
  QPointer<ArcadeGamePage> self(this);
  const QStringList files = _plugin->restoredPictureFiles();
  const QString file = files.isEmpty() ? QString() : files.first();
  _loadingImages = true;
  _imageError.reset();
  if (!_hasGame) _showPicker();
  QImage image;
  // A saved game that names no picture leaves the image null and takes the same way out as a
  // failed fetch.
  if (!file.isEmpty()) image = co_await LabelImageService::fetchImage(file);
  if (!isMounted(self)) co_return;
  _loadingImages = false;
  if (image.isNull()) {
    // Not resumed, and the saved game stays stored for a later visit; a new game can be chosen.
    showSnackBar(this, arcadeImagesErrorText(), SnackBarVariant::Error);
    spawn(_loadImageList(), QStringLiteral("ArcadeGamePage.loadImageList"));
    co_return;
  }
  _image = image;
  _imageFile = file;
  _plugin->setPicture(file, image);
  // The second pass: `_imageFile` and `_image` now match what the plug-in restores, so resume()
  // goes through to the game.
  resume(saved);
}

void ArcadeGamePage::selectImage(const QString& file) {
  _selectedImage = file;
  _showPickerHeader();
}

void ArcadeGamePage::_drawImage() {
  if (!_imageFiles || _imageFiles->isEmpty()) return;
  GameRandom& random = GameRandom::forClass(u"picture-picker");
  // The index stays below the size: a list of 5 gives 0 to 4. The empty list was turned away
  // above, as there is nothing to draw from it.
  _selectedImage = _imageFiles->at(random.nextInt(int(_imageFiles->size())));
}

void ArcadeGamePage::_showPickerHeader() {
  if (_plugin->pictures() != ArcadePictures::sections) return;
  // Without a chosen picture there is no header, and clearing `_pickerHeader` also keeps a change
  // of language from building one.
  if (!_selectedImage) {
    _selector->setHeader(nullptr);
    _pickerHeader = nullptr;
    return;
  }
  QPointer<ArcadeGamePage> self(this);
  // The list may not have been loaded yet after a resume, so the header then gets an empty one
  // beside the single chosen picture.
  auto* header = new ArcadeImagePickerHeader(
      *_selectedImage, _imageFiles.value_or(QStringList()), &LabelImageService::imageUrl,
      [self](const QString& file) {
        if (self) self->selectImage(file);
      },
      _imageSections);
  _selector->setHeader(header);
  _pickerHeader = header;
}

void ArcadeGamePage::_pickerAfterGame() {
  if (_plugin->pictures() != ArcadePictures::sections) return;
  // The played picture is let go, so resuming a saved game later fetches its picture again instead
  // of trusting a leftover.
  _image = QImage();
  _imageFile.clear();
  if (_imageFiles && !_imageFiles->isEmpty()) {
    _drawImage();
    _showPickerHeader();
    return;
  }
  // After a resumed game the list was never loaded: load it now, so "Přelosovat" and the gallery
  // have more than the one picture to offer.
  if (!_loadingImages) spawn(_loadImageList(), QStringLiteral("ArcadeGamePage.loadImageList"));
}
