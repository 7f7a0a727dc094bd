/*
 * Runs the timing page of one discipline, with one body for single timings and another for races.
 * Button clicks call the StopwatchProvider, directly or from a coroutine that first awaits a
 * picker sheet. The provider answers with its changed signal: _onHolderChanged moves just the
 * clock when the revision is the one already built, and otherwise calls _rebuild, which sets
 * texts, pages and rows from the provider's state. While a timing runs, a ticker calls the
 * provider's tick. Timer state, laps and finishes live in the provider, so the page can be left
 * and opened again during a run.
 */
#include "screens/stopwatch/stopwatch_timing_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/stopwatch/stopwatch_logic.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/diary/data_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/stopwatch/stopwatch_pickers.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/stopwatch/stopwatch_views.h"

namespace {

// Makes a button without a caption; _rebuild sets the text in the current language. The variant
// and icon name are kept as properties so that timingButtonIcon can draw the icon again after a
// theme change. Captions of 18 pixels and more are bold: "start" at 20 and "lap" at 18 are,
// "selectCamper" at 16 is not.
QPushButton* timingButton(const QString& name, const QString& variant, const QString& icon,
                          int pixelSize, int minHeight, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setProperty("variant", variant);
  button->setProperty("stopwatchIcon", icon);
  button->setMinimumHeight(minHeight);
  QFont font = button->font();
  font.setPixelSize(pixelSize);
  font.setBold(pixelSize >= 18);
  button->setFont(font);
  return button;
}

// The icon in the colour of the button's kind (filled, danger: on the fill; others: primary).
void timingButtonIcon(QPushButton* button) {
  const ColorScheme& colors = Theme::instance().colors();
  const QString variant = button->property("variant").toString();
  // An empty variant is the default filled button, as used by "start" and "save", so it takes the
  // same ink as "filled".
  const QColor ink = variant == u"danger"   ? colors.onError
                     : variant.isEmpty()    ? colors.onPrimary
                     : variant == u"filled" ? colors.onPrimary
                                            : colors.primary;
  button->setIcon(makeMaterialIcon(button->property("stopwatchIcon").toString(), ink));
}

QString savedOfflineText() {
  return tr2("Uloženo offline. Sync při připojení.", "Saved offline. Will sync when connected.");
}

}  // namespace

StopwatchTimingScreen::Services StopwatchTimingScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // Unlike the results screen, this one does not start without a registry; the route checks for it
  // beforehand.
  if (!registry) throw std::logic_error("StopwatchTimingScreen: no registry");
  Services s;
  s.stopwatch = registry->read<StopwatchProvider>();
  // The closure may be called after the provider is gone, so it holds a QPointer and then returns
  // an empty list. It reads the campers anew on each call, and disabled ones stay in, since the
  // pickers do their own filtering.
  QPointer<DataProvider> data(registry->read<DataProvider>());
  s.campers = [data] {
    QList<Camper> campers;
    if (!data) return campers;
    for (const auto& camper : data->campers()) {
      if (camper) campers << *camper;
    }
    return campers;
  };
  AuthService* auth = registry->read<AuthService>();
  s.accessToken = [auth] { return auth->getAccessToken(); };
  return s;
}

// The stopwatch is read from _services and not from the moved argument, which needs _services to
// be declared before _stopwatch in the class.
StopwatchTimingScreen::StopwatchTimingScreen(QString eventId, Services services, QWidget* parent)
    : QWidget(parent),
      _eventId(std::move(eventId)),
      _services(std::move(services)),
      _stopwatch(_services.stopwatch) {
  setObjectName(QStringLiteral("StopwatchTimingScreen"));
  // Defaults fill only the callbacks the caller left unset, so a caller can put its own in place
  // of navigation and the sheets. fromRegistry sets none of these three.
  if (!_services.open) _services.open = [](const QString& location) { pushTo(location); };
  if (!_services.pickCamper) _services.pickCamper = &showStopwatchPersonPicker;
  if (!_services.pickParticipants) _services.pickParticipants = &showStopwatchRaceParticipantPicker;
  // At 16 ms this gives about 62 ticks a second. A tick only asks the provider to report; the time
  // on show is read from elapsedMicroseconds, so no elapsed time is added up here.
  _ticker.setTimerType(Qt::PreciseTimer);
  _ticker.setInterval(16);
  connect(&_ticker, &QTimer::timeout, this, [this] {
    if (_stopwatch) _stopwatch->tick();
  });
  // Made before the race body, because the participant list takes it in its constructor.
  _avatars = new StopwatchAvatarImages(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 12, 16, 4);
  bar->addWidget(new BackButton(this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  _title = new QLabel(this);
  _title->setObjectName(QStringLiteral("title"));
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  _title->setTextFormat(Qt::PlainText);
  _measurements = new QLabel(this);
  _measurements->setObjectName(QStringLiteral("measurements"));
  _measurements->setProperty("role", "secondary");
  titles->addWidget(_title);
  titles->addWidget(_measurements);
  bar->addLayout(titles, 1);
  _resultsButton = new QToolButton(this);
  _resultsButton->setObjectName(QStringLiteral("allResults"));
  _resultsButton->setAutoRaise(true);
  connect(_resultsButton, &QToolButton::clicked, this,
          [this] { _services.open(QStringLiteral("/home/stopwatch/%1/results").arg(_eventId)); });
  bar->addWidget(_resultsButton);
  layout->addLayout(bar);

  _body = new QStackedWidget(this);
  // A phone's column on a wide window too: a timer and its buttons spread over 1300 pixels read
  // as a table, not as a stopwatch.
  _body->setMaximumWidth(760);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  // The body has nearly all the stretch until it reaches 760. On a 1300 pixel window 540 are left
  // over, 270 on each side.
  centre->addWidget(_body, 100);
  centre->addStretch(1);
  layout->addLayout(centre, 1);

  // ---- the standard body ----
  auto* scroll = new QScrollArea(_body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent: scroll->setWidget below takes ownership once the column is filled.
  _standard = new QWidget;
  auto* column = new QVBoxLayout(_standard);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);
  _standardDisplay = new StopwatchTimerDisplay(72, _standard);
  column->addWidget(_standardDisplay);
  _camperChip = new QWidget(_standard);
  _camperChip->setObjectName(QStringLiteral("camperChip"));
  {
    auto* row = new QHBoxLayout(_camperChip);
    row->setContentsMargins(12, 6, 12, 6);
    auto* icon = new QLabel(_camperChip);
    icon->setObjectName(QStringLiteral("camperIcon"));
    _camperName = new QLabel(_camperChip);
    _camperName->setObjectName(QStringLiteral("camperName"));
    _camperName->setTextFormat(Qt::PlainText);
    row->addWidget(icon);
    row->addWidget(_camperName);
  }
  column->addWidget(_camperChip, 0, Qt::AlignHCenter);
  // The order of the pages added here is a contract with the switch in _rebuild: 0 select a
  // camper, 1 start, 2 lap and stop, 3 busy, 4 cancel and save. A page inserted in between would
  // shift the later numbers.
  auto* controls = new QStackedWidget(_standard);
  controls->setObjectName(QStringLiteral("standardControls"));
  // Moves the given buttons from the screen into a new page, so they show and hide with it. The
  // number beside each button is its share of the row's width.
  const auto page = [controls](std::initializer_list<std::pair<QPushButton*, int>> buttons) {
    auto* widget = new QWidget(controls);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const auto& [button, stretch] : buttons) {
      button->setParent(widget);
      row->addWidget(button, stretch);
    }
    controls->addWidget(widget);
    return widget;
  };
  // The key in _buttons repeats the object name. The click handlers, _rebuild and button() look
  // buttons up by this key, so a renamed one must be changed in each place.
  _buttons.insert(QStringLiteral("selectCamper"),
                  timingButton(QStringLiteral("selectCamper"), QStringLiteral("outlined"),
                               QStringLiteral("person_search"), 16, 48, this));
  _buttons.insert(
      QStringLiteral("start"),
      timingButton(QStringLiteral("start"), QString(), QStringLiteral("play_arrow"), 20, 56, this));
  _buttons.insert(QStringLiteral("lap"),
                  timingButton(QStringLiteral("lap"), QStringLiteral("outlined"),
                               QStringLiteral("outlined_flag"), 18, 56, this));
  _buttons.insert(QStringLiteral("stop"),
                  timingButton(QStringLiteral("stop"), QStringLiteral("danger"),
                               QStringLiteral("stop"), 20, 56, this));
  _buttons.insert(QStringLiteral("cancel"),
                  timingButton(QStringLiteral("cancel"), QStringLiteral("outlined"),
                               QStringLiteral("close"), 15, 48, this));
  _buttons.insert(QStringLiteral("save"), timingButton(QStringLiteral("save"), QString(),
                                                       QStringLiteral("check"), 15, 48, this));
  page({{_buttons.value(QStringLiteral("selectCamper")), 1}});
  page({{_buttons.value(QStringLiteral("start")), 1}});
  // Shares of 1 and 2 make "STOP" about twice as wide as the lap button.
  page({{_buttons.value(QStringLiteral("lap")), 1}, {_buttons.value(QStringLiteral("stop")), 2}});
  {
    auto* busy = new QWidget(controls);
    auto* row = new QHBoxLayout(busy);
    _standardBusy = new ProgressRing(32, busy);
    row->addWidget(_standardBusy, 0, Qt::AlignCenter);
    controls->addWidget(busy);
  }
  page(
      {{_buttons.value(QStringLiteral("cancel")), 1}, {_buttons.value(QStringLiteral("save")), 2}});
  column->addWidget(controls);
  // Below the controls, in its own scrolling area: a lap taken never moves "STOP" from under the
  // pointer.
  _laps = new StopwatchLapListView(_standard);
  _lapModel = new StopwatchLapModel(_laps);
  _laps->setModel(_lapModel);
  column->addWidget(_laps);

  _leaderboard = new QWidget(_standard);
  _leaderboard->setObjectName(QStringLiteral("miniLeaderboard"));
  {
    auto* card = new QVBoxLayout(_leaderboard);
    card->setContentsMargins(16, 12, 16, 8);
    auto* head = new QHBoxLayout;
    auto* trophy = new QLabel(_leaderboard);
    trophy->setObjectName(QStringLiteral("trophy"));
    _leaderboardTitle = new QLabel(_leaderboard);
    _leaderboardTitle->setFont(Theme::font(TextStyle::TitleMedium));
    head->addWidget(trophy);
    head->addWidget(_leaderboardTitle, 1);
    card->addLayout(head);
    // The rows have a container of their own so that _rebuildLeaderboard can empty it without
    // touching the heading or the "Show all" button.
    _leaderboardRows = new QWidget(_leaderboard);
    new QVBoxLayout(_leaderboardRows);
    _leaderboardRows->layout()->setContentsMargins(0, 0, 0, 0);
    card->addWidget(_leaderboardRows);
    _showAll = new QPushButton(_leaderboard);
    _showAll->setObjectName(QStringLiteral("showAll"));
    _showAll->setProperty("variant", QStringLiteral("text"));
    connect(_showAll, &QPushButton::clicked, this,
            [this] { _services.open(QStringLiteral("/home/stopwatch/%1/results").arg(_eventId)); });
    card->addWidget(_showAll, 0, Qt::AlignRight);
  }
  column->addWidget(_leaderboard);
  column->addStretch(1);
  scroll->setWidget(_standard);
  // The stack's page 0 is the scroll area, not _standard inside it, which is why _rebuild switches
  // to widget(0) for the standard body.
  _body->addWidget(scroll);

  // ---- the race body ----
  _race = new QWidget(_body);
  auto* raceColumn = new QVBoxLayout(_race);
  raceColumn->setContentsMargins(16, 8, 16, 16);
  raceColumn->setSpacing(10);
  _raceDisplay = new StopwatchTimerDisplay(64, _race);
  raceColumn->addWidget(_raceDisplay);
  _participantPages = new QStackedWidget(_race);
  _noParticipants = new QLabel(_participantPages);
  _noParticipants->setObjectName(QStringLiteral("noParticipants"));
  _noParticipants->setAlignment(Qt::AlignCenter);
  _noParticipants->setWordWrap(true);
  _participants = new StopwatchParticipantListView(_avatars, _participantPages);
  _participantModel = new StopwatchParticipantModel(_participants);
  _participants->setModel(_participantModel);
  // The list only reports who came through. The finish is kept by the provider, and the row
  // changes when the provider's signal leads to _rebuild.
  connect(_participants, &StopwatchParticipantListView::finished, this,
          [this](const Camper& camper) {
            if (_stopwatch) _stopwatch->finishParticipant(camper);
          });
  _participantPages->addWidget(_noParticipants);
  _participantPages->addWidget(_participants);
  raceColumn->addWidget(_participantPages, 1);

  // Page numbers again matter to _rebuild: 0 idle, 1 running, 2 busy, 3 stopped. They differ from
  // the standard controls, since a race has no separate step for a chosen camper.
  auto* raceControls = new QStackedWidget(_race);
  raceControls->setObjectName(QStringLiteral("raceControls"));
  _buttons.insert(QStringLiteral("participants"),
                  timingButton(QStringLiteral("participants"), QStringLiteral("outlined"),
                               QStringLiteral("group_add"), 15, 48, this));
  _buttons.insert(QStringLiteral("startRace"), timingButton(QStringLiteral("startRace"), QString(),
                                                            QStringLiteral("flag"), 20, 56, this));
  _buttons.insert(QStringLiteral("endRace"),
                  timingButton(QStringLiteral("endRace"), QStringLiteral("outlined"),
                               QStringLiteral("flag"), 15, 48, this));
  _buttons.insert(QStringLiteral("cancelRace"),
                  timingButton(QStringLiteral("cancelRace"), QStringLiteral("outlined"),
                               QStringLiteral("close"), 15, 48, this));
  _buttons.insert(QStringLiteral("saveRace"), timingButton(QStringLiteral("saveRace"), QString(),
                                                           QStringLiteral("check"), 15, 48, this));
  {
    auto* idle = new QWidget(raceControls);
    auto* idleColumn = new QVBoxLayout(idle);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(10);
    _buttons.value(QStringLiteral("participants"))->setParent(idle);
    _buttons.value(QStringLiteral("startRace"))->setParent(idle);
    idleColumn->addWidget(_buttons.value(QStringLiteral("participants")));
    idleColumn->addWidget(_buttons.value(QStringLiteral("startRace")));
    raceControls->addWidget(idle);
    auto* running = new QWidget(raceControls);
    auto* runningRow = new QHBoxLayout(running);
    runningRow->setContentsMargins(0, 0, 0, 0);
    _buttons.value(QStringLiteral("endRace"))->setParent(running);
    runningRow->addWidget(_buttons.value(QStringLiteral("endRace")));
    raceControls->addWidget(running);
    auto* busy = new QWidget(raceControls);
    auto* busyRow = new QHBoxLayout(busy);
    _raceBusy = new ProgressRing(32, busy);
    busyRow->addWidget(_raceBusy, 0, Qt::AlignCenter);
    raceControls->addWidget(busy);
    auto* stopped = new QWidget(raceControls);
    auto* stoppedRow = new QHBoxLayout(stopped);
    stoppedRow->setContentsMargins(0, 0, 0, 0);
    stoppedRow->setSpacing(12);
    _buttons.value(QStringLiteral("cancelRace"))->setParent(stopped);
    _buttons.value(QStringLiteral("saveRace"))->setParent(stopped);
    stoppedRow->addWidget(_buttons.value(QStringLiteral("cancelRace")), 1);
    stoppedRow->addWidget(_buttons.value(QStringLiteral("saveRace")), 2);
    raceControls->addWidget(stopped);
  }
  raceColumn->addWidget(raceControls);
  _body->addWidget(_race);

  // ---- the actions ----
  const auto on = [this](const char* name, std::function<void()> action) {
    connect(_buttons.value(QString::fromLatin1(name)), &QPushButton::clicked, this,
            std::move(action));
  };
  // A click handler cannot await, so the coroutine is handed to spawn together with a name for it.
  on("selectCamper", [this] {
    spawn(pickCamper(), QStringLiteral("StopwatchTimingScreen.pickCamper"), ErrorKind::caught);
  });
  // The provider starts first and the ticker second, so the first tick finds a timing already
  // running.
  on("start", [this] {
    if (!_stopwatch) return;
    _stopwatch->startTimer();
    _startTicker();
  });
  on("lap", [this] {
    if (_stopwatch) _stopwatch->recordLap();
  });
  // The ticker is stopped along with the timing. "Cancel" and "Save" need not do so, as they are
  // on pages shown only once the timing has stopped.
  on("stop", [this] {
    if (!_stopwatch) return;
    _stopwatch->stopTimer();
    _stopTicker();
  });
  on("cancel", [this] {
    if (_stopwatch) _stopwatch->discardAndReset();
  });
  on("save",
     [this] { spawn(save(), QStringLiteral("StopwatchTimingScreen.save"), ErrorKind::caught); });
  on("participants", [this] {
    spawn(editParticipants(), QStringLiteral("StopwatchTimingScreen.participants"),
          ErrorKind::caught);
  });
  on("startRace", [this] {
    if (!_stopwatch) return;
    _stopwatch->startRace();
    _startTicker();
  });
  on("endRace", [this] {
    if (!_stopwatch) return;
    _stopwatch->stopRace();
    _stopTicker();
  });
  on("cancelRace", [this] {
    if (_stopwatch) _stopwatch->discardRace();
  });
  on("saveRace", [this] {
    spawn(saveRace(), QStringLiteral("StopwatchTimingScreen.saveRace"), ErrorKind::caught);
  });

  if (_stopwatch) {
    connect(_stopwatch, &ChangeNotifier::changed, this, &StopwatchTimingScreen::_onHolderChanged);
  }
  // New avatar images change no data, so a repaint is enough. An item view paints on its viewport,
  // so that is the widget to update.
  connect(_avatars, &StopwatchAvatarImages::changed, this,
          [this] { _participants->viewport()->update(); });
  // Icons and style sheets are made with the colours of the moment, so a theme change needs them
  // made again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
  // Put off until the event loop runs, because _firstFrame may select an event on the shared
  // provider and that should not happen inside the constructor. With this screen as context the
  // call is dropped if the screen is gone by then.
  QTimer::singleShot(0, this, &StopwatchTimingScreen::_firstFrame);
  if (_services.accessToken) {
    QPointer<StopwatchTimingScreen> self(this);
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    spawn(
        [](QPointer<StopwatchTimingScreen> self,
           std::function<QCoro::Task<std::optional<QString>>()> read) -> QCoro::Task<void> {
          const std::optional<QString> token = co_await read();
          // The screen may have been closed while the token was read; self must be checked before
          // its members are touched.
          if (!self) co_return;
          self->_avatars->setToken(token);
          self->_rebuild();
        }(self, _services.accessToken),
        QStringLiteral("StopwatchTimingScreen.token"), ErrorKind::caught);
  }
}

// The clock of the body on show, so a tick has to update only one of the two displays.
StopwatchTimerDisplay* StopwatchTimingScreen::display() const {
  return _body->currentWidget() == _race ? _raceDisplay : _standardDisplay;
}

// Null for a name that is not in _buttons.
QPushButton* StopwatchTimingScreen::button(const char* name) const {
  return _buttons.value(QString::fromLatin1(name));
}

void StopwatchTimingScreen::_firstFrame() {
  if (!_stopwatch) return;
  // Finds the provider's event for the id in the route. If it is already active, selectEvent is
  // skipped, so coming back to a running timing leaves it untouched. An unknown id selects
  // nothing.
  for (const auto& event : _stopwatch->events()) {
    if (event->id != _eventId) continue;
    const auto& active = _stopwatch->activeEvent();
    if (!active || active->id != _eventId) _stopwatch->selectEvent(event);
    break;
  }
  // A timing started before this page was opened gets no click on "START" here, so its ticker is
  // started now.
  if (_stopwatch->state() == StopwatchTimerState::running) _startTicker();
}

void StopwatchTimingScreen::_startTicker() {
  // Starting an active QTimer would begin its interval again, hence the check.
  if (!_ticker.isActive()) _ticker.start();
}

void StopwatchTimingScreen::_stopTicker() { _ticker.stop(); }

QList<Camper> StopwatchTimingScreen::_campers() const {
  return _services.campers ? _services.campers() : QList<Camper>();
}

QList<qint64> StopwatchTimingScreen::_participantIds() const {
  if (!_stopwatch || !_stopwatch->activeEvent()) return {};
  return _stopwatch->activeEvent()->participantIds;
}

void StopwatchTimingScreen::_onHolderChanged() {
  if (!_stopwatch) return;
  // _rebuild notes the revision it was built from. If that was 7, a signal that still carries 7
  // moves only the clock, while one with 8 rebuilds the page. This keeps the frequent ticks cheap.
  if (_stopwatch->revision() == _builtRevision) {
    // A tick: the time alone.
    display()->setMicroseconds(_stopwatch->elapsedMicroseconds());
    return;
  }
  _rebuild();
}

QCoro::Task<void> StopwatchTimingScreen::pickCamper() {
  // The screen can be destroyed while the sheet is open, so self is tested first after the await;
  // only then may the member _stopwatch be read. Closing the sheet without a choice keeps the
  // camper selected before.
  QPointer<StopwatchTimingScreen> self(this);
  const std::optional<Camper> camper = co_await _services.pickCamper(this, _campers());
  if (!isMounted(self) || !camper || !_stopwatch) co_return;
  _stopwatch->selectCamper(*camper);
}

QCoro::Task<void> StopwatchTimingScreen::editParticipants() {
  QPointer<StopwatchTimingScreen> self(this);
  const std::optional<QList<qint64>> ids =
      co_await _services.pickParticipants(this, _campers(), _participantIds());
  // No value means the sheet was closed and the participants stay as they were; a returned list
  // replaces them as a whole.
  if (!isMounted(self) || !ids || !_stopwatch) co_return;
  _stopwatch->setRaceParticipants(*ids);
}

QCoro::Task<void> StopwatchTimingScreen::save() {
  QPointer<StopwatchTimingScreen> self(this);
  // A copy held by the coroutine, so the provider can be reached after the await without going
  // through the screen's member.
  QPointer<StopwatchProvider> stopwatch(_stopwatch);
  if (!stopwatch) co_return;
  std::optional<QString> failure;
  try {
    co_await stopwatch->saveAndReset();
  } catch (const std::exception&) {
    // The exception is turned into text here, since it is current only inside the handler; the
    // message waits until the screen is known to be there still.
    failure = describeError(std::current_exception());
  }
  // If the screen was closed meanwhile, only the message is dropped; the save itself has already
  // ended.
  if (!isMounted(self)) co_return;
  if (failure) {
    showSnackBar(this, tr2("Neuloženo: %1", "Not saved: %1").arg(*failure), SnackBarVariant::Error);
    co_return;
  }
  // An exception means the result was not saved. A sync error after a normal return means it is
  // stored on the device only, so the user gets the offline notice and not an error.
  if (stopwatch && stopwatch->lastSyncError()) showSnackBar(this, savedOfflineText());
}

QCoro::Task<void> StopwatchTimingScreen::saveRace() {
  QPointer<StopwatchTimingScreen> self(this);
  QPointer<StopwatchProvider> stopwatch(_stopwatch);
  if (!stopwatch) co_return;
  // The participants are worked out before the await, with the helper _rebuild also uses for the
  // rows, so the save gets the people that belong to the race at the click.
  const QList<Camper> participants = selectStopwatchRaceParticipants(_campers(), _participantIds());
  std::optional<QString> failure;
  try {
    co_await stopwatch->saveRaceResults(participants);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    // The finishes not stored are still on the screen for another try.
    showSnackBar(this, tr2("Neuloženo: %1", "Not saved: %1").arg(*failure), SnackBarVariant::Error);
    co_return;
  }
  if (stopwatch && stopwatch->lastSyncError()) showSnackBar(this, savedOfflineText());
}

// Reads the shown rows back as "name=time" from the property set in _rebuildLeaderboard. The rows
// come in the order they were created, fastest first.
QStringList StopwatchTimingScreen::leaderboardRows() const {
  QStringList rows;
  for (QWidget* row : _leaderboardRows->findChildren<QWidget*>(QStringLiteral("leaderRow"))) {
    rows << row->property("entry").toString();
  }
  return rows;
}

void StopwatchTimingScreen::_rebuildLeaderboard() {
  const QList<std::shared_ptr<StopwatchResult>> results =
      _stopwatch ? _stopwatch->results() : QList<std::shared_ptr<StopwatchResult>>();
  _leaderboard->setVisible(!results.isEmpty());
  // Best per camper, fastest first.
  const QList<StopwatchCamperResults> best = summarizeStopwatchResults(results);
  auto* rows = static_cast<QVBoxLayout*>(_leaderboardRows->layout());
  // takeAt hands over the layout item but does not delete its widget, so both are deleted.
  // Deleting at once, not later, keeps leaderboardRows from finding old rows beside the new ones.
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const ColorScheme& colors = Theme::instance().colors();
  // At most five rows, and fewer when fewer campers have a result.
  for (int i = 0; i < std::min<qsizetype>(5, best.size()); ++i) {
    const StopwatchResult& result = *best.at(i).best;
    auto* row = new QWidget(_leaderboardRows);
    row->setObjectName(QStringLiteral("leaderRow"));
    const QString time = formatStopwatchMs(result.elapsedMilliseconds);
    row->setProperty("entry", result.camperName + u'=' + time);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* rank = new QLabel(row);
    rank->setObjectName(QStringLiteral("rank"));
    rank->setFixedSize(32, 32);
    // Drawn in device pixels to stay sharp: at a ratio of 2 the pixmap is 64 by 64, while the
    // painter below still works in a 32 by 32 square.
    QPixmap badge(QSize(32, 32) * devicePixelRatioF());
    badge.setDevicePixelRatio(devicePixelRatioF());
    badge.fill(Qt::transparent);
    {
      // The block ends the painter before the pixmap is handed to the label; a pixmap should not
      // be used elsewhere while it is being painted on.
      QPainter painter(&badge);
      painter.setRenderHint(QPainter::Antialiasing);
      paintStopwatchRank(painter, QRect(0, 0, 32, 32), i + 1, 20);
    }
    rank->setPixmap(badge);
    auto* name = new QLabel(result.camperName, row);
    name->setTextFormat(Qt::PlainText);
    name->setProperty("elides", true);
    name->setMinimumWidth(40);
    // The name's own width is ignored and it takes the space left over, so a long name gives way
    // and cannot push the time out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* value = new QLabel(time, row);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    line->addWidget(rank);
    line->addWidget(name, 1);
    line->addWidget(value);
    rows->addWidget(row);
  }
  const int campers = static_cast<int>(best.size());
  // Needed only when campers are missing above: with five the button is hidden, with six it reads
  // "Show all (6)".
  _showAll->setVisible(campers > 5);
  _showAll->setText(tr2("Zobrazit všechny (%1)", "Show all (%1)").arg(campers));
  _leaderboardTitle->setText(tr2("Výsledky", "Results"));
  if (auto* trophy = _leaderboard->findChild<QLabel*>(QStringLiteral("trophy"))) {
    trophy->setPixmap(materialIconPixmap(QStringLiteral("emoji_events"), 22, colors.amber700,
                                         devicePixelRatioF()));
  }
  // The selector names the card's id, so the background and corners do not spread to the labels
  // and the button inside it.
  _leaderboard->setStyleSheet(
      QStringLiteral("#miniLeaderboard { background: %1; border-radius: 12px; }")
          .arg(Theme::css(colors.surfaceContainerLow)));
}

void StopwatchTimingScreen::_rebuild() {
  ++_rebuilds;
  const ColorScheme& colors = Theme::instance().colors();
  StopwatchProvider* stopwatch = _stopwatch;
  // Stored with the state being shown. Without this each tick would look like a change to
  // _onHolderChanged and rebuild the whole page.
  _builtRevision = stopwatch ? stopwatch->revision() : 0;
  const std::shared_ptr<StopwatchEvent> event =
      stopwatch ? stopwatch->activeEvent() : std::shared_ptr<StopwatchEvent>();
  const int resultCount = stopwatch ? static_cast<int>(stopwatch->results().size()) : 0;
  _title->setText(event ? event->name : QString());
  _measurements->setVisible(resultCount > 0);
  _measurements->setText(AppLocalizations::of().stopwatchMeasurements(resultCount));
  _resultsButton->setVisible(resultCount > 0);
  _resultsButton->setIcon(makeMaterialIcon(QStringLiteral("leaderboard"), colors.onSurfaceVariant));
  _resultsButton->setToolTip(tr2("Všechny výsledky", "All results"));
  _resultsButton->setAccessibleName(_resultsButton->toolTip());

  for (QPushButton* button : std::as_const(_buttons)) timingButtonIcon(button);
  const StopwatchTimerState state = stopwatch ? stopwatch->state() : StopwatchTimerState::idle;
  const bool saving = stopwatch && stopwatch->isSaving();
  const qint64 elapsed = stopwatch ? stopwatch->elapsedMicroseconds() : 0;
  // Without an active event this is false, so the standard body is shown with an empty title.
  const bool race = event && event->isRaceMode;
  _body->setCurrentWidget(race ? _race : _body->widget(0));

  // Standard.
  _standardDisplay->setMicroseconds(elapsed);
  // The conditional yields a temporary, and binding it to a const reference keeps it alive to the
  // end of the function.
  const std::optional<Camper>& camper =
      stopwatch ? stopwatch->selectedCamper() : std::optional<Camper>();
  _camperChip->setVisible(camper.has_value());
  _camperName->setText(camper ? camper->fullName() : QString());
  if (auto* icon = _camperChip->findChild<QLabel*>(QStringLiteral("camperIcon"))) {
    icon->setPixmap(materialIconPixmap(QStringLiteral("person"), 18, colors.onSecondaryContainer,
                                       devicePixelRatioF()));
  }
  _camperChip->setStyleSheet(
      QStringLiteral(
          "#camperChip { background: %1; border-radius: 8px; } #camperName { color: %2; }")
          .arg(Theme::css(colors.secondaryContainer), Theme::css(colors.onSecondaryContainer)));
  QList<qint64> marks;
  if (stopwatch) {
    // The lap model gets each split divided by 1000, with the remainder dropped: 12345678 becomes
    // 12345.
    for (const qint64 mark : stopwatch->lapSplits()) marks << mark / 1000;
  }
  _lapModel->setMarks(marks);
  _laps->setVisible(!marks.isEmpty());
  // The number of rows may have changed, so the column is asked to read the view's size again.
  _laps->updateGeometry();
  _buttons.value(QStringLiteral("selectCamper"))->setText(tr2("Vybrat táborníka", "Select camper"));
  _buttons.value(QStringLiteral("start"))->setText(QStringLiteral("START"));
  _buttons.value(QStringLiteral("lap"))->setText(tr2("KOLO", "LAP"));
  _buttons.value(QStringLiteral("stop"))->setText(QStringLiteral("STOP"));
  _buttons.value(QStringLiteral("cancel"))->setText(tr2("Zrušit", "Cancel"));
  _buttons.value(QStringLiteral("save"))->setText(tr2("Uložit a další", "Save and next"));
  auto* controls = _standard->findChild<QStackedWidget*>(QStringLiteral("standardControls"));
  int page = 0;
  switch (state) {
    case StopwatchTimerState::idle:
      page = 0;
      break;
    case StopwatchTimerState::personSelected:
      page = 1;
      break;
    case StopwatchTimerState::running:
      page = 2;
      break;
    case StopwatchTimerState::stopped:
      // Saving has no timer state of its own: the timer stays stopped and isSaving picks the busy
      // page, which takes "Save" away so that it cannot be clicked twice.
      page = saving ? 3 : 4;
      break;
  }
  controls->setCurrentIndex(page);
  _rebuildLeaderboard();

  // Race.
  _raceDisplay->setMicroseconds(elapsed);
  const QList<qint64> ids = _participantIds();
  // The event stores only ids, so the campers are looked up for each rebuild and then sorted for
  // display.
  const QList<Camper> participants = [&] {
    QList<Camper> chosen = selectStopwatchRaceParticipants(_campers(), ids);
    sortStopwatchCampers(chosen);
    return chosen;
  }();
  // Keyed by camper id, so a row can find its time whatever the order of the finishes; a camper
  // without an entry has not come through yet.
  QHash<qint64, qint64> finishes;
  int finished = 0;
  if (stopwatch) {
    for (const StopwatchFinish& finish : stopwatch->raceFinishes()) {
      finishes.insert(finish.camperId, finish.milliseconds);
      ++finished;
    }
  }
  // The last argument tells the rows whether the race is on, since a finish can be taken only
  // then.
  _participantModel->setRows(participants, finishes, state == StopwatchTimerState::running);
  _participantPages->setCurrentWidget(
      participants.isEmpty() ? static_cast<QWidget*>(_noParticipants) : _participants);
  _noParticipants->setText(tr2("Přidejte účastníky závodu\nKlepněte na tlačítko níže",
                               "Add race participants\nTap the button below"));
  const int count = static_cast<int>(ids.size());
  _buttons.value(QStringLiteral("participants"))
      ->setText(count == 0 ? tr2("Přidat účastníky", "Add participants")
                           : tr2("Upravit účastníky (%1)", "Edit participants (%1)").arg(count));
  _buttons.value(QStringLiteral("startRace"))->setVisible(count > 0);
  _buttons.value(QStringLiteral("startRace"))->setText(tr2("SPUSTIT ZÁVOD", "START RACE"));
  QString end = tr2("Ukončit závod", "End race");
  // With two of five through the button reads "End race (2/5)"; before the first finish the count
  // is left out.
  if (finished > 0) end += QStringLiteral(" (%1/%2)").arg(finished).arg(count);
  _buttons.value(QStringLiteral("endRace"))->setText(end);
  _buttons.value(QStringLiteral("cancelRace"))->setText(tr2("Zrušit", "Cancel"));
  _buttons.value(QStringLiteral("saveRace"))
      ->setText(tr2("Uložit výsledky (%1)", "Save results (%1)").arg(finished));
  // With no finish there is nothing to store, so only "Cancel" leads on from a stopped race.
  _buttons.value(QStringLiteral("saveRace"))->setEnabled(finished > 0);
  auto* raceControls = _race->findChild<QStackedWidget*>(QStringLiteral("raceControls"));
  int racePage = 0;
  switch (state) {
    case StopwatchTimerState::idle:
    // A race does not depend on a selected camper, so both states before the start share the idle
    // page.
    case StopwatchTimerState::personSelected:
      racePage = 0;
      break;
    case StopwatchTimerState::running:
      racePage = 1;
      break;
    case StopwatchTimerState::stopped:
      racePage = saving ? 2 : 3;
      break;
  }
  raceControls->setCurrentIndex(racePage);
}

void StopwatchTimingScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Captions are set as plain text in _rebuild, so a new language shows only after they are set
  // again.
  if (event->type() == QEvent::LanguageChange) _rebuild();
}
