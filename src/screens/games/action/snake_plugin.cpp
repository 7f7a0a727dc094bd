/*
 * Runs a snake game for the arcade page: a QTimer drives step(), which ticks the held
 * GameSnakeLogic, redraws the view and reports the end of the game or a change in the food count.
 * The page steers from outside through phaseChanged(), which starts and stops that timer, and
 * showElapsed(), whose clock and layout are kept for later redraws. Turns come from keyDown() or
 * from the view's drag callback, and both end in changeDirection(). The view is built on demand
 * and reads the game through a lambda, so a replaced game needs only _refresh() to appear.
 */
#include "screens/games/action/snake_plugin.h"

#include <QKeyEvent>

#include "l10n/app_localizations.h"
#include "screens/games/action/snake_view.h"
#include "widgets/arcade/arcade_views.h"

const QList<SnakeSpeed>& snakeSpeeds() {
  // The order matters, because snakeSpeed() falls back on index 1. The step times give about 3.3,
  // 5 and 8.3 steps a second.
  static const QList<SnakeSpeed> speeds = {{"slow", "Pomalu 15×15", 15, 300},
                                           {"medium", "Středně 20×20", 20, 200},
                                           {"fast", "Rychle 25×25", 25, 120}};
  return speeds;
}

const SnakeSpeed& snakeSpeed(const QString& id) {
  for (const SnakeSpeed& speed : snakeSpeeds())
    if (id == QLatin1String(speed.id)) return speed;
  return snakeSpeeds()[1];
}

namespace {

// Stored metadata may lack the count or hold another type, so object, key and type are checked
// before the read. A count stored as 12.0 is no integer and gives `absent`.
QString foodEatenOf(const Json& metadata, const QString& absent) {
  if (metadata.is_object() && metadata.contains("foodEaten") &&
      metadata["foodEaten"].is_number_integer())
    return QString::number(metadata["foodEaten"].get<qint64>());
  return absent;
}

}  // namespace

SnakePlugin::SnakePlugin()
    : HeldGamePlugin(
          {{"snake", "pest_control", 0xFF4CAF50, "Snake", nullptr, true},
           "snake",
           "medium",
           arcadeSaveOnPop | arcadeSaveOnPause | arcadeSaveOnDetach | arcadeSaveOnGameTabLeft}) {
  // Qt's default coarse timer may be off by 5 %, which is 6 ms on the 120 ms step.
  _stepTimer.setTimerType(Qt::PreciseTimer);
  connect(&_stepTimer, &QTimer::timeout, this, [this] { step(); });
}

SnakePlugin::~SnakePlugin() = default;

QList<ArcadeVariantChoice> SnakePlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const SnakeSpeed& speed : snakeSpeeds())
    choices << ArcadeVariantChoice{QLatin1String(speed.id), QString::fromUtf8(speed.label),
                                   QStringLiteral("%1 ms / tik").arg(speed.tickMs)};
  return choices;
}

// _view is a QPointer: once the widget is deleted elsewhere it reads null, and the next call
// builds a new view. The _refresh() then gives that view the last known time and layout.
QWidget* SnakePlugin::view() {
  if (_view) return _view;
  _view = new SnakeGameView([this]() -> const GameSnakeLogic* { return _game ? &*_game : nullptr; },
                            [this](SnakeDirection direction) { swipe(direction); });
  _refresh();
  return _view;
}

bool SnakePlugin::keyDown(QKeyEvent* event) {
  std::optional<SnakeDirection> turn;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_W:
      turn = SnakeDirection::up;
      break;
    case Qt::Key_Down:
    case Qt::Key_S:
      turn = SnakeDirection::down;
      break;
    case Qt::Key_Left:
    case Qt::Key_A:
      turn = SnakeDirection::left;
      break;
    case Qt::Key_Right:
    case Qt::Key_D:
      turn = SnakeDirection::right;
      break;
    default:
      return false;
  }
  // The key is claimed even when no turn is made, but the turn itself needs a running game, unlike
  // swipe().
  if (_game && _playing) _game->changeDirection(*turn);
  return true;
}

bool SnakePlugin::keyDownWhileStill(QKeyEvent* event) const {
  // The arrows stay the board's while it stands still; the letters go on to whoever wants them.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return false;
  }
}

// The step time is read only here, so create() has to set _variantId before the playing phase
// begins; a variant changed during play would keep the old pace until the next start.
void SnakePlugin::phaseChanged(ArcadePhase phase) {
  _playing = phase == ArcadePhase::playing;
  if (_playing)
    _stepTimer.start(snakeSpeed(_variantId).tickMs);
  else
    _stepTimer.stop();
  _refresh();
}

void SnakePlugin::showElapsed(qint64 elapsedSeconds, bool landscape) {
  _elapsed = elapsedSeconds;
  _landscape = landscape;
  _refresh();
}

void SnakePlugin::step() {
  if (!_game || !_playing) return;
  // Taken before tick(), so that the comparison at the end can tell whether this step ate
  // something.
  const int eaten = _game->foodEaten;
  _game->tick();
  _refresh();
  if (_game->isGameOver) {
    // Stopped before the signal: directly connected slots run inside the emit, and nothing here
    // may step or touch the finished game after it.
    _playing = false;
    _stepTimer.stop();
    emit ended();
    return;
  }
  // A plain move leaves the count as it was, so the signal is not sent on each step.
  if (_game->foodEaten != eaten) emit statusChanged();
}

void SnakePlugin::swipe(SnakeDirection direction) {
  if (_game) _game->changeDirection(direction);
}

// Sets up a square grid, 25×25 for "fast", but does not start the timer. An unknown id gets the
// medium grid while _variantId keeps the id as given.
void SnakePlugin::create(const QString& variant) {
  _variantId = variant;
  const SnakeSpeed& speed = snakeSpeed(variant);
  _game = GameSnakeLogic(speed.size, speed.size);
  _refresh();
}

void SnakePlugin::_restored(const ArcadeSavedGame&) {
  // The grid comes from the state; the step time from the saved variant.
  _refresh();
}

void SnakePlugin::setGame(const GameSnakeLogic& game) {
  _game = game;
  _refresh();
}

void SnakePlugin::_refresh() {
  if (_view) _view->refresh(_elapsed, _landscape);
}

// Landscape adds length and score because the view hides its row of values there; portrait keeps
// the line short.
QString SnakePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  if (!_game) return {};
  const QString label = arcadeVariantLabel(variants(), _variantId);
  const QString time = formatArcadeDuration(elapsedSeconds);
  if (!landscape)
    return QStringLiteral("%1  |  🍎 %2  |  %3").arg(label).arg(_game->foodEaten).arg(time);
  return QStringLiteral("%1 • jídel %2 • délka %3 • skóre %4 • %5")
      .arg(label)
      .arg(_game->foodEaten)
      .arg(_game->length())
      .arg(_game->score())
      .arg(time);
}

// The score is worked out from the food count, and without a game both are zero. "foodEaten" has
// to stay an integer under this key, as foodEatenOf() reads it back for the history and the
// leaderboard.
ArcadeGameEnd SnakePlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  const int eaten = _game ? _game->foodEaten : 0;
  e.score = qint64(GameSnakeLogic::kPointsPerFood) * eaten;
  e.metadata = Json{{"won", false}, {"foodEaten", eaten}, {"variant", _variantId.toStdString()}};
  e.details = {AppLocalizations::pair(QStringLiteral("Snědeno: %1 jídel").arg(eaten),
                                      QStringLiteral("Eaten: %1 food").arg(eaten)),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  e.title = AppLocalizations::pair(QStringLiteral("Konec hry 🐍"), QStringLiteral("Game over 🐍"));
  return e;
}

QString SnakePlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(
      result.score, QStringLiteral("🍎 %1").arg(foodEatenOf(result.metadata, QStringLiteral("0"))));
}

// A missing count shows as a dash here, while historyTitle() shows it as 0.
QString SnakePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                         const QString& variantLabel) const {
  return arcadeRankedSubtitle(
      variantLabel, QStringLiteral("🍎 ") + foodEatenOf(entry.metadata, QStringLiteral("—")),
      entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeSnakePlugin() { return std::make_unique<SnakePlugin>(); }
