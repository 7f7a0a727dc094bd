/*
 * Connects the ball maze to the game page: pushes go into the logic, frames advance it, and a win
 * is written up as a result. beforeResumeQuestion() finds out whether an accelerometer answers,
 * and phaseChanged() then opens a stream for play and closes it for any other phase. Tilt and
 * on-screen stick write to the same tiltX and tiltY, which the logic has at hand when advance()
 * updates it. _logic may be null, so its users test it first.
 */
#include "screens/games/action/bludiste_plugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/signal_latch.h"

namespace {

// An unknown id falls back to index 1, "normal", so a maze can still be opened; variantLabel()
// instead hands such an id back unchanged.
int levelIndexOf(const QString& variant) {
  const qsizetype index = bludisteVariantIds().indexOf(variant);
  return index >= 0 ? int(index) : 1;
}

// Whether the sensor reads anything within the detection time: a stream that fails to start, or
// stays silent, is no sensor. Everything it needs is its own, so it may outlive the plug-in.
QCoro::Task<bool> detectSensor(BludistePlugin::SensorFactory sensors) {
  std::unique_ptr<SensorStream> stream;
  try {
    stream = sensors();
  } catch (const std::exception&) {
    co_return false;
  }
  if (!stream) co_return false;
  SignalLatch latch;
  // Connected before start(), so that a reading which comes at once still counts. The latch is
  // also the context object: it is destroyed before the stream, being declared after it, and the
  // connection ends with it.
  QObject::connect(stream.get(), &SensorStream::reading, &latch, [&latch] { latch.fire(); });
  if (!stream->start()) co_return false;
  const bool read = co_await latch.wait(std::chrono::milliseconds(BludistePlugin::kDetectionMs));
  stream->stop();
  co_return read;
}

// The seconds of the game time stored with a result ("elapsed_ms"), rounded; 0 without one.
qint64 storedSeconds(const Json& metadata) {
  const auto it = metadata.find("elapsed_ms");
  if (it == metadata.end() || !it->is_number()) return 0;
  const double seconds = it->get<double>() / 1000;
  // llround() has no defined result for NaN or infinity, hence the test. Halves round away from
  // zero: 24499 ms gives 24 and 24500 ms gives 25.
  return std::isfinite(seconds) ? std::llround(seconds) : 0;
}

}  // namespace

ArcadeGameIdentity BludistePlugin::identity() const {
  return {"bludiste", "sports_esports", 0xFF3F51B5, "Kuličkový labyrint", nullptr, true};
}

BludistePlugin::BludistePlugin(SensorFactory sensors) : _sensors(std::move(sensors)) {
  // Calling an empty std::function throws, so the default is filled in once here and later calls
  // need no test.
  if (!_sensors) _sensors = [] { return createSystemSensor(SensorKind::accelerometer); };
}

BludistePlugin::~BludistePlugin() { _stopAccelerometer(); }

QString BludistePlugin::variantLabel(const QString& id) {
  const qsizetype index = bludisteVariantIds().indexOf(id);
  return index >= 0 ? bludisteLevels()[index].name : id;
}

QList<ArcadeVariantChoice> BludistePlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  const QList<BludisteMazeLevel>& levels = bludisteLevels();
  for (qsizetype i = 0; i < levels.size(); ++i)
    choices << ArcadeVariantChoice{bludisteVariantIds()[i], levels[i].name,
                                   QStringLiteral("Cíl: %1 s").arg(levels[i].parSeconds)};
  return choices;
}

QWidget* BludistePlugin::view() {
  // _view is a QPointer and turns null if the widget is deleted elsewhere, in which case the next
  // call builds a new one. The view gets a callback for the logic rather than a pointer that a
  // later game could leave dangling. The callbacks capture this, so they must not be called once
  // the plug-in is gone.
  if (_view) return _view;
  _view = new BludisteGameView([this]() -> const GameBludisteLogic* { return _logic.get(); },
                               [this] { _start(); },
                               [this](double x, double y) {
                                 // A paused game's stick pushes nothing.
                                 if (!_logic || !_playing) return;
                                 _logic->tiltX = x;
                                 _logic->tiltY = y;
                               });
  _refreshView();
  return _view;
}

QCoro::Task<void> BludistePlugin::beforeResumeQuestion() {
  QPointer<BludistePlugin> self(this);
  // The plug-in may be destroyed while this waits, so self must be tested before any member is
  // touched. detectSensor() takes the factory by value for the same reason.
  const bool present = co_await detectSensor(_sensors);
  if (!self) co_return;
  self->_hasAccelerometer = present;
  // A game started before the answer came (the chooser is live meanwhile) takes the tilt now.
  if (present && self->_playing) self->_startAccelerometer();
  self->_refreshView();
}

void BludistePlugin::phaseChanged(ArcadePhase phase) {
  // Set before the stream starts, because _onTilt() drops readings while this is false.
  _playing = phase == ArcadePhase::playing;
  if (_playing)
    _startAccelerometer();
  else
    _stopAccelerometer();
  _refreshView();
}

void BludistePlugin::_startAccelerometer() {
  if (!_hasAccelerometer) return;
  // Both phaseChanged() and beforeResumeQuestion() can lead here; closing an open stream first
  // leaves one at most.
  _stopAccelerometer();
  _tilt = _sensors();
  if (!_tilt) return;
  connect(_tilt.get(), &SensorStream::reading, this,
          [this](double x, double y, double) { _onTilt(x, y); });
  if (!_tilt->start()) _tilt.reset();
}

void BludistePlugin::_stopAccelerometer() {
  if (!_tilt) return;
  _tilt->stop();
  _tilt.reset();
  // The last tilt stays in the game: it is still while the clock stands anyway.
}

// Turns g into m/s² and then into a share of full tilt. An x of -0.5 g gives 4.90 / 9, a push of
// 0.54 to the right; from about 0.92 g on, the clamp holds it at 1.
void BludistePlugin::_onTilt(double x, double y) {
  if (!_logic || !_playing) return;
  // Lowering the device's right edge (x falling) rolls the ball right; raising its top edge
  // (y rising) rolls it down the screen.
  _logic->tiltX = std::clamp(-x * kStandardGravity / kFullTilt, -1.0, 1.0);
  _logic->tiltY = std::clamp(y * kStandardGravity / kFullTilt, -1.0, 1.0);
}

void BludistePlugin::advance(double seconds) {
  if (!_logic) return;
  _logic->update(seconds);
  _refreshView();
}

void BludistePlugin::_start() {
  if (!_logic || !_playing) return;
  _logic->start();
  _refreshView();
}

std::unique_ptr<GameBludisteLogic> BludistePlugin::_newLogic(const QString& variant) const {
  return std::make_unique<GameBludisteLogic>(levelIndexOf(variant));
}

void BludistePlugin::_refreshView() {
  if (_view) _view->refresh(_hasAccelerometer);
}

QString BludistePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  return QStringLiteral("%1  |  %2")
      .arg(variantLabel(_variant), formatArcadeDuration(elapsedSeconds));
}

ArcadeGameEnd BludistePlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd end;
  // There is no losing end: isFinished() is true only when the logic reports a win.
  end.outcome = GameOutcome::win;
  end.score = currentScore();
  end.metadata = Json::object();
  end.metadata["level"] = _logic ? _logic->levelIndex() : levelIndexOf(_variant);
  // The logic's own time, which storedSeconds() reads back under this key for the history and
  // leaderboard lines. The page's elapsedSeconds goes only into the details below.
  end.metadata["elapsed_ms"] = _logic ? _logic->elapsedMs() : 0;
  end.metadata["variant"] = _variant.toStdString();
  end.details = {QStringLiteral("⏱ ") + formatArcadeDuration(elapsedSeconds),
                 QStringLiteral("🗺 ") + variantLabel(_variant)};
  end.title = AppLocalizations::pair(QStringLiteral("Cíl! 🎉"), QStringLiteral("Finish! 🎉"));
  return end;
}

QString BludistePlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 b  •  %2")
      .arg(result.score)
      .arg(formatArcadeDuration(storedSeconds(result.metadata)));
}

QString BludistePlugin::historySubtitle(const ArcadeGameResult& result,
                                        const QString& variantLabel) const {
  Q_UNUSED(result)
  return variantLabel;
}

QString BludistePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                            const QString& variantLabel) const {
  // Passing both strings in one arg() call fills the places in a single pass, so a percent sign in
  // the label is not taken for a place.
  return QStringLiteral("%1  •  ⏱ %2")
      .arg(variantLabel, formatArcadeDuration(storedSeconds(entry.metadata)));
}

std::unique_ptr<ArcadeGamePlugin> makeBludistePlugin() {
  return std::make_unique<BludistePlugin>();
}
