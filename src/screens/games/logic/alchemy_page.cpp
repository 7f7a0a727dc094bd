/*
 * Runs the alchemy game: two picked elements are combined, and a new discovery is saved on the
 * device, submitted as a result and pushed to the server. The first show starts _initGame, which
 * settles the device's copy against the server's; until it ends, _started is false and taps do
 * nothing. _serverSyncPending marks progress still to be sent, and _mustPullBeforePush holds
 * pushes back until the server's copy has been read. The page can be destroyed while a coroutine
 * waits, so the coroutines check a QPointer before touching it again.
 */
#include "screens/games/logic/alchemy_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "game_logic/arcade/arcade_restore_error.h"
#include "l10n/app_localizations.h"
#include "models/arcade/game_help_data.h"
#include "navigation/app_navigator.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/logic/alchemy_grid_view.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

const QString kAlchemyGameId = QString::fromLatin1(AlchemyPage::kGame);
const QString kAlchemyVariantId = QString::fromLatin1(AlchemyPage::kVariant);

QString alchemyVariantLabel() {
  return AppLocalizations::pair(QStringLiteral("Klasický"), QStringLiteral("Classic"));
}

// Starts with a space because callers put it straight after a number: 12 becomes "12 prvků" or "12
// elements".
QString alchemyElementsUnit() {
  return AppLocalizations::pair(QStringLiteral(" prvků"), QStringLiteral(" elements"));
}

// A copy's text read as progress; a text that does not read counts as no copy.
std::optional<AlchemyLogic> readAlchemyCopy(const QString& text) {
  // Only a restore error means "no copy"; any other exception goes on to the caller. For the
  // device's copy that leaves the fresh game in place.
  try {
    return AlchemyLogic::fromJson(text);
  } catch (const ArcadeRestoreError&) {
    return std::nullopt;
  }
}

}  // namespace

// Builds the tabs and the bar, then connects the clock and the application's events. A null
// `scores` is allowed: the page then plays without saving or sending. The texts, icons and grid
// are filled in last, since those methods reach into the scaffold and the buttons made here.
AlchemyPage::AlchemyPage(ArcadeScoreProvider* scores, QWidget* parent)
    : QWidget(parent), _scores(scores) {
  setObjectName(QStringLiteral("alchemyPage"));
  _grid = new AlchemyGridView([this](const QString& id) { tapElement(id); });
  _scroll = new QScrollArea;
  _scroll->setObjectName(QStringLiteral("alchemyGameTab"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidget(_grid);
  _scroll->viewport()->setAutoFillBackground(false);

  ArcadeHistoryModel::Builders builders;
  builders.variantLabel = [](const QString&) { return alchemyVariantLabel(); };
  builders.title = [](const ArcadeGameResult& result) {
    // The count comes from the metadata when it is there as a whole number, otherwise from the
    // score. _saveAndSubmit writes the same number to both.
    const auto it = result.metadata.find("discovered");
    const qint64 count =
        it != result.metadata.end() && it->is_number_integer() ? it->get<qint64>() : result.score;
    return QString::number(count) + alchemyElementsUnit();
  };
  builders.subtitle = [](const ArcadeGameResult&, const QString& label) { return label; };
  auto* history = new ArcadeHistoryTab(scores, QStringLiteral("science"), QColor(0x9C, 0x27, 0xB0),
                                       builders, arcadeNoResultsText);
  auto* leaderboard = new ArcadeLeaderboardTab(
      scores, kAlchemyGameId, [] { return kAlchemyVariantId; },
      [](const ArcadeLeaderboardEntry&) { return alchemyVariantLabel(); });
  leaderboard->model()->setScoreText([](const ArcadeLeaderboardEntry& entry) {
    return QString::number(entry.score) + alchemyElementsUnit();
  });

  // Called once for each orientation's bar, because a widget can have only one parent. Both
  // buttons are kept in _resetButtons so that language and theme changes reach them.
  const auto resetButton = [this] {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("alchemyReset"));
    connect(button, &QToolButton::clicked, this,
            [this] { spawn(_confirmReset(), QStringLiteral("AlchemyPage.reset")); });
    _resetButtons << button;
    return button;
  };
  ArcadeGameScaffold::Config config;
  config.title = arcadeTextPair(QStringLiteral("Emoji Alchymie"), QStringLiteral("Emoji Alchemy"));
  config.tabs = {
      {arcadeTextPair(QStringLiteral("Alchymie"), QStringLiteral("Alchemy")), _scroll},
      {arcadeTextPair(QStringLiteral("Moje výsledky"), QStringLiteral("My results")), history},
      {arcadeTextPair(QStringLiteral("Žebříček"), QStringLiteral("Leaderboard")), leaderboard}};
  if (const GameHelpData* help = GameHelpData::forGame(QStringLiteral("alchemy"))) {
    _helpButton = new QToolButton;
    _helpButton->setObjectName(QStringLiteral("arcadeHelpButton"));
    // The dialog's handler holds its own copy of the help, so it does not depend on the pointer
    // later.
    const GameHelpData data = *help;
    connect(_helpButton, &QToolButton::clicked, this,
            [this, data] { GameHelpDialog::show(this, data); });
    config.actions << _helpButton;
    config.rulesContent = new GameHelpContent(data);
  }
  config.actions << resetButton() << new ArcadeSyncStatusButton(scores);
  config.landscapeActions << resetButton() << new ArcadeSyncStatusButton(scores);
  config.allowLandscapeZoom = false;
  _scaffold = new ArcadeGameScaffold(std::move(config), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  // The indices follow the order of config.tabs: 1 is the player's results and 2 the leaderboard.
  // Their data is asked for each time the tab is opened.
  connect(_scaffold, &ArcadeGameScaffold::tabChanged, this, [this](int index) {
    if (!_scores) return;
    if (index == 1) _scores->loadHistory(kAlchemyGameId, kAlchemyVariantId);
    if (index == 2)
      spawn(_scores->fetchLeaderboard(kAlchemyGameId, kAlchemyVariantId),
            QStringLiteral("ArcadeScoreProvider.fetchLeaderboard"), ErrorKind::caught);
  });

  // Only set up here. _initGame starts the clock, so the time spent waiting for the server or for
  // the conflict dialog is not counted as play.
  _clock.setInterval(1000);
  connect(&_clock, &QTimer::timeout, this, [this] { tick(); });
  connect(&AppLifecycleSource::instance(), &AppLifecycleSource::stateChanged, this,
          [this](AppLifecycleState state) {
            if (state == AppLifecycleState::paused || state == AppLifecycleState::detached)
              onApplicationPaused();
            if (state == AppLifecycleState::resumed) onApplicationResumed();
          });
  // The desktop source never reports detached: closing the application is its detach, and the
  // play time so far is written before the event loop ends.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { _saveState(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  _retranslate();
  _recolour();
  _refresh();
}

// Closing saves and pushes nothing; the clock and the page's bar go with the page.
AlchemyPage::~AlchemyPage() { _hideOwnBar(); }

// The bar is shown by a host and not by the page itself, so hiding the page has to take it down
// explicitly.
void AlchemyPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _hideOwnBar();
}

void AlchemyPage::_showBar(SnackBarOptions options) {
  // Host and bar are both remembered, so that _hideOwnBar and changeEvent can tell whether the bar
  // now on show is still this page's.
  _barHost = SnackBarHost::of(this);
  _bar = _barHost->show(std::move(options));
}

void AlchemyPage::_hideOwnBar() {
  // The host may have moved on to another message, which must stay. Only a bar that is still the
  // current one is hidden.
  if (_bar && _barHost && _barHost->current() == _bar) _barHost->hideCurrent();
  _bar = nullptr;
}

ArcadeScoreService* AlchemyPage::_service() const { return _scores ? _scores->service() : nullptr; }

void AlchemyPage::_retranslate() {
  if (_helpButton) {
    const QString tip = AppLocalizations::pair(QStringLiteral("Nápověda"), QStringLiteral("Help"));
    _helpButton->setToolTip(tip);
    _helpButton->setAccessibleName(tip);
  }
  for (QToolButton* button : _resetButtons) {
    const QString tip =
        AppLocalizations::pair(QStringLiteral("Resetovat"), QStringLiteral("Reset"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  }
  // The subtitle contains the unit in the current language, so it is written again as well.
  _refresh();
}

// An icon is made in one fixed colour, so a theme change needs new icons rather than a repaint.
void AlchemyPage::_recolour() {
  const QColor colour = Theme::instance().colors().onSurface;
  if (_helpButton) _helpButton->setIcon(makeMaterialIcon(u"help_outline", colour));
  for (QToolButton* button : _resetButtons) button->setIcon(makeMaterialIcon(u"refresh", colour));
}

void AlchemyPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  _retranslate();
  // The bar of the picked element says it again in the new language.
  if (_bar && _barHost && _barHost->current() == _bar && _selectedId) _showSelectedBar();
}

// The orientation, and with it the tile metrics, can change with the size.
void AlchemyPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _refresh();
}

// Brings the subtitle and the grid in line with _logic and _selectedId; call it after changing
// either. With 12 discoveries the subtitle reads "12 / " followed by the number of all elements
// and the unit.
void AlchemyPage::_refresh() {
  _scaffold->setSubtitle(QString::number(_logic.score()) + QStringLiteral(" / ") +
                         QString::number(AlchemyLogic::elements().size()) + alchemyElementsUnit());
  const QSize window = this->window() ? this->window()->size() : size();
  _grid->setLandscape(_scaffold->isLandscape(), std::min(window.width(), window.height()));
  _grid->setElements(_logic.discoveredElements(), _selectedId);
}

// Loading starts once, on the first show, and only after control is back in the event loop. Later
// shows keep the game in memory and do not read the copies again.
void AlchemyPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_firstShown) return;
  _firstShown = true;
  QPointer<AlchemyPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) spawn(self->_initGame(), QStringLiteral("AlchemyPage.initGame"));
  });
}

void AlchemyPage::tick() {
  if (!_started || !AppNavigator::isMounted(this)) return;
  ++_elapsed;
}

// Sends the current progress and records the outcome in _serverSyncPending. The text is made
// before the wait, so a discovery made meanwhile is not part of it. Without a provider it returns
// false and leaves the flag alone, which is why _saveAndSubmit sets it once more.
QCoro::Task<bool> AlchemyPage::_push() {
  QPointer<AlchemyPage> self(this);
  QPointer<ArcadeScoreProvider> scores = _scores;
  if (!scores) co_return false;
  // Through the state holder: nothing goes out while a user switch is unanswered.
  const bool ok = co_await scores->pushServerGameState(_logic.toJson());
  if (self) self->_serverSyncPending = !ok;
  co_return ok;
}

// Writes the same record as _saveState, but can be awaited, for callers that must have the
// device's copy written before they push.
QCoro::Task<void> AlchemyPage::_persistLocal() {
  ArcadeScoreService* service = _service();
  if (!service) co_return;
  co_await service->saveGameState(
      std::make_shared<ArcadeSavedGame>(kAlchemyGameId, kAlchemyVariantId, _logic.toJson(),
                                        _logic.score(), _elapsed, Clock::instance().now()));
}

// For places that cannot wait, such as a pause or the application's end. The record is put
// together before the write is started, so it holds the progress of this moment.
void AlchemyPage::_saveState() {
  ArcadeScoreService* service = _service();
  if (!service) return;
  spawn(service->saveGameState(
            std::make_shared<ArcadeSavedGame>(kAlchemyGameId, kAlchemyVariantId, _logic.toJson(),
                                              _logic.score(), _elapsed, Clock::instance().now())),
        QStringLiteral("ArcadeScoreService.saveGameState"), ErrorKind::caught);
}

// Loads the device's copy, asks for the server's and settles the two before play begins. Each way
// through that still finds the page ends by setting _started and starting the clock, a failed read
// included, so the game can be played offline.
QCoro::Task<void> AlchemyPage::_initGame() {
  QPointer<AlchemyPage> self(this);
  ArcadeScoreService* service = _service();
  // With nowhere to load from or save to, play starts at once with a fresh game.
  if (!service) {
    _started = true;
    _clock.start();
    co_return;
  }
  bool hasLocal = false;
  qint64 localElapsed = 0;
  if (const auto saved = service->getSavedGame(kAlchemyGameId, kAlchemyVariantId)) {
    if (std::optional<AlchemyLogic> local = readAlchemyCopy(saved->stateJson)) {
      _logic = std::move(*local);
      _elapsed = saved->elapsedSeconds;
      localElapsed = saved->elapsedSeconds;
      hasLocal = true;
    }
  }
  // Shows the device's progress while the server is asked. Taps are still ignored, because
  // _started is not set yet.
  _refresh();
  const ArcadeServerGameState server = co_await service->readServerGameState();
  if (!isMounted(self)) co_return;
  const std::optional<AlchemyLogic> serverCopy =
      server.status == ArcadeServerGameState::Status::found ? readAlchemyCopy(server.stateJson)
                                                            : std::nullopt;
  if (server.status == ArcadeServerGameState::Status::failed) {
    // The server's copy is unknown: nothing goes over it before it has been read.
    _serverSyncPending = true;
    _mustPullBeforePush = true;
  } else if (!serverCopy) {
    if (hasLocal) {
      co_await _push();
      if (!isMounted(self)) co_return;
    } else {
      _serverSyncPending = true;
      _mustPullBeforePush = true;
    }
  } else {
    switch (compareAlchemyCopies(_logic, *serverCopy)) {
      case AlchemyCopies::same:
        break;
      case AlchemyCopies::serverHasMore:
        // The server already holds this progress, so it is written to the device only and not
        // pushed back. The play time stays the device's, or 0 when it had no copy that could be
        // read.
        _logic = *serverCopy;
        _elapsed = localElapsed;
        co_await _persistLocal();
        break;
      case AlchemyCopies::localHasMore:
        co_await _push();
        break;
      case AlchemyCopies::eachHasItsOwn: {
        const int local = _logic.score();
        // Merged only to count it for the dialog; _logic stays unchanged until the player has
        // chosen. With 10 elements here, 12 on the server and 15 together, the dialog offers 10,
        // 12 and 15.
        const int merged = mergeAlchemyCopies(_logic, *serverCopy).score();
        const std::optional<AlchemySyncChoice> choice =
            co_await _showSyncDialog(local, merged, serverCopy->score());
        if (!isMounted(self)) co_return;
        if (!choice) {
          _serverSyncPending = true;
        } else if (*choice == AlchemySyncChoice::merge) {
          // Merging keeps the play time of this device. The device's copy is written first, so a
          // push that fails loses nothing and is only marked as pending.
          _logic = mergeAlchemyCopies(_logic, *serverCopy);
          co_await _persistLocal();
          if (!isMounted(self)) co_return;
          co_await _push();
        } else if (*choice == AlchemySyncChoice::useServer) {
          _logic = *serverCopy;
          // Choosing the server's copy restarts the play time from 0, unlike the case above where
          // the server simply has more.
          _elapsed = 0;
          co_await _persistLocal();
          if (!isMounted(self)) co_return;
          co_await _push();
        } else {
          // The device's copy is what _logic was loaded from, so there is nothing to write
          // locally.
          co_await _push();
        }
        break;
      }
    }
  }
  if (!isMounted(self)) co_return;
  // From here on taps count. The order matters: tapElement and tick both look at _started.
  _started = true;
  _refresh();
  _clock.start();
}

// Asks which copy to keep and returns the choice, or none when the dialog ends without an answer.
// It changes no progress itself; _initGame acts on the result.
QCoro::Task<std::optional<AlchemySyncChoice>> AlchemyPage::_showSyncDialog(int local, int merged,
                                                                           int server) {
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("alchemySyncDialog"));
  dialog->setDismissible(false);
  dialog->setTitle(AppLocalizations::pair(QStringLiteral("Konflikt uložených her"),
                                          QStringLiteral("Saved game conflict")));
  auto* text = new QLabel(
      AppLocalizations::pair(QStringLiteral("Toto zařízení a server mají různé objevené prvky."),
                             QStringLiteral("This device and the server have different "
                                            "discovered elements.")));
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  const QColor grey = Theme::instance().colors().grey600;
  // Adds one line of the comparison. The label and the unit are escaped because the text is rich
  // text, and the five values are filled in by a single arg call, so a percent sign in one of them
  // is not taken for a placeholder.
  const auto option = [&](const QString& name, const QString& emoji, const QString& label,
                          int count, const QString& unit) {
    auto* row = new QLabel;
    row->setObjectName(QStringLiteral("alchemySyncOption_") + name);
    row->setTextFormat(Qt::RichText);
    row->setWordWrap(true);
    row->setText(QStringLiteral("<span style=\"font-size:18px\">%1</span>&nbsp;&nbsp;"
                                "<b>%2: </b>%3 <span style=\"color:%4\">%5</span>")
                     .arg(emoji, label.toHtmlEscaped(), QString::number(count), grey.name(),
                          unit.toHtmlEscaped()));
    dialog->body()->addWidget(row);
  };
  option(QStringLiteral("local"), QStringLiteral("📱"),
         AppLocalizations::pair(QStringLiteral("Lokální"), QStringLiteral("Local")), local,
         AppLocalizations::pair(QStringLiteral("prvků na tomto zařízení"),
                                QStringLiteral("elements on this device")));
  option(QStringLiteral("server"), QStringLiteral("\u2601\uFE0F"), QStringLiteral("Server"), server,
         AppLocalizations::pair(QStringLiteral("prvků na serveru"),
                                QStringLiteral("elements on the server")));
  option(QStringLiteral("merge"), QStringLiteral("🔀"),
         AppLocalizations::pair(QStringLiteral("Sloučit"), QStringLiteral("Merge")), merged,
         AppLocalizations::pair(QStringLiteral("prvků dohromady"),
                                QStringLiteral("elements together")));
  QPointer<DialogOverlay> guard(dialog);
  // Makes a button's handler. The choice travels through the dialog's result as an int and is
  // turned back into the enum after the wait; the guard covers a dialog that has already gone.
  const auto answer = [guard](AlchemySyncChoice choice) {
    return [guard, choice] {
      if (guard) guard->finish(QVariant(int(choice)));
    };
  };
  dialog
      ->addButton(QStringLiteral("Server (%1)").arg(server), QStringLiteral("text"),
                  answer(AlchemySyncChoice::useServer))
      ->setObjectName(QStringLiteral("alchemyUseServer"));
  dialog
      ->addButton(
          AppLocalizations::pair(QStringLiteral("Lokální (%1)"), QStringLiteral("Local (%1)"))
              .arg(local),
          QStringLiteral("text"), answer(AlchemySyncChoice::useLocal))
      ->setObjectName(QStringLiteral("alchemyUseLocal"));
  dialog
      ->addButton(
          AppLocalizations::pair(QStringLiteral("Sloučit (%1)"), QStringLiteral("Merge (%1)"))
              .arg(merged),
          QString(), answer(AlchemySyncChoice::merge))
      ->setObjectName(QStringLiteral("alchemyMerge"));
  dialog->open();
  const std::optional<QVariant> result = co_await dialog->result();
  if (!result) co_return std::nullopt;
  co_return AlchemySyncChoice(result->toInt());
}

// The first tap selects, a tap on the same element deselects, and a tap on another one combines
// the two. Combining an element with itself therefore goes through the bar's action and not
// through a second tap.
void AlchemyPage::tapElement(const QString& id) {
  // Until the server's copy has answered, a discovery could be pushed over a richer one.
  if (!_started) return;
  if (!_selectedId) {
    _selectedId = id;
    _refresh();
    _showSelectedBar();
    return;
  }
  if (*_selectedId == id) {
    _selectedId.reset();
    _refresh();
    _hideOwnBar();
    return;
  }
  const QString first = *_selectedId;
  _tryCombine(first, id);
  // Cleared whether or not the pair made something, so the next tap starts a new pair.
  _selectedId.reset();
  _refresh();
}

// Names the picked element and offers to combine it with itself. The selection does not depend on
// the bar: when the 30 seconds are over the element stays picked and a second tap still combines.
void AlchemyPage::_showSelectedBar() {
  const AlchemyElement* e = _selectedId ? AlchemyLogic::element(*_selectedId) : nullptr;
  if (!e) return;
  SnackBarOptions options;
  options.text =
      e->emoji + QStringLiteral("  ") +
      AppLocalizations::pair(e->name + QStringLiteral(" vybrán — vyber druhý prvek"),
                             e->name + QStringLiteral(" selected — choose the second element"));
  options.duration = std::chrono::seconds(30);
  options.actionLabel = AppLocalizations::pair(QStringLiteral("Spojit se sebou"),
                                               QStringLiteral("Combine with itself"));
  QPointer<AlchemyPage> self(this);
  options.action = [self] {
    // The bar can outlast the page, so its action checks the page first.
    if (isMounted(self)) self->combineWithItself();
  };
  _showBar(std::move(options));
}

// Does nothing without a selection, so an action pressed after the element was deselected has no
// effect.
void AlchemyPage::combineWithItself() {
  if (!_started || !_selectedId) return;
  const QString id = *_selectedId;
  _tryCombine(id, id);
  _selectedId.reset();
  _refresh();
}

void AlchemyPage::_tryCombine(const QString& a, const QString& b) {
  // Asked before combine changes the progress; afterwards the result would already count as known.
  const bool isNew = _logic.isNewDiscovery(a, b);
  const std::optional<QString> result = _logic.combine(a, b);
  SnackBarOptions options;
  if (!result) {
    options.text =
        AppLocalizations::pair(QStringLiteral("Tato kombinace nic nevytvoří"),
                               QStringLiteral("This combination does not create anything"));
    options.duration = std::chrono::seconds(1);
    _showBar(std::move(options));
  } else if (const AlchemyElement* e = AlchemyLogic::element(*result)) {
    if (isNew) {
      options.text = e->emoji + QStringLiteral("  ") +
                     AppLocalizations::pair(QStringLiteral("Nový objev: ") + e->name + u'!',
                                            QStringLiteral("New discovery: ") + e->name + u'!');
      options.variant = SnackBarVariant::Success;
      options.duration = std::chrono::seconds(2);
    } else {
      options.text = e->emoji + QStringLiteral("  ") +
                     AppLocalizations::pair(e->name + QStringLiteral(" — již znáš"),
                                            QStringLiteral("You already know ") + e->name);
      options.duration = std::chrono::seconds(1);
    }
    _showBar(std::move(options));
  }
  // A pair that makes nothing, or something already known, adds no progress, so only a new
  // discovery is saved and submitted.
  if (result && isNew) spawn(_saveAndSubmit(), QStringLiteral("AlchemyPage.saveAndSubmit"));
  _refresh();
}

// Saves on the device, submits the result, then pushes the progress, in that order, so the
// discovery is kept even when the network steps fail.
QCoro::Task<void> AlchemyPage::_saveAndSubmit() {
  QPointer<AlchemyPage> self(this);
  ArcadeScoreProvider* scores = _scores;
  ArcadeScoreService* service = _service();
  if (!scores || !service) co_return;
  _saveState();
  // Read once, so the score and the metadata agree even if the player discovers more during the
  // wait. The push further down takes the progress as it is by then.
  const int count = _logic.score();
  auto result = std::make_shared<ArcadeGameResult>(
      kAlchemyGameId, kAlchemyVariantId, count, _elapsed, Clock::instance().now(), false,
      Json{{"discovered", count}, {"total_combinations", AlchemyLogic::totalCombinations()}});
  // A failed submission must not stop the push below, since the result and the progress are sent
  // separately.
  try {
    co_await scores->saveResult(std::move(result));
  } catch (const std::exception&) {
    // The upload button shows what is left unsent; the progress itself is saved above.
  }
  if (!isMounted(self)) co_return;
  // The server's copy has not been read yet, so the push is left to _retryServerSync, which reads
  // it first.
  if (_mustPullBeforePush) {
    _serverSyncPending = true;
    co_return;
  }
  const bool ok = co_await _push();
  if (!ok && self) self->_serverSyncPending = true;
}

// The device's copy is written each time, the server's only when something is pending. The outcome
// of this push is not recorded, so _serverSyncPending stays set and the next resume sends the
// progress again.
void AlchemyPage::onApplicationPaused() {
  _saveState();
  // A copy the server holds unseen is never pushed over.
  if (_serverSyncPending && !_mustPullBeforePush && _scores) {
    spawn(_scores->pushServerGameState(_logic.toJson()),
          QStringLiteral("ArcadeScoreProvider.pushServerGameState"), ErrorKind::caught);
  }
}

void AlchemyPage::onApplicationResumed() {
  // _retrying keeps a second resume from starting another retry while one is still waiting for the
  // server.
  if (_serverSyncPending && !_retrying)
    spawn(_retryServerSync(), QStringLiteral("AlchemyPage.retryServerSync"));
}

// Sends what is pending, reading and merging the server's copy first when that is still owed.
// Unlike _initGame it asks nothing: where the server has something this device lacks, the two
// copies are merged.
QCoro::Task<void> AlchemyPage::_retryServerSync() {
  QPointer<AlchemyPage> self(this);
  ArcadeScoreService* service = _service();
  if (!service || !isMounted(self)) co_return;
  _retrying = true;
  // The copy is the account's that was signed in when the retry began: a push never goes out
  // under a session that started meanwhile.
  const quint64 session = AuthService::sessionGeneration();
  if (_mustPullBeforePush) {
    const ArcadeServerGameState server = co_await service->readServerGameState();
    if (!isMounted(self)) co_return;
    const std::optional<AlchemyLogic> serverCopy =
        server.status == ArcadeServerGameState::Status::found ? readAlchemyCopy(server.stateJson)
                                                              : std::nullopt;
    if (!serverCopy) {
      _retrying = false;
      co_return;
    }
    const AlchemyCopies copies = compareAlchemyCopies(_logic, *serverCopy);
    // When the copies are the same, or this device has more, _logic already holds everything and
    // there is nothing to write locally.
    if (copies == AlchemyCopies::serverHasMore || copies == AlchemyCopies::eachHasItsOwn) {
      _logic = mergeAlchemyCopies(_logic, *serverCopy);
      _refresh();
      co_await _persistLocal();
      if (!isMounted(self)) co_return;
    }
    _mustPullBeforePush = false;
  }
  if (AuthService::sessionGeneration() != session) {
    _retrying = false;
    co_return;
  }
  const bool ok = co_await _push();
  if (!isMounted(self)) co_return;
  if (ok) _serverSyncPending = false;
  _retrying = false;
}

// Asks first, then clears the device's copy, the game in memory and the server's copy, in that
// order. Closing the dialog without an answer counts as no, and without a service nothing is
// reset.
QCoro::Task<void> AlchemyPage::_confirmReset() {
  QPointer<AlchemyPage> self(this);
  ConfirmDialogOptions options;
  options.title =
      AppLocalizations::pair(QStringLiteral("Resetovat hru?"), QStringLiteral("Reset game?"));
  options.message = AppLocalizations::pair(
      QStringLiteral("Přijdeš o všechny objevené prvky. Tuto akci nelze vzít zpět."),
      QStringLiteral("You will lose all discovered elements. This action cannot be undone."));
  options.confirmLabel =
      AppLocalizations::pair(QStringLiteral("Resetovat"), QStringLiteral("Reset"));
  options.cancelLabel = AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
  options.destructive = true;
  const std::optional<bool> answer = co_await showConfirmDialog(this, options);
  if (!isMounted(self) || !answer || !*answer) co_return;
  ArcadeScoreService* service = _service();
  if (!service) co_return;
  co_await service->clearSavedGame(kAlchemyGameId, kAlchemyVariantId);
  if (!isMounted(self)) co_return;
  // Replaced only after the saved copy is cleared. The selection goes too, as the picked element
  // may not be among those a new game starts with.
  _logic = AlchemyLogic();
  _selectedId.reset();
  _elapsed = 0;
  _refresh();
  // The server's copy is reset too, or the next opening would bring the old progress back; the
  // player chose to drop it, so it need not be read first.
  _mustPullBeforePush = false;
  // If this push fails, _push marks it as pending, and the next resume sends the reset progress
  // without reading the server's copy.
  co_await _push();
}
