/*
 * Plays rounds in which a pattern of cells is shown for some seconds and then has to be tapped
 * from memory. _startMemorize() opens a round and starts the one-second timer, tickMemorize()
 * counts down until the logic leaves the memorising phase, and tapCell() hands each tap to the
 * logic. A completed round starts a short pause, whose end in finishPause() opens the next one; a
 * wrong tap emits ended(). The phase held by the logic decides what _refresh() shows, so each step
 * changes the logic first and refreshes after.
 */
#include "screens/games/pictures/grid_memory_plugin.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/grid_memory_board_view.h"
#include "widgets/common/text_role.h"

namespace {

QString cellsText(int count) {
  return AppLocalizations::pair(QStringLiteral("%1 buněk"), QStringLiteral("%1 cells")).arg(count);
}

}  // namespace

GridMemoryPlugin::GridMemoryPlugin()
    : LevelPictureGamePlugin(
          {.identity = {"grid-memory", "grid_on", 0xFF3F51B5, "Mřížka paměti", "Grid Memory"}}) {
  // This timer repeats until it is stopped, once for each second of the countdown; the pause fires
  // once.
  _memorize.setInterval(1000);
  connect(&_memorize, &QTimer::timeout, this, [this] { tickMemorize(); });
  _pause.setSingleShot(true);
  _pause.setInterval(kNextRoundMs);
  connect(&_pause, &QTimer::timeout, this, [this] { finishPause(); });
}

GridMemoryPlugin::~GridMemoryPlugin() = default;

QList<ArcadeVariantChoice> GridMemoryPlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 4×4"), QStringLiteral("Easy 4×4")),
           QStringLiteral("4×4 • ") + cellsText(3)},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 5×5"), QStringLiteral("Medium 5×5")),
           QStringLiteral("5×5 • ") + cellsText(4)},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 5×5"), QStringLiteral("Hard 5×5")),
           QStringLiteral("5×5 • ") + cellsText(5) + QStringLiteral(" • 2 s")}};
}

void GridMemoryPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) return;
  // A game dropped or over: no round goes on behind the choice or the result.
  _memorize.stop();
  _pause.stop();
}

QWidget* GridMemoryPlugin::view() {
  if (_view) return _view;
  QWidget* view = makeView(QStringLiteral("gridMemoryView"), [this] { _refresh(); });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 12, 8, 12);
  _heading = new QLabel;
  _heading->setObjectName(QStringLiteral("gridMemoryHeading"));
  QFont bold = _heading->font();
  bold.setPixelSize(16);
  bold.setBold(true);
  _heading->setFont(bold);
  _heading->setAlignment(Qt::AlignCenter);
  _heading->setWordWrap(true);
  layout->addWidget(_heading);
  // The board reports presses in every phase; tapCell() drops those the logic ignores.
  _board = new GridMemoryBoardView([this](int cell) { tapCell(cell); });
  layout->addWidget(_board, 1);
  _count = new QLabel;
  _count->setObjectName(QStringLiteral("gridMemoryCount"));
  _count->setAlignment(Qt::AlignCenter);
  setTextRole(_count, TextRole::grey);
  // The count shows only in recall: its row is kept while it is hidden, so the board does not
  // move when it appears.
  QSizePolicy keepRoom = _count->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  _count->setSizePolicy(keepRoom);
  layout->addWidget(_count);
  // _refresh() returns while _view is null, so this comes before it.
  _view = view;
  _refresh();
  return view;
}

void GridMemoryPlugin::_refresh() {
  if (!_view || !_game) return;
  const GameGridMemoryLogic& game = *_game;
  const bool memorizing = game.phase() == GridMemoryPhase::memorize;
  if (memorizing) {
    _heading->setText(
        AppLocalizations::pair(QStringLiteral("Zapamatuj si!"), QStringLiteral("Memorize!")) +
        QStringLiteral("  (%1 s)").arg(game.memorizeSecondsLeft()));
  } else {
    // With a pattern of 4 cells and 1 tapped, 3 are left. A judged round shows 0 instead, as the
    // pattern may by then have a different size from the one just tapped.
    const qsizetype left =
        std::max<qsizetype>(0, game.pattern().size() - game.tappedCells().size());
    _heading->setText(AppLocalizations::pair(QStringLiteral("Tapni zbývající %1 buněk"),
                                             QStringLiteral("Tap remaining %1 cells"))
                          .arg(game.phase() == GridMemoryPhase::judged ? 0 : left));
  }
  // The count is written while it is hidden too, so that its reserved row is as high as it will
  // be. Once judged, it stays on the round just tapped (the next pattern is already drawn).
  const qsizetype of =
      game.phase() == GridMemoryPhase::judged ? game.tappedCells().size() : game.pattern().size();
  _count->setText(QStringLiteral("%1 / %2").arg(game.tappedCells().size()).arg(of));
  _count->setVisible(!memorizing);
  // The pattern reaches the board only while memorising; passing it in recall would show the
  // answer.
  _board->show(game.gridSize(), memorizing ? game.pattern() : QList<int>(), game.tappedCells());
}

// An id that matches no variant starts the easy one. Timers left from an earlier game are stopped
// in _startMemorize().
void GridMemoryPlugin::create(const QString& variant) {
  _variantId = variant;
  _game.emplace(
      arcade_variants::variantOf<GridMemoryVariant>(variant).value_or(GridMemoryVariant::easy));
  _startMemorize();
}

// The game is taken as it stands: startMemorize() is not called, so its phase and remaining
// seconds are kept. The countdown runs on only from the memorising phase, and a judged game stays
// still because the pause is not started.
void GridMemoryPlugin::setGame(const GameGridMemoryLogic& game) {
  _memorize.stop();
  _pause.stop();
  _game = game;
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  if (game.phase() == GridMemoryPhase::memorize) _memorize.start();
  _refresh();
  emit changed();  // the status line shows the seeded level
}

bool GridMemoryPlugin::isFinished() const { return _game && _game->gameOver(); }

QStringList GridMemoryPlugin::statusParts(qint64 elapsedSeconds) const {
  if (!_game) return {};
  return {levelPart(_game->level()), formatArcadeDuration(elapsedSeconds)};
}

// Both timers stop before the check, so nothing keeps ticking when there is no game or it is over.
// Starting the timer afresh gives the first second its full length.
void GridMemoryPlugin::_startMemorize() {
  _pause.stop();
  _memorize.stop();
  if (!_game || _game->gameOver()) return;
  _game->startMemorize();
  _memorize.start();
  _refresh();
}

void GridMemoryPlugin::tickMemorize() {
  // A false result from the logic leaves the view as it is.
  if (!_game || !_game->tickMemorize()) return;
  // The tick that ends the memorising time also ends the countdown; the refresh after it hides the
  // pattern and shows the count.
  if (_game->phase() != GridMemoryPhase::memorize) _memorize.stop();
  _refresh();
}

void GridMemoryPlugin::tapCell(int cell) {
  if (!_game) return;
  const GridMemoryTap result = _game->tap(cell);
  if (result == GridMemoryTap::ignored) return;
  // Comes before the signals, so the last tap is already on the board when the game ends or the
  // level changes.
  _refresh();
  if (result == GridMemoryTap::wrong) {
    emit ended();
    return;
  }
  // Only this result ends the round and starts the pause. Any other that gets here was a tap
  // within an unfinished round and needs no more than the refresh.
  if (result == GridMemoryTap::right) {
    _pause.start();
    emit changed();  // the status line shows the next level
  }
}

void GridMemoryPlugin::finishPause() {
  _pause.stop();
  // Only a judged round may move on; a call in another phase would otherwise throw away the round
  // in progress.
  if (!_game || _game->gameOver() || _game->phase() != GridMemoryPhase::judged) return;
  _startMemorize();
}

std::unique_ptr<ArcadeGamePlugin> makeGridMemoryPlugin() {
  return std::make_unique<GridMemoryPlugin>();
}
