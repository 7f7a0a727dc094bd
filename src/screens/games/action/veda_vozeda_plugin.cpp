/*
 * Connects the drive's logic with the arcade page: taps and keys start a ride, a drawing pad takes
 * the player's wheel for the current terrain, and end() and the title methods word the result. The
 * page sets _running through phaseChanged() and moves the game on through advance(), which also
 * refreshes the view. tap() and openDrawingPad() check _logic and _running first, so they do
 * nothing without a game or outside the playing phase. The pad answers through one of two
 * callbacks, which tell the logic, remove the pad and emit changed().
 */
#include "screens/games/action/veda_vozeda_plugin.h"

#include <QKeyEvent>
#include <cmath>

#include "screens/games/action/action_level_chooser.h"
#include "screens/games/result_metadata.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace vv_plugin {

// An unknown id gets the "normal" settings. That variant must stay in the table, as the fallback's
// result is used without a check.
const VedaVozedaVariantConfig& configOf(const QString& id) {
  const VedaVozedaVariant* variant = findVedaVozedaVariant(id);
  return (variant ? variant : findVedaVozedaVariant(QStringLiteral("normal")))->config;
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
bool isStartKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}
bool isPadKey(int key) { return key == Qt::Key_D || key == Qt::Key_Right; }

// A ride without wheels counts as fully correct, which also avoids dividing by zero; 3 correct of
// 4 give 0.75.
double correctRatio(const GameVedaVozedaLogic& logic) {
  if (logic.totalWheelCount() == 0) return 1.0;
  return double(logic.correctWheelCount()) / logic.totalWheelCount();
}

}  // namespace vv_plugin

ArcadeGameIdentity VedaVozedaPlugin::identity() const {
  return {"veda-vozeda", "directions_car", 0xFFFF5722, "Dado-ridize", nullptr, true};
}

VedaVozedaPlugin::VedaVozedaPlugin() = default;

VedaVozedaPlugin::~VedaVozedaPlugin() = default;

// An unknown id is shown as it stands, although configOf() would play it as "normal".
QString VedaVozedaPlugin::variantLabel(const QString& id) {
  const VedaVozedaVariant* variant = findVedaVozedaVariant(id);
  return variant ? variant->config.label : id;
}

QString VedaVozedaPlugin::variantDescription(const VedaVozedaVariantConfig& config) {
  // Half up, so that the hard variant's 1.5 s reads 2.
  const qint64 seconds = qint64(std::floor(config.drawTimeLimit + 0.5));
  return QStringLiteral("Mřížka %1×%1  •  %2 s na kreslení").arg(config.gridSize).arg(seconds);
}

QList<ArcadeVariantChoice> VedaVozedaPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const VedaVozedaVariant& variant : vedaVozedaVariants())
    choices << ArcadeVariantChoice{variant.id, variant.config.label,
                                   variantDescription(variant.config), icon(), color()};
  return choices;
}

QWidget* VedaVozedaPlugin::view() {
  if (_view) return _view;
  VedaVozedaGameView::Controls controls;
  controls.tap = [this] { tap(); };
  controls.openPad = [this] { openDrawingPad(); };
  controls.start = [this] { tap(); };
  // The view gets a getter rather than the pointer, so it finds a game replaced later without
  // being rebuilt, and null before there is one.
  _view = new VedaVozedaGameView([this]() -> const GameVedaVozedaLogic* { return _logic.get(); },
                                 controls);
  return _view;
}

void VedaVozedaPlugin::phaseChanged(ArcadePhase phase) { _running = phase == ArcadePhase::playing; }

// Does not look at _running, so whether time passes in a pause is up to the caller.
void VedaVozedaPlugin::advance(double seconds) {
  if (!_logic) return;
  _logic->update(seconds);
  _refreshView();
}

void VedaVozedaPlugin::tap() {
  // A paused game waits for the page to be opened again, not for a tap.
  if (!_logic || !_running || !_logic->isWaitingForStart()) return;
  _logic->start();
  _refreshView();
}

void VedaVozedaPlugin::openDrawingPad() {
  if (!_logic || !_running || _logic->isDrawing()) return;
  // The logic may refuse and return nothing, and then no pad is made. The kind it returns is what
  // the pad gets to match the drawing against.
  const std::optional<TerrainKind> kind = _logic->openDrawingPad();
  if (!kind) return;
  const VedaVozedaVariantConfig& config = _logic->config();
  // The pad's answers reach the game through a guard: the pad outlives neither.
  QPointer<VedaVozedaPlugin> self(this);
  auto* pad = new GameDrawingPad(
      config.gridSize, config.drawTimeLimit, *kind, config.tolerance,
      [self](const WheelGrid& grid, const WheelMatchResult& result) {
        // A confirmed drawing counts only while playing. Cancelling below asks just for a game, so
        // it also works in a pause.
        if (!self || !self->_logic || !self->_running) return;
        // The logic takes the result and the grid before the pad is removed, since both are
        // references passed in by the pad's callback.
        self->_logic->confirmDrawing(result, grid);
        self->_closePad();
        emit self->changed();
      },
      [self] {
        if (!self || !self->_logic) return;
        self->_logic->cancelDrawing();
        self->_closePad();
        emit self->changed();
      });
  if (_view) _view->setPad(pad);
  _refreshView();
}

void VedaVozedaPlugin::_closePad() {
  if (_view) _view->setPad(nullptr);
}

// Only builds the logic from the variant's settings; closing an old pad and refreshing the view
// are left to _gameTaken().
std::unique_ptr<GameVedaVozedaLogic> VedaVozedaPlugin::_newLogic(const QString& variant) const {
  return std::make_unique<GameVedaVozedaLogic>(vv_plugin::configOf(variant));
}

void VedaVozedaPlugin::_gameTaken() {
  // A pad left open belongs to the game that was shown.
  _closePad();
  _refreshView();
}

void VedaVozedaPlugin::_refreshView() {
  if (_view) _view->refresh();
}

// With a game at hand these keys are claimed even if the action does nothing, such as Space during
// a ride. Without one they are passed on.
bool VedaVozedaPlugin::keyDown(QKeyEvent* event) {
  if (!_logic) return false;
  if (vv_plugin::isStartKey(event->key())) {
    tap();
    return true;
  }
  if (vv_plugin::isPadKey(event->key())) {
    openDrawingPad();
    return true;
  }
  return false;
}

bool VedaVozedaPlugin::keyDownWhileStill(QKeyEvent* event) const {
  // A paused or finished game still claims its keys; they change nothing there.
  return _logic && (vv_plugin::isStartKey(event->key()) || vv_plugin::isPadKey(event->key()));
}

QString VedaVozedaPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  return actionDriveStatusLine(variantLabel(_variant), _logic ? _logic->distanceMeters() : 0,
                               elapsedSeconds);
}

// Without a game the result has zero distance, changes and score, and a ratio of 1.
ArcadeGameEnd VedaVozedaPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd end;
  end.outcome = GameOutcome::neutral;
  const int distance = _logic ? _logic->distanceMeters() : 0;
  const int changes = _logic ? _logic->wheelChanges() : 0;
  const double ratio = _logic ? vv_plugin::correctRatio(*_logic) : 1.0;
  end.score = _logic ? _logic->computeScore() : 0;
  end.metadata = Json::object();
  end.metadata["distance"] = distance;
  end.metadata["wheelChanges"] = changes;
  // Stored as a fraction and shown as a rounded percentage: 2 of 3 correct wheels are kept as
  // 0.667 and read 67 %. historySubtitle() reads this key again, and historyTitle() reads
  // "distance", so the names must stay the same on both sides.
  end.metadata["correctWheelRatio"] = ratio;
  end.metadata["variant"] = _variant.toStdString();
  end.title = QStringLiteral("Havárie! 💥");
  end.details = {QStringLiteral("🛣 %1 metrů").arg(distance),
                 QStringLiteral("🔧 Kol vyměněno: %1").arg(changes),
                 QStringLiteral("✅ Správných kol: %1 %").arg(std::lround(ratio * 100)),
                 QStringLiteral("⏱ ") + formatArcadeDuration(elapsedSeconds)};
  return end;
}

QString VedaVozedaPlugin::historyTitle(const ArcadeGameResult& result) const {
  QString distance = actionMetadataText(result.metadata, "distance");
  // A result stored without a distance reads as 0 m.
  if (distance.isEmpty()) distance = QStringLiteral("0");
  return arcadeScoredTitle(result.score, QStringLiteral("🛣 %1 m").arg(distance));
}

QString VedaVozedaPlugin::historySubtitle(const ArcadeGameResult& result,
                                          const QString& variantLabel) const {
  // Optional, because a stored result may lack the ratio; 0.75 becomes "75 % kol".
  const std::optional<double> ratio = stored_result::number(result.metadata, "correctWheelRatio");
  const QString wheels =
      ratio ? QStringLiteral("%1 % kol").arg(std::lround(*ratio * 100)) : QString();
  // The arg() with three texts fills all places in one pass, so a percent sign followed by a digit
  // in the label is not taken for a placeholder.
  return QStringLiteral("%1 • %2 • %3")
      .arg(variantLabel, wheels, formatArcadeDuration(result.playTimeSeconds));
}

QString VedaVozedaPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  return actionDriveLeaderboardSubtitle(entry, variantLabel);
}

std::unique_ptr<ArcadeGamePlugin> makeVedaVozedaPlugin() {
  return std::make_unique<VedaVozedaPlugin>();
}
