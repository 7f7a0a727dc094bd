/*
 * Joins a pipe game to the game page and keeps the state of the current drag. The board's three
 * callbacks lead to pressCell, dragTo and release, and _active carries the colour being drawn from
 * one to the next; while it is empty, drags do nothing. After each accepted step the board
 * receives a fresh copy of the game before a signal goes out. The win is found in dragTo, not on
 * release.
 */
#include "screens/games/logic/pipe_connect_plugin.h"

#include <QVBoxLayout>

#include "game_logic/arcade/game_random.h"
#include "l10n/app_localizations.h"
#include "screens/games/logic/pipe_board_view.h"
#include "utils/clock.h"

namespace {

// A result without an integer move count shows "?" in the history.
QString pipeMovesText(const Json& metadata) {
  const auto it = metadata.find("moves");
  if (it == metadata.end() || !it->is_number_integer()) return QStringLiteral("?");
  return QString::number(it->get<qint64>());
}

}  // namespace

ArcadeGameIdentity PipeConnectPlugin::identity() const {
  return {"pipe-connect", "device_hub", 0xFFFF5722, "Trubky", "Pipes"};
}

QList<ArcadeVariantChoice> PipeConnectPlugin::variants() const {
  const QString icon = QStringLiteral("device_hub");
  const QColor orange = color();
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 5×5"), QStringLiteral("Easy 5×5")),
           std::nullopt, icon, orange},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 7×7"), QStringLiteral("Medium 7×7")),
           std::nullopt, icon, orange},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 9×9"), QStringLiteral("Hard 9×9")),
           std::nullopt, icon, orange}};
}

QWidget* PipeConnectPlugin::view() {
  if (_view) return _view;
  // The handlers are matched by position: press, drag, release. Press and drag share a signature,
  // so swapping them would still compile.
  _board = new PipeBoardView({[this](int r, int c) { pressCell(r, c); },
                              [this](int r, int c) { dragTo(r, c); }, [this] { release(); }});
  _view = _board;
  // Needed when the game was dealt before the view was built, since _dealt then had no board to
  // update.
  if (_game) _board->setGame(&*_game);
  return _board;
}

PipeConnectGame PipeConnectPlugin::_deal(const QString& variant, GameRandom& random) const {
  return PipeConnectGame::create(pipeConnectVariantFromId(variant), random);
}

// Drops a drag still in progress, because its colour belongs to the old board. A mouse button held
// down across the deal draws nothing until a dot is pressed again.
void PipeConnectPlugin::_dealt() {
  _active.reset();
  if (_board) _board->setGame(&*_game);
}

QString PipeConnectPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  if (!_game) return {};
  return arcadeVariantLabel(variants(), _variantId) + QStringLiteral("  |  ") +
         QString::number(_game->moves) +
         AppLocalizations::pair(QStringLiteral(" tahů"), QStringLiteral(" moves")) +
         QStringLiteral("  |  ") + formatArcadeDuration(elapsedSeconds);
}

// Without a game only the outcome and the title are filled in.
ArcadeGameEnd PipeConnectPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::win;
  e.title = title();
  if (!_game) return e;
  e.score = _game->score();
  e.metadata =
      Json{{"moves", _game->moves}, {"size", _game->size}, {"variant", _variantId.toStdString()}};
  e.details = {QString::number(_game->moves) +
                   AppLocalizations::pair(QStringLiteral(" tahů"), QStringLiteral(" moves")),
               AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                   formatArcadeDuration(elapsedSeconds)};
  return e;
}

QString PipeConnectPlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1 tahů").arg(pipeMovesText(result.metadata)));
}

// The entry itself is not used; the line shows just the variant.
QString PipeConnectPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry&,
                                               const QString& variantLabel) const {
  return variantLabel;
}

void PipeConnectPlugin::pressCell(int row, int col) {
  if (!_game || _game->isSolved()) return;
  // Only a dot begins a drag; its pipe starts again from it.
  const std::optional<int> dot = _game->endpointColorAt(row, col);
  // A press elsewhere returns before any change, so existing pipes stay and no signal is sent.
  if (!dot) return;
  _game->startPath(*dot, row, col);
  // From here on dragTo extends this colour, whichever cells the pointer crosses.
  _active = dot;
  if (_board) _board->setGame(&*_game);
  emit changed();
}

// A refused step returns with _active still set, so the next cell is tried without a new press. It
// causes no redraw and no signal.
void PipeConnectPlugin::dragTo(int row, int col) {
  if (!_game || !_active || _game->isSolved()) return;
  if (!_game->addToPath(*_active, row, col)) return;
  if (_board) _board->setGame(&*_game);
  if (_game->isSolved()) {
    // Cleared before ended goes out, so listeners see no active colour, and further moves with the
    // button still down are ignored.
    _active.reset();
    emit ended();
    return;
  }
  emit changed();
}

// Lets go of the colour only; the pipe drawn so far stays on the board.
void PipeConnectPlugin::release() { _active.reset(); }

std::unique_ptr<ArcadeGamePlugin> makePipeConnectPlugin() {
  return std::make_unique<PipeConnectPlugin>();
}
