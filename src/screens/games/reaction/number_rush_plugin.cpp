/*
 * Runs a game of tapping numbers in rising order on a 5×5 grid, with its own clock. The board
 * turns a press into a tile index and hands it to tapCell, which lets the game object judge it and
 * then signals a change, an end or, for a wrong tap, nothing. The board keeps no state: it paints
 * from the plugin's game and set of wrong tiles. _refresh copies the plugin's state into the
 * counters and repaints, so it has to follow a change of _game, _timeMs or _wrong. phaseChanged
 * switches the clock on and off.
 */
#include "screens/games/reaction/number_rush_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/reaction/reaction_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kNumberRushSide = 5;
constexpr int kNumberRushSpacing = 6;

// The number wins over the text, so a result that holds both is formatted afresh. Each is used
// only if it has the expected JSON type; with neither, a dash is shown.
QString numberRushTime(const Json& metadata) {
  const auto ms = metadata.find("time_ms");
  if (ms != metadata.end() && ms->is_number()) return NumberRushGame::formatMs(ms->get<qint64>());
  const auto display = metadata.find("time_display");
  if (display != metadata.end() && display->is_string())
    return QString::fromStdString(display->get<std::string>());
  return QStringLiteral("—");
}

}  // namespace

// "Nová hra" under the grid, in the current language and scheme.
class NumberRushNewGameButton : public QPushButton {
 public:
  NumberRushNewGameButton() {
    connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
    _restyle();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _restyle();
  }

 private:
  void _restyle() {
    // Both are set again on either kind of switch: the text depends on the language, the icon's
    // colour on the scheme.
    setText(AppLocalizations::pair(QStringLiteral("Nová hra"), QStringLiteral("New game")));
    setIcon(makeMaterialIcon(u"refresh", Theme::instance().colors().primary));
  }
};

// The 5×5 grid: empty tiles grey, a wrong tap red, the due number amber.
class NumberRushBoard : public QWidget {
 public:
  // The plugin is borrowed, not owned, and must outlive the board, which reads it on each paint.
  NumberRushBoard(const NumberRushPlugin* plugin, std::function<void(int)> onTap)
      : _plugin(plugin), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("numberRushBoard"));
    setMinimumSize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
  }

  // The grid is a square on the shorter side, centred along the longer one. In a 424×324 widget
  // the extent is 324, less four gaps of 6 leaves 300, so a tile is 60 wide and the origin is (50,
  // 0). Tile 7 is in column 2 of row 1, at x = 50 + 2 × 66 = 182 and y = 66.
  QRectF cellRect(int index) const {
    const double extent = std::min(width(), height());
    const double cell = (extent - kNumberRushSpacing * (kNumberRushSide - 1)) / kNumberRushSide;
    const QPointF origin((width() - extent) / 2, (height() - extent) / 2);
    return QRectF(origin.x() + (index % kNumberRushSide) * (cell + kNumberRushSpacing),
                  origin.y() + (index / kNumberRushSide) * (cell + kNumberRushSpacing), cell, cell);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Accepted whatever the button, so the press does not travel on to the parent widget. A press
    // in a gap matches no tile and ends here.
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < NumberRushGame::kCells; ++i) {
      if (cellRect(i).contains(event->position())) {
        _onTap(i);
        return;
      }
    }
  }

  void paintEvent(QPaintEvent*) override {
    const std::optional<NumberRushGame>& game = _plugin->game();
    if (!game) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    QFont normal = font();
    normal.setPixelSize(20);
    QFont bold = normal;
    bold.setBold(true);
    for (int i = 0; i < game->cells.size(); ++i) {
      const int number = game->cells[i];
      // A pen is centred on the outline, so the 2-pixel border reaches 1 pixel beyond the box; the
      // inset keeps it inside the tile.
      const QRectF box = cellRect(i).adjusted(1, 1, -1, -1);
      QColor fill = colors.surfaceContainerLowest;
      QPen border(QColor(0xE0, 0xE0, 0xE0), 1);
      QColor text = colors.onSurface;
      bool due = false;
      // The order of the cases matters. An empty tile is grey even if it is still in the wrong
      // set, and red goes before amber: if 18 is tapped while 17 is due and 17 follows within the
      // flash, 18 stays red until the flash ends and only then turns amber.
      if (number == 0) {
        fill = QColor(0xEE, 0xEE, 0xEE);
        border = Qt::NoPen;
      } else if (_plugin->wrongCells().contains(i)) {
        fill = QColor(0xEF, 0x9A, 0x9A);
        border = Qt::NoPen;
        // The red and amber fills are the same in both schemes, so the text on them is a fixed
        // dark colour and does not follow onSurface.
        text = QColor(0x21, 0x21, 0x21);
      } else if (number == game->nextTarget) {
        fill = QColor(0xFF, 0xD5, 0x4F);
        border = QPen(QColor(0xFF, 0xB3, 0x00), 2);
        text = QColor(0x21, 0x21, 0x21);
        due = true;
      }
      p.setPen(border);
      p.setBrush(fill);
      p.drawRoundedRect(box, 8, 8);
      if (number == 0) continue;
      p.setPen(text);
      p.setFont(due ? bold : normal);
      p.drawText(box, Qt::AlignCenter, QString::number(number));
    }
  }

 private:
  const NumberRushPlugin* _plugin;
  std::function<void(int)> _onTap;
};

NumberRushPlugin::NumberRushPlugin()
    : HeldGamePlugin({{"number_rush", "grid_on", 0xFFFF9800, "Number Rush"},
                      "number_rush",
                      "5x5",
                      arcadeSaveOnPause | arcadeSaveOnDetach | arcadeSaveAfterChange}) {
  _step.setInterval(kStepMs);
  connect(&_step, &QTimer::timeout, this, [this] { step(); });
}

NumberRushPlugin::~NumberRushPlugin() = default;

QList<ArcadeVariantChoice> NumberRushPlugin::variants() const {
  return {{QStringLiteral("5x5"), QStringLiteral("5×5 • 1→50")}};
}

QString NumberRushPlugin::choiceStatusLine(bool landscape) const {
  Q_UNUSED(landscape)
  return QStringLiteral("5×5 • 1→50");
}

// Steps are counted, not measured, so a pause 60 ms into a step drops those 60 ms and the next
// start begins a full step.
void NumberRushPlugin::phaseChanged(ArcadePhase phase) {
  _playing = phase == ArcadePhase::playing;
  if (_playing)
    _step.start();
  else
    _step.stop();
}

QWidget* NumberRushPlugin::view() {
  // Built once and handed out again later. _view is a QPointer and turns null when the widget is
  // deleted, while the pointers to its children are plain ones, so _refresh tests _view before it
  // touches them.
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("numberRushView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(12, 12, 12, 8);
  layout->setSpacing(12);
  _chips = new QWidget;
  auto* chips = new QHBoxLayout(_chips);
  chips->setContentsMargins(0, 0, 0, 0);
  _timeChip = new ReactionInfoChip(QStringLiteral("Čas"), QStringLiteral("Time"), 20);
  _targetChip = new ReactionInfoChip(QStringLiteral("Cíl"), QStringLiteral("Target"), 20);
  _remainingChip = new ReactionInfoChip(QStringLiteral("Zbývá"), QStringLiteral("Remaining"), 20);
  for (ReactionInfoChip* chip : {_timeChip, _targetChip, _remainingChip}) chips->addWidget(chip, 1);
  layout->addWidget(_chips);
  _board = new NumberRushBoard(this, [this](int index) { tapCell(index); });
  layout->addWidget(_board, 1);
  _newGame = new NumberRushNewGameButton;
  _newGame->setObjectName(QStringLiteral("numberRushNewGame"));
  _newGame->setProperty("variant", QStringLiteral("text"));
  // The button does not call create itself: it asks for a start and leaves the rest to the
  // listener.
  connect(_newGame, &QPushButton::clicked, this, [this] { emit startRequested(); });
  layout->addWidget(_newGame, 0, Qt::AlignHCenter);
  // Set before _refresh, which returns at once while _view is null.
  _view = view;
  _refresh();
  return view;
}

QWidget* NumberRushPlugin::board() const { return _board; }

bool NumberRushPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

// The seconds passed in are ignored, as the plugin counts its own time. What matters here is the
// orientation: landscape hides the counters, and statusLine carries the same figures there.
void NumberRushPlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  Q_UNUSED(elapsedSeconds)
  if (_chips) _chips->setVisible(!landscape);
  _refresh();
}

void NumberRushPlugin::_refresh() {
  if (!_view) return;
  // Without a game the counters keep their last texts; the board is repainted and draws nothing.
  if (!_game) {
    _board->update();
    return;
  }
  _timeChip->setValue(NumberRushGame::formatMs(_timeMs));
  if (_game->isFinished())
    _targetChip->setValue(QStringLiteral("✓"), reactionGreen());
  else
    _targetChip->setValue(QString::number(_game->nextTarget));
  _remainingChip->setValue(QString::number(_game->remaining()));
  _board->update();
}

QStringList NumberRushPlugin::shownCounters() const {
  if (!_view) return {};
  return {_timeChip->valueLabel()->text(), _targetChip->valueLabel()->text(),
          _remainingChip->valueLabel()->text()};
}

// A right tap emits changed, or ended if it was the last one, but not both. A tap without a game
// or outside play is dropped.
void NumberRushPlugin::tapCell(int index) {
  if (!_game || !_playing) return;
  if (!_game->tap(index)) {
    // A wrong tap flashes and costs nothing.
    _wrong.insert(index);
    // One timer per tile, made at its first wrong tap and then reused. The reference points into
    // the hash, so assigning to it stores the new timer there.
    QTimer*& timer = _flashes[index];
    if (!timer) {
      timer = new QTimer(this);
      timer->setSingleShot(true);
      timer->setInterval(kFlashMs);
      connect(timer, &QTimer::timeout, this, [this, index] { finishFlash(index); });
    }
    // Starting a running timer begins its interval again: a second wrong tap 200 ms after the
    // first keeps the tile red until 500 ms.
    timer->start();
    _refresh();
    return;
  }
  _refresh();
  if (_game->isFinished()) {
    // Play and clock stop before the signal, so end() reads the time of the last tap and no step
    // or tap can slip in after it.
    _playing = false;
    _step.stop();
    emit ended();
    return;
  }
  emit changed();
}

void NumberRushPlugin::finishFlash(int index) {
  // Needed when this is called ahead of the timer. value() gives null for a tile that has never
  // flashed and adds no entry.
  if (QTimer* timer = _flashes.value(index)) timer->stop();
  // create() clears the set but leaves the timers running; a late one finds nothing to remove and
  // repaints nothing.
  if (_wrong.remove(index)) _refresh();
}

void NumberRushPlugin::step() {
  if (!_game || !_playing) return;
  // The time is the number of steps times 100 ms, so 234 steps make 23 400 ms.
  _timeMs += kStepMs;
  _refresh();
  // The landscape status line contains the time, so it has to be asked for again at each step.
  emit statusChanged();
}

// Time and flashes are reset before the refresh, so no red tile of the old game shows on the new
// grid. Starting the running timer again gives the new game a full first step.
void NumberRushPlugin::create(const QString& variant) {
  Q_UNUSED(variant)
  _game = NumberRushGame::create();
  _timeMs = 0;
  _wrong.clear();
  // A new game while one runs keeps the clock going from 0.
  if (_playing) _step.start();
  _refresh();
}

// playTimeSeconds gives 23 for 23 400 ms, so such a game comes back at 23 000 ms. Flashes are not
// part of a save and are dropped.
void NumberRushPlugin::_restored(const ArcadeSavedGame& saved) {
  // The saved time is in whole seconds: the tenths are lost.
  _timeMs = saved.elapsedSeconds * 1000;
  _wrong.clear();
  _refresh();
}

// Neither _playing nor the step timer is touched; a caller that wants the clock to stand still has
// to stop it.
void NumberRushPlugin::setGame(const NumberRushGame& game, qint64 timeMs) {
  _game = game;
  _timeMs = timeMs;
  _refresh();
}

QString NumberRushPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  if (!landscape || !_game) return choiceStatusLine(landscape);
  // The first arg call fills %1 and %2 in one go; each later call fills the lowest place left, so
  // %3 takes the remaining count and %4 the score.
  return QStringLiteral("%1 • cíl %2 • zbývá %3 • skóre %4")
      .arg(NumberRushGame::formatMs(_timeMs),
           _game->isFinished() ? QStringLiteral("✓") : QString::number(_game->nextTarget))
      .arg(_game->remaining())
      .arg(currentScore());
}

ArcadeGameEnd NumberRushPlugin::end(qint64 elapsedSeconds) const {
  Q_UNUSED(elapsedSeconds)
  ArcadeGameEnd e;
  // The plugin emits ended only for a finished grid, so there is no other outcome to report.
  e.outcome = GameOutcome::win;
  e.score = currentScore();
  // The time is stored as a number and as text, the two forms numberRushTime looks for.
  e.metadata =
      Json{{"time_ms", _timeMs}, {"time_display", NumberRushGame::formatMs(_timeMs).toStdString()}};
  e.details = {NumberRushGame::formatMs(_timeMs)};
  e.title = AppLocalizations::pair(QStringLiteral("Hotovo!"), QStringLiteral("Done!"));
  return e;
}

QString NumberRushPlugin::historyTitle(const ArcadeGameResult& result) const {
  return numberRushTime(result.metadata);
}

QString NumberRushPlugin::historySubtitle(const ArcadeGameResult& result,
                                          const QString& variantLabel) const {
  Q_UNUSED(result)
  Q_UNUSED(variantLabel)
  return QStringLiteral("5×5");
}

QString NumberRushPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  Q_UNUSED(entry)
  Q_UNUSED(variantLabel)
  return QStringLiteral("5×5");
}

std::unique_ptr<ArcadeGamePlugin> makeNumberRushPlugin() {
  return std::make_unique<NumberRushPlugin>();
}
