/*
 * Connects the hill climber's logic to the arcade page: its chooser, its game view, the keyboard
 * and the texts for the result and the history. The chooser sets the variant and the vehicle, and
 * the next new game is built from both. Pedals and keys end in the same setters, which change the
 * logic and refresh the view, and the page's frames arrive through advance. When the ride is over,
 * end() turns the logic's distance, vehicle and reason into the stored result, whose metadata
 * historyTitle reads later.
 */
#include "screens/games/action/riruziru_plugin.h"

#include <QKeyEvent>

#include "providers/arcade_score_provider.h"
#include "screens/games/action/action_level_chooser.h"
#include "screens/games/action/riruziru_views.h"

namespace {

// An unknown id plays as "normal". That row is dereferenced unchecked, so the variant table must
// keep it.
const RiruziruVariant& variantOf(const QString& id) {
  const RiruziruVariant* variant = findRiruziruVariant(id);
  return variant ? *variant : *findRiruziruVariant(QStringLiteral("normal"));
}

bool isGasKey(int key) { return key == Qt::Key_Right || key == Qt::Key_D; }
bool isBrakeKey(int key) { return key == Qt::Key_Left || key == Qt::Key_A; }

}  // namespace

ArcadeGameIdentity RiruziruPlugin::identity() const {
  return {"riruziru", "directions_car", 0xFF795548, "Riruziru", nullptr, true};
}

RiruziruPlugin::RiruziruPlugin() = default;

RiruziruPlugin::~RiruziruPlugin() = default;

// Unlike variantOf there is no fallback row here: an unknown id is shown as it stands.
QString RiruziruPlugin::variantLabel(const QString& id) {
  const RiruziruVariant* variant = findRiruziruVariant(id);
  return variant ? QString::fromUtf8(variant->label) : id;
}

QList<ArcadeVariantChoice> RiruziruPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const RiruziruVariant& variant : riruziruVariants())
    choices << ArcadeVariantChoice{
        QLatin1String(variant.id), QString::fromUtf8(variant.label),
        RiruziruChooser::variantDescription(variant.gravity, variant.fuelMultiplier)};
  return choices;
}

// Created at the first call and handed out again afterwards. It gets the logic through a function,
// so it follows when a new game replaces the logic, and it must cope with null between games.
QWidget* RiruziruPlugin::view() {
  if (_view) return _view;
  RiruziruGameView::Controls controls;
  controls.gas = [this](bool held) { _setGas(held); };
  controls.brake = [this](bool held) { _setBrake(held); };
  controls.start = [this] { _start(); };
  _view =
      new RiruziruGameView([this]() -> const GameRiruziruLogic* { return _logic.get(); }, controls);
  return _view;
}

QWidget* RiruziruPlugin::preGameView() {
  if (_chooser) return _chooser;
  _chooser = new RiruziruChooser;
  // Set before the signals are connected, so filling in the current choice isn't reported back as
  // a pick.
  _chooser->setSelection(_variant, _vehicleId);
  connect(_chooser, &RiruziruChooser::variantChosen, this, [this](const QString& id) {
    // Stored first, because _refreshBest looks up the best result of `_variant`.
    _variant = id;
    _refreshBest();
    emit variantRequested(id);
  });
  // A vehicle isn't part of the variant, so the page isn't told; the pick waits in `_vehicleId`
  // for the next new game.
  connect(_chooser, &RiruziruChooser::vehicleChosen, this,
          [this](const QString& id) { _vehicleId = id; });
  connect(_chooser, &RiruziruChooser::startRequested, this, [this] { emit startRequested(); });
  _refreshBest();
  return _chooser;
}

// The direction from page to chooser: it takes the variant over without emitting variantRequested,
// so the two can't keep answering each other.
void RiruziruPlugin::variantShown(const QString& id) {
  _variant = id;
  if (_chooser) _chooser->setSelection(_variant, _vehicleId);
  _refreshBest();
}

// Null is allowed and leaves the chooser with a best of 0. With a provider, each change in the
// scores updates the best distance shown.
void RiruziruPlugin::setScoreProvider(ArcadeScoreProvider* scores) {
  _scores = scores;
  if (scores) connect(scores, &ChangeNotifier::changed, this, [this] { _refreshBest(); });
  _refreshBest();
}

void RiruziruPlugin::_refreshBest() {
  // Nothing to show yet; preGameView calls this again once the chooser exists.
  if (!_chooser) return;
  const std::shared_ptr<ArcadeGameResult> best =
      _scores ? _scores->getBest(resultGameId(), _variant) : nullptr;
  _chooser->setBestDistance(best ? int(best->score) : 0);
}

void RiruziruPlugin::advance(double seconds) {
  if (!_logic) return;
  _logic->update(seconds);
  _refreshView();
}

std::unique_ptr<GameRiruziruLogic> RiruziruPlugin::_newLogic(const QString& variant) const {
  // The variant supplies only gravity and fuel use; the vehicle is the chooser's last pick.
  const RiruziruVariant& rules = variantOf(variant);
  return std::make_unique<GameRiruziruLogic>(_vehicleId, rules.fuelMultiplier, rules.gravity);
}

// A saved game brings its own vehicle, which replaces the pick so that the chooser and the next
// new game agree with it. `_logic` must already be set.
void RiruziruPlugin::_savedTaken() {
  _vehicleId = _logic->vehicleId();
  if (_chooser) _chooser->setSelection(_variant, _vehicleId);
}

void RiruziruPlugin::_refreshView() {
  if (_view) _view->refresh();
}

void RiruziruPlugin::_setGas(bool held) {
  if (!_logic) return;
  _logic->gasPressed = held;
  // The first press of the gas also starts the ride; the brake has no such effect.
  if (held) _logic->start();
  _refreshView();
}

void RiruziruPlugin::_setBrake(bool held) {
  if (!_logic) return;
  _logic->brakePressed = held;
  _refreshView();
}

void RiruziruPlugin::_start() {
  if (!_logic) return;
  _logic->start();
  _refreshView();
}

// True tells the caller that the key was used. Without a game even the driving keys are declined.
bool RiruziruPlugin::keyDown(QKeyEvent* event) {
  if (!_logic) return false;
  if (isGasKey(event->key())) {
    _setGas(true);
    return true;
  }
  if (isBrakeKey(event->key())) {
    _setBrake(true);
    return true;
  }
  return false;
}

// The pedal counts as held until this release arrives, so keyUp must know the same keys as
// keyDown.
bool RiruziruPlugin::keyUp(QKeyEvent* event) {
  if (!_logic) return false;
  if (isGasKey(event->key())) {
    _setGas(false);
    return true;
  }
  if (isBrakeKey(event->key())) {
    _setBrake(false);
    return true;
  }
  return false;
}

QString RiruziruPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  return actionDriveStatusLine(variantLabel(_variant), _logic ? _logic->distanceMeters() : 0,
                               elapsedSeconds);
}

ArcadeGameEnd RiruziruPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd end;
  // A ride can't be won or lost; the distance alone is the score.
  end.outcome = GameOutcome::neutral;
  const int distance = _logic ? _logic->distanceMeters() : 0;
  end.score = distance;
  // Without a game the result falls back to the picked vehicle, a distance of 0 and the reason
  // "unknown".
  const QString vehicle = _logic ? _logic->vehicleId() : _vehicleId;
  const std::optional<QString> reason = _logic ? _logic->reason() : std::nullopt;
  end.metadata = Json::object();
  end.metadata["distance"] = distance;
  // historyTitle finds the vehicle again under this key, so both have to change together.
  end.metadata["vehicle"] = vehicle.toStdString();
  end.metadata["reason"] = reason.value_or(QStringLiteral("unknown")).toStdString();
  end.metadata["variant"] = _variant.toStdString();
  end.title = QStringLiteral("Konec jízdy! 🏔");
  const QString name = _logic ? _logic->vehicleConfig().name : vehicle;
  // Only the reason "fuel" gets the fuel text. An empty reason compares unequal to it and so takes
  // the other one.
  end.details = {QStringLiteral("🛣 %1 metrů").arg(distance), QStringLiteral("🚗 ") + name,
                 QStringLiteral("💀 ") + (reason == QStringLiteral("fuel")
                                             ? QStringLiteral("Došlo palivo ⛽")
                                             : QStringLiteral("Vozidlo se převrátilo 🙃")),
                 QStringLiteral("⏱ ") + formatArcadeDuration(elapsedSeconds)};
  return end;
}

QString RiruziruPlugin::historyTitle(const ArcadeGameResult& result) const {
  // Three cases: a result without a vehicle shows the dash, a known id its emoji and name, and an
  // id that is no longer in the table the id itself.
  QString vehicle = QStringLiteral("—");
  const auto it = result.metadata.find("vehicle");
  if (it != result.metadata.end()) {
    const QString id = actionMetadataText(result.metadata, "vehicle");
    const VehicleConfig* config = findVehicleConfig(id);
    vehicle = config ? config->emoji + u' ' + config->name : id;
  }
  return QStringLiteral("%1 m  •  %2").arg(result.score).arg(vehicle);
}

QString RiruziruPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                            const QString& variantLabel) const {
  return actionDriveLeaderboardSubtitle(entry, variantLabel);
}

std::unique_ptr<ArcadeGamePlugin> makeRiruziruPlugin() {
  return std::make_unique<RiruziruPlugin>();
}
