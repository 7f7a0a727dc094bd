/*
 * Joins the bowling logic to the game page: it builds the tab with the score sheet over the lane,
 * turns the view's controls into calls on the logic and words the results. The widgets get a
 * function that looks up the current logic instead of a pointer to it, so the same tab goes on
 * working when a new or restored game replaces the old one. Time enters through advance and button
 * presses through _act; both end in _refreshView, which makes the widgets read the logic again.
 */
#include "screens/games/action/kuzelky_plugin.h"

#include <QVBoxLayout>

namespace {

// An id the table does not know falls back to the "normal" rules. That second lookup is
// dereferenced without a check, so "normal" has to stay in the variant table.
const KuzelkyVariant& kuzelkyVariantOf(const QString& id) {
  const KuzelkyVariant* variant = findKuzelkyVariant(id);
  return variant ? *variant : *findKuzelkyVariant(QStringLiteral("normal"));
}

}  // namespace

ArcadeGameIdentity KuzelkyPlugin::identity() const {
  return {"kuzelky", "sports_baseball", 0xFF8B0000, "Kuželky", nullptr, true};
}

KuzelkyPlugin::KuzelkyPlugin() = default;

KuzelkyPlugin::~KuzelkyPlugin() = default;

QString KuzelkyPlugin::variantLabel(const QString& id) {
  const KuzelkyVariant* variant = findKuzelkyVariant(id);
  return variant ? QString::fromUtf8(variant->label) : id;
}

QList<ArcadeVariantChoice> KuzelkyPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const KuzelkyVariant& variant : kuzelkyVariants())
    choices << ArcadeVariantChoice{QLatin1String(variant.id), QString::fromUtf8(variant.label),
                                   KuzelkyChooser::ballText(variant.ballRadius)};
  return choices;
}

QWidget* KuzelkyPlugin::view() {
  if (_tab) return _tab;
  // Evaluated at each call, so it gives null before the first game and the newest logic after
  // create or restore.
  const auto logic = [this]() -> const GameKuzelkyLogic* { return _logic.get(); };
  KuzelkyGameView::Controls controls;
  controls.aim = [this](double aim) {
    // Outside play the aim is not taken, yet the refresh still runs: with a game present, the
    // slider jumps back to the aim the logic holds.
    if (_logic && _playing) _logic->aim = aim;
    _refreshView();
  };
  controls.startTiming = [this] { _act(&GameKuzelkyLogic::startTiming); };
  controls.launch = [this] { _act(&GameKuzelkyLogic::launch); };
  controls.next = [this] { _act(&GameKuzelkyLogic::advanceFromResult); };
  _tab = new QWidget;
  _tab->setObjectName(QStringLiteral("kuzelkyGameTab"));
  auto* column = new QVBoxLayout(_tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _board = new KuzelkyScoreBoard(logic, _tab);
  column->addWidget(_board);
  _view = new KuzelkyGameView(logic, controls, _tab);
  column->addWidget(_view, 1);
  return _tab;
}

void KuzelkyPlugin::advance(double seconds) {
  if (!_logic) return;
  _logic->update(seconds);
  _refreshView();
}

void KuzelkyPlugin::phaseChanged(ArcadePhase phase) {
  _playing = phase == ArcadePhase::playing;
  // The finished phase keeps the tab enabled so that it is not greyed out; presses are still
  // ignored then, because _act asks for _playing.
  if (_tab) _tab->setEnabled(_playing || phase == ArcadePhase::finished);
}

// The widgets are refreshed before changed() goes out, so whoever listens finds them already
// showing the new phase.
void KuzelkyPlugin::_act(void (GameKuzelkyLogic::*action)()) {
  if (!_logic || !_playing) return;
  ((*_logic).*action)();
  _refreshView();
  emit changed();
}

std::unique_ptr<GameKuzelkyLogic> KuzelkyPlugin::_newLogic(const QString& variant) const {
  const KuzelkyVariant& rules = kuzelkyVariantOf(variant);
  return std::make_unique<GameKuzelkyLogic>(rules.ballRadius, rules.timingSpeed);
}

void KuzelkyPlugin::_refreshView() {
  // Both pointers are null until view() has built the tab, and a game can be created before that.
  if (_view) _view->refresh();
  if (_board) _board->update();
}

QString KuzelkyPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  return QStringLiteral("Snímek %1/10  |  %2  |  %3")
      .arg(_logic ? _logic->frame() : 1)
      .arg(variantLabel(_variant), formatArcadeDuration(elapsedSeconds));
}

ArcadeGameEnd KuzelkyPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd end;
  end.outcome = GameOutcome::neutral;
  end.score = _logic ? _logic->computeScore() : 0;
  end.metadata = Json::object();
  end.metadata["variant"] = _variant.toStdString();
  end.metadata["rolls"] = _logic ? _logic->rolls().size() : 0;
  end.title = QStringLiteral("Konec hry! 🎳");
  end.details = {QStringLiteral("⏱ ") + formatArcadeDuration(elapsedSeconds),
                 QStringLiteral("🎳 ") + variantLabel(_variant)};
  return end;
}

QString KuzelkyPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 b").arg(result.score);
}

QString KuzelkyPlugin::historySubtitle(const ArcadeGameResult& result,
                                       const QString& variantLabel) const {
  return variantLabel + QStringLiteral("  •  ") + formatArcadeDuration(result.playTimeSeconds);
}

QString KuzelkyPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                           const QString& variantLabel) const {
  return variantLabel + QStringLiteral("  •  ") + formatArcadeDuration(entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeKuzelkyPlugin() { return std::make_unique<KuzelkyPlugin>(); }
