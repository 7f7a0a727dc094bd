/*
 * Turns key presses, on-screen holds and frame ticks into changes of one ride's logic object, and
 * turns that object's state into status, result and history texts. Input from the view's callbacks
 * and from keyDown and keyUp meets in _hold, which writes a flag on the logic. The page's frames
 * reach the logic through advance, which then has the view read it again. The view gets a getter
 * and not the object itself, so it follows whichever ride _logic holds. Methods that need a ride
 * test _logic first, because there may be none.
 */
#include "screens/games/action/rovnovaha_plugin.h"

#include <QKeyEvent>

#include "l10n/app_localizations.h"
#include "widgets/common/modal_overlay.h"

namespace {

struct BalanceLevelText {
  const char* id;
  const char* label;
  const char* subtitle;
};

// The second row doubles as the fallback of balanceLevelText, so "normal" has to stay there. The
// gold times in the subtitles are plain text; the limits behind the medal hint come from
// rovnovahaLevel and must be changed along with them.
const BalanceLevelText kBalanceLevelTexts[] = {
    {"easy", "Lesní cesta", "Mírné kopce • 3 checkpointy • zlato ≤50s"},
    {"normal", "Skalnatý svah", "Střední obtížnost • 4 checkpointy • zlato ≤55s"},
    {"hard", "Horský průsmyk", "Strmé srázy • 5 checkpointů • zlato ≤65s"},
};

const BalanceLevelText& balanceLevelText(const QString& id) {
  for (const BalanceLevelText& level : kBalanceLevelTexts)
    if (id == QLatin1String(level.id)) return level;
  return kBalanceLevelTexts[1];
}

QString balanceMedalEmoji(const QString& medal) {
  if (medal == u"gold") return QStringLiteral("🥇");
  if (medal == u"silver") return QStringLiteral("🥈");
  if (medal == u"bronze") return QStringLiteral("🥉");
  return QStringLiteral("🏁");
}

// A missing "medal" key or a value that is not a string gives an empty string, which
// balanceMedalEmoji turns into the plain flag. The result of a fall, stored without a medal, takes
// this path.
QString balanceMetadataMedal(const Json& metadata) {
  const auto it = metadata.find("medal");
  if (it == metadata.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

bool isBalanceGasKey(int key) { return key == Qt::Key_Right || key == Qt::Key_D; }
bool isBalanceBrakeKey(int key) { return key == Qt::Key_Left || key == Qt::Key_A; }
bool isBalanceLeanBackKey(int key) { return key == Qt::Key_Up || key == Qt::Key_W; }
bool isBalanceLeanForwardKey(int key) { return key == Qt::Key_Down || key == Qt::Key_S; }

}  // namespace

ArcadeGameIdentity RovnovahaPlugin::identity() const {
  return {"rovnovaha", "two_wheeler", 0xFF388E3C, "Rovnováha", nullptr, true};
}

RovnovahaPlugin::RovnovahaPlugin() = default;

RovnovahaPlugin::~RovnovahaPlugin() = default;

QString RovnovahaPlugin::variantLabel(const QString& id) {
  return QString::fromUtf8(balanceLevelText(id).label);
}

// Ids are plain ASCII and can go through QLatin1String, but the Czech labels and subtitles are
// UTF-8 and would be garbled by it.
QList<ArcadeVariantChoice> RovnovahaPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const BalanceLevelText& level : kBalanceLevelTexts)
    choices << ArcadeVariantChoice{QLatin1String(level.id), QString::fromUtf8(level.label),
                                   QString::fromUtf8(level.subtitle)};
  return choices;
}

QWidget* RovnovahaPlugin::view() {
  // The QPointer becomes null once the widget is deleted, so a later call builds a new view
  // instead of returning a dangling one. The plugin itself never deletes it.
  if (_view) return _view;
  RovnovahaGameView::Controls controls;
  // The last argument says whether a press may start a waiting ride: gas and both leans may, the
  // brake may not. The callbacks hold a bare pointer to the plugin, which must therefore live as
  // long as the view can call them.
  controls.gas = [this](bool held) { _hold(&GameRovnovahaLogic::gasPressed, held, true); };
  controls.brake = [this](bool held) { _hold(&GameRovnovahaLogic::brakePressed, held, false); };
  controls.leanBack = [this](bool held) {
    _hold(&GameRovnovahaLogic::leanBackPressed, held, true);
  };
  controls.leanForward = [this](bool held) {
    _hold(&GameRovnovahaLogic::leanForwardPressed, held, true);
  };
  controls.start = [this] { _start(); };
  // The getter is evaluated at each call, so a replaced or cleared _logic shows up at the view's
  // next refresh or repaint without rebuilding the widget.
  _view = new RovnovahaGameView([this]() -> const GameRovnovahaLogic* { return _logic.get(); },
                                controls);
  return _view;
}

void RovnovahaPlugin::advance(double seconds) {
  if (!_logic) return;
  _logic->update(seconds);
  _refreshView();
}

std::unique_ptr<GameRovnovahaLogic> RovnovahaPlugin::_newLogic(const QString& variant) const {
  return std::make_unique<GameRovnovahaLogic>(variant);
}

void RovnovahaPlugin::_refreshView() {
  if (_view) _view->refresh();
}

// The pointer to member picks which of the four input flags to write, so every key and button
// shares this path. The flag is written before a possible start. _start refreshes the view itself,
// hence the early return.
void RovnovahaPlugin::_hold(bool GameRovnovahaLogic::*flag, bool held, bool starts) {
  if (!_logic) return;
  (*_logic).*flag = held;
  if (held && starts && _logic->isWaitingForStart()) {
    _start();
    return;
  }
  _refreshView();
}

// Does not check that the ride is waiting; _hold does so before calling. The view is refreshed
// before statusChanged goes out, so listeners find the overlay and the texts already up to date.
void RovnovahaPlugin::_start() {
  if (!_logic) return;
  _logic->start();
  _refreshView();
  emit statusChanged();
}

void RovnovahaPlugin::_again() {
  // The result dialog closes without its own "Nová hra", then the same level starts afresh.
  if (_view) {
    // Another overlay may be on top, or none at all, so the object name is checked and only the
    // result dialog gets closed. The name must match the one the dialog is given.
    ModalOverlay* dialog = ModalOverlay::topmost(_view);
    if (dialog && dialog->objectName() == u"arcadeResultDialog") dialog->finish(QVariant(false));
  }
  // Sent even when there was no view or no dialog to close.
  emit startRequested();
}

QList<ArcadeDialogAction> RovnovahaPlugin::resultDialogActions() const {
  // The dialog keeps the callback and may outlast the plugin, so it holds a QPointer and does
  // nothing once the plugin is gone. The const_cast is needed because this method is const while
  // _again is not.
  QPointer<RovnovahaPlugin> self(const_cast<RovnovahaPlugin*>(this));
  return {{[] { return AppLocalizations::pair(QStringLiteral("Znovu"), QStringLiteral("Again")); },
           [self] {
             if (self) self->_again();
           }}};
}

// Returns true only for a key the ride uses, so that the caller can pass on the rest. Without a
// ride no key is taken. Of the keys, only gas starts a waiting ride; brake and lean keys just set
// their flags.
bool RovnovahaPlugin::keyDown(QKeyEvent* event) {
  if (!_logic) return false;
  const int key = event->key();
  if (isBalanceGasKey(key))
    _hold(&GameRovnovahaLogic::gasPressed, true, true);
  else if (isBalanceBrakeKey(key))
    _hold(&GameRovnovahaLogic::brakePressed, true, false);
  else if (isBalanceLeanBackKey(key))
    _hold(&GameRovnovahaLogic::leanBackPressed, true, false);
  else if (isBalanceLeanForwardKey(key))
    _hold(&GameRovnovahaLogic::leanForwardPressed, true, false);
  else
    return false;
  return true;
}

// Mirrors keyDown with the same key groups, so each flag set by a key is cleared by the release of
// a key from its group. The last argument has no effect here, since _hold starts a ride only on a
// press.
bool RovnovahaPlugin::keyUp(QKeyEvent* event) {
  if (!_logic) return false;
  const int key = event->key();
  if (isBalanceGasKey(key))
    _hold(&GameRovnovahaLogic::gasPressed, false, false);
  else if (isBalanceBrakeKey(key))
    _hold(&GameRovnovahaLogic::brakePressed, false, false);
  else if (isBalanceLeanBackKey(key))
    _hold(&GameRovnovahaLogic::leanBackPressed, false, false);
  else if (isBalanceLeanForwardKey(key))
    _hold(&GameRovnovahaLogic::leanForwardPressed, false, false);
  else
    return false;
  return true;
}

// Shows the ride's own clock and not the page's seconds. Before there is a ride, only the level's
// label is given.
QString RovnovahaPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  Q_UNUSED(landscape)
  if (!_logic) return variantLabel(_variant);
  // Label and time go in with one arg call, which replaces both markers at once, so a percent sign
  // in the first could not be taken for a later marker.
  return QStringLiteral("%1  |  ⏱ %2  |  🚩 %3/%4")
      .arg(variantLabel(_variant), rovnovahaFormatTime(_logic->elapsedTime()))
      .arg(_logic->checkpointsReached())
      .arg(_logic->checkpoints().size());
}

ArcadeGameEnd RovnovahaPlugin::end(qint64 elapsedSeconds) const {
  Q_UNUSED(elapsedSeconds)
  ArcadeGameEnd end;
  if (!_logic) return end;
  // Computed before the outcome is known, so a fall keeps the score it reached.
  end.score = _logic->computeScore();
  const QString time = QStringLiteral("Čas: ") + rovnovahaFormatTime(_logic->elapsedTime());
  // A fall outranks completion: a ride that is both counts as lost, and so does one that ended
  // without reaching the finish.
  if (!_logic->isComplete() || _logic->isFallen()) {
    end.outcome = GameOutcome::lose;
    end.metadata =
        Json{{"checkpoints", _logic->checkpointsReached()}, {"variant", _variant.toStdString()}};
    end.title = AppLocalizations::pair(QStringLiteral("Páád! 😵"), QStringLiteral("Fall! 😵"));
    end.details = {QStringLiteral("Checkpointy: %1/%2")
                       .arg(_logic->checkpointsReached())
                       .arg(_logic->checkpoints().size()),
                   time};
    return end;
  }
  const QString medal = _logic->medal();
  end.outcome = GameOutcome::win;
  // balanceMetadataMedal and historySubtitle look up "medal" and "time" by these names, so
  // renaming a key here would leave stored results without their medal or time.
  end.metadata = Json{{"time", _logic->elapsedTime()},
                      {"medal", medal.toStdString()},
                      {"variant", _variant.toStdString()}};
  end.title = balanceMedalEmoji(medal) + QStringLiteral(" Cíl!");
  // Stays as the text when the finish was too slow for any of the three medals.
  QString line = QStringLiteral("Dokončeno");
  if (medal == u"gold")
    line = QStringLiteral("Zlato! (≤") + _logic->goldTime() + u')';
  else if (medal == u"silver")
    line = QStringLiteral("Stříbro (≤") + _logic->silverTime() + u')';
  else if (medal == u"bronze")
    line = QStringLiteral("Bronz (≤") + _logic->bronzeTime() + u')';
  end.details = {line, time};
  return end;
}

QString RovnovahaPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1  %2 bodů")
      .arg(balanceMedalEmoji(balanceMetadataMedal(result.metadata)))
      .arg(result.score);
}

QString RovnovahaPlugin::historySubtitle(const ArcadeGameResult& result,
                                         const QString& variantLabel) const {
  // The dash remains when the metadata has no numeric "time", as after a fall. The play time at
  // the end of the line is a separate figure, taken from the result itself.
  QString time = QStringLiteral("—");
  const auto it = result.metadata.find("time");
  if (it != result.metadata.end() && it->is_number()) time = rovnovahaFormatTime(it->get<double>());
  return QStringLiteral("%1 • %2 • %3")
      .arg(variantLabel, time, formatArcadeDuration(result.playTimeSeconds));
}

QString RovnovahaPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                             const QString& variantLabel) const {
  return variantLabel + u' ' + balanceMedalEmoji(balanceMetadataMedal(entry.metadata));
}

std::unique_ptr<ArcadeGamePlugin> makeRovnovahaPlugin() {
  return std::make_unique<RovnovahaPlugin>();
}
