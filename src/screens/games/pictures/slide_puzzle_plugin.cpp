/*
 * Joins the rules of the sliding puzzle to its board and to the game page. A tap on the board
 * reaches tapTile, which moves the tile in the game, shows the new state through _refresh and then
 * signals the page. The board exists only after view() has run, so the hooks that feed it check
 * for it first.
 */
#include "screens/games/pictures/slide_puzzle_plugin.h"

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/slide_puzzle_board_view.h"

namespace {

QString slideMovesText() {
  return AppLocalizations::pair(QStringLiteral("Tahy: "), QStringLiteral("Moves: "));
}

}  // namespace

ArcadeGameIdentity SlidePuzzlePlugin::identity() const {
  return {"slide_puzzle", "swipe", 0xFF607D8B, "Posuvné puzzle", "Sliding Puzzle"};
}

SlidePuzzlePlugin::SlidePuzzlePlugin() = default;
SlidePuzzlePlugin::~SlidePuzzlePlugin() = default;

void SlidePuzzlePlugin::_showPicture() {
  if (_board) _board->setPicture(_picture);
}

QWidget* SlidePuzzlePlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("slidePuzzleView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  _board = new SlidePuzzleBoardView([this](int position) { tapTile(position); });
  // A picture that arrived before the board was built had nowhere to go in _showPicture, so it is
  // handed over here.
  _board->setPicture(_picture);
  layout->addWidget(_board, 1);
  _view = view;
  _refresh();
  return view;
}

void SlidePuzzlePlugin::_refresh() {
  if (_board) _board->setGame(_game ? &*_game : nullptr);
}

QString SlidePuzzlePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(landscape)
  if (!_game) return {};
  const QString separator = QStringLiteral("  |  ");
  return arcadeVariantLabel(variants(), _variantId) + separator + slideMovesText() +
         QString::number(_game->moves()) + separator + formatArcadeDuration(elapsedSeconds);
}

QString SlidePuzzlePlugin::_countDetail(const GameSlidePuzzleLogic& game) const {
  return slideMovesText() + QString::number(game.moves());
}

void SlidePuzzlePlugin::tapTile(int position) {
  // A solved game takes no more taps, so ended() is not sent a second time.
  if (!_game || _game->isSolved()) return;
  // A refused move leaves the board as it is and sends no signal.
  if (!_game->moveTile(position)) return;
  _refresh();
  if (_game->isSolved()) {
    // The last slide sends ended() in place of changed(), after the board has got the solved
    // state.
    emit ended();
    return;
  }
  emit changed();
}

std::unique_ptr<ArcadeGamePlugin> makeSlidePuzzlePlugin() {
  return std::make_unique<SlidePuzzlePlugin>();
}
