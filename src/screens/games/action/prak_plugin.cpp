/*
 * Connects the slingshot's game to the arcade page: pulls on the view become drags and shots, and
 * the game's state becomes the status line, the stored result and the history texts. The view
 * reports its size through _takeLayout, which sets the scale touchToWorld uses, so a layout has to
 * come before the first pull. The pan methods then pass the finger's place to the logic, while
 * advance moves the game and the camera on with each frame. The camera's x is shared by painting
 * and touch, which keeps the ball under the finger.
 */
#include "screens/games/action/prak_plugin.h"

#include <cmath>

#include "l10n/app_localizations.h"
#include "screens/games/action/prak_painter.h"
#include "screens/games/result_metadata.h"

namespace {

// An unknown id plays as "normal", so the list of variants must keep an entry with that id: the
// fallback is used without a check.
const PrakVariant& prakVariantOf(const QString& id) {
  const PrakVariant* variant = findPrakVariant(id);
  return variant ? *variant : *findPrakVariant(QStringLiteral("normal"));
}

// A whole number of the result's metadata; 0 when missing or not a number.
qint64 prakMetadataCount(const Json& metadata, const char* key) {
  return stored_result::rounded(metadata, key).value_or(0);
}

}  // namespace

ArcadeGameIdentity PrakPlugin::identity() const {
  return {"prak", "sports_baseball", 0xFFF57C00, "Prak", nullptr, true};
}

PrakPlugin::PrakPlugin() = default;

PrakPlugin::~PrakPlugin() = default;

// Unlike prakVariantOf, an unknown id is shown as it is and not as the normal variant.
QString PrakPlugin::variantLabel(const QString& id) {
  const PrakVariant* variant = findPrakVariant(id);
  return variant ? QString::fromUtf8(variant->label) : id;
}

QList<ArcadeVariantChoice> PrakPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const PrakVariant& variant : prakVariants())
    choices << ArcadeVariantChoice{QLatin1String(variant.id), QString::fromUtf8(variant.label),
                                   PrakChooser::cardLine(variant)};
  return choices;
}

// Built at the first call and reused after that. The view gets functions instead of values, so it
// finds the current game and camera at each call and a new game needs no new view.
QWidget* PrakPlugin::view() {
  if (_view) return _view;
  PrakGameView::Input input;
  input.panStart = [this](QPointF pixel) { panStart(pixel); };
  input.panUpdate = [this](QPointF pixel) { panUpdate(pixel); };
  input.panEnd = [this] { panEnd(); };
  input.panCancel = [this] { panCancel(); };
  input.next = [this] { nextShot(); };
  input.layout = [this](QSizeF scene) { _takeLayout(scene); };
  _view = new PrakGameView([this]() -> const GamePrakLogic* { return _logic.get(); },
                           [this] { return _cameraX; }, input);
  return _view;
}

// Only a return to the choice resets the camera; a pause leaves it where it was.
void PrakPlugin::phaseChanged(ArcadePhase phase) {
  _playing = phase == ArcadePhase::playing;
  if (phase == ArcadePhase::choosing) _cameraX = 0;
}

void PrakPlugin::advance(double seconds) {
  if (!_logic) return;
  // The game moves first, so the camera's target belongs to the state about to be painted.
  _logic->update(seconds);
  // Once a frame, whatever its length: after a shot the target is 0 and the view glides back.
  const double target = _logic->cameraTargetX(kCameraViewMetres);
  // Each call closes the same share of the remaining gap, so the camera starts fast and slows as
  // it nears the target.
  _cameraX += (target - _cameraX) * kCameraEasing;
  _refreshView();
}

std::unique_ptr<GamePrakLogic> PrakPlugin::_newLogic(const QString& variant) const {
  return std::make_unique<GamePrakLogic>(prakVariantOf(variant).levelIndex);
}

// Without the reset a new or resumed game would open where the last one left the camera.
void PrakPlugin::_gameTaken() {
  _cameraX = 0;
  _refreshView();
}

void PrakPlugin::_refreshView() {
  if (_view) _view->refresh();
}

// A scene without height is ignored and the last good scale stays, since touchToWorld divides by
// it.
void PrakPlugin::_takeLayout(QSizeF scene) {
  if (scene.height() <= 0) return;
  _viewHeight = scene.height();
  _scale = _viewHeight / PrakView::kShownMetres;
}

// The same sum as PrakView::toWorld, on the stored layout; change both together or the ball leaves
// the finger. With height 425 and camera 0, pixel (75, 300) is world (1.5, 2.5).
QPointF PrakPlugin::touchToWorld(QPointF pixel) const {
  return QPointF(pixel.x() / _scale + _cameraX, (_viewHeight - pixel.y()) / _scale);
}

// The logic takes the pull as an offset from the anchor in metres, y up. Callers check that there
// is a game.
void PrakPlugin::_pullTo(QPointF pixel) {
  const QPointF world = touchToWorld(pixel);
  _logic->updateDrag(world.x() - GamePrakLogic::kAnchorX, world.y() - GamePrakLogic::kAnchorY);
}

void PrakPlugin::panStart(QPointF pixel) {
  // A paused game (left on another tab) stays as it was saved: no pull, no shot.
  if (!_logic || !_playing || _logic->phase() != PrakPhase::idle) return;
  // The pull may start anywhere: the ball jumps towards the finger at the next frame.
  _logic->startDrag();
  // The first touch already counts as a pull, so a press without movement has a position too.
  _pullTo(pixel);
  _refreshView();
}

// The phase check also drops the rest of a gesture whose start was refused.
void PrakPlugin::panUpdate(QPointF pixel) {
  if (!_logic || !_playing || _logic->phase() != PrakPhase::dragging) return;
  _pullTo(pixel);
  _refreshView();
}

void PrakPlugin::panEnd() {
  if (!_logic || !_playing || _logic->phase() != PrakPhase::dragging) return;
  _logic->launch();
  _refreshView();
}

// Works without the playing check of the other pan methods, so a pull can still be dropped after
// the game has paused.
void PrakPlugin::panCancel() {
  if (!_logic || _logic->phase() != PrakPhase::dragging) return;
  _logic->cancelDrag();
  _refreshView();
}

// No phase is checked here; whether there is a result to move on from is left to the logic.
void PrakPlugin::nextShot() {
  if (!_logic || !_playing) return;
  _logic->advanceFromResult();
  _refreshView();
}

// Shows 0/0 while there is no game. The two texts go in with one arg call, so a percent sign in
// the label is not taken for a placeholder.
QString PrakPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  return QStringLiteral("%1/%2 bloků  |  %3  |  %4")
      .arg(_logic ? _logic->totalKnocked() : 0)
      .arg(_logic ? _logic->blockCount() : 0)
      .arg(variantLabel(_variant), formatArcadeDuration(elapsedSeconds));
}

// Only a cleared level is a win; 8 of 9 blocks is still a loss, though the score is kept.
ArcadeGameEnd PrakPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd end;
  const bool cleared = _logic && _logic->isCleared();
  const int knocked = _logic ? _logic->totalKnocked() : 0;
  const int total = _logic ? _logic->blockCount() : 0;
  end.outcome = cleared ? GameOutcome::win : GameOutcome::lose;
  end.score = _logic ? _logic->score() : 0;
  end.metadata = Json::object();
  // historySubtitle reads "knocked" and "total" back by these names; a renamed key would make
  // results stored earlier show 0.
  end.metadata["variant"] = _variant.toStdString();
  end.metadata["knocked"] = knocked;
  end.metadata["total"] = total;
  end.details = {QStringLiteral("🧱 %1/%2 bloků").arg(knocked).arg(total),
                 QStringLiteral("⏱ ") + formatArcadeDuration(elapsedSeconds),
                 QStringLiteral("🪃 ") + variantLabel(_variant)};
  end.title = cleared ? AppLocalizations::pair(QStringLiteral("Perfektní! 🎯🎉"),
                                               QStringLiteral("Perfect! 🎯🎉"))
                      : AppLocalizations::pair(QStringLiteral("Konec hry! 🪃"),
                                               QStringLiteral("Game over! 🪃"));
  return end;
}

QString PrakPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 b").arg(result.score);
}

// The variantLabel parameter hides the method of the same name, so the label is the caller's and
// is not looked up here.
QString PrakPlugin::historySubtitle(const ArcadeGameResult& result,
                                    const QString& variantLabel) const {
  return QStringLiteral("%1  •  %2/%3 bloků  •  %4")
      .arg(variantLabel)
      .arg(prakMetadataCount(result.metadata, "knocked"))
      .arg(prakMetadataCount(result.metadata, "total"))
      .arg(formatArcadeDuration(result.playTimeSeconds));
}

QString PrakPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                        const QString& variantLabel) const {
  return QStringLiteral("%1  •  %2").arg(variantLabel, formatArcadeDuration(entry.playTimeSeconds));
}

std::unique_ptr<ArcadeGamePlugin> makePrakPlugin() { return std::make_unique<PrakPlugin>(); }
