/*
 * Draws the sliding puzzle from its own copy of the game and turns a left press into a board
 * position for the callback. setGame compares the place of each tile with where it is drawn and
 * starts a glide where they differ. The glides write into _drawnAt, and paintEvent takes the tile
 * places from there, not from the game. A press does not alter the copy here: it goes out through
 * _onTap, and the moved tiles come back with another setGame.
 */
#include "screens/games/pictures/slide_puzzle_board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

#include "widgets/common/theme.h"

namespace {

constexpr qreal kSlideMargin = 12;
constexpr int kSlideGlideMs = 150;

}  // namespace

SlidePuzzleBoardView::SlidePuzzleBoardView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("slidePuzzleBoard"));
  setMinimumSize(120, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Posuvné puzzle"));
}

void SlidePuzzleBoardView::setGame(const GameSlidePuzzleLogic* game) {
  // Another grid size or picture puts the tiles in place at once, since old places mean nothing
  // there. The same picture and size keeps _drawnAt, so the tiles glide from where they are.
  const bool fresh = !game || !_game || game->gridSize() != _game->gridSize() ||
                     game->imageFile() != _game->imageFile();
  if (game) {
    _game = *game;
  } else {
    _game.reset();
  }
  if (fresh) {
    // Deleting the animations also ends the running ones, so none can write an old tile's place
    // into the emptied _drawnAt.
    qDeleteAll(_glides);
    _glides.clear();
    _drawnAt.clear();
  }
  if (!_game) {
    update();
    return;
  }
  const int n = _game->gridSize();
  const QList<int>& tiles = _game->tiles();
  for (int p = 0; p < tiles.size(); ++p) {
    const int tile = tiles[p];
    // Positions run row by row: with n = 4, position 6 is column 2, row 1.
    const QPointF target(p % n, p / n);
    if (fresh || !_drawnAt.contains(tile)) {
      _drawnAt[tile] = target;
      continue;
    }
    if (_drawnAt.value(tile) == target) continue;
    // One animation per tile is made on its first move and reused. The reference stores the new
    // pointer straight in the hash.
    QVariantAnimation*& glide = _glides[tile];
    if (!glide) {
      glide = new QVariantAnimation(this);
      glide->setDuration(kSlideGlideMs);
      glide->setEasingCurve(QEasingCurve::OutCubic);
      connect(glide, &QVariantAnimation::valueChanged, this, [this, tile](const QVariant& v) {
        _drawnAt[tile] = v.toPointF();
        update();
      });
    }
    glide->stop();
    // Starting from the drawn place, not the last cell, keeps a tile that is moved again in
    // mid-glide from jumping.
    glide->setStartValue(_drawnAt.value(tile));
    glide->setEndValue(target);
    glide->start();
  }
  update();
}

void SlidePuzzleBoardView::setPicture(const QImage& picture) {
  _picture = picture;
  update();
}

QRectF SlidePuzzleBoardView::boardRect() const {
  // A 300 × 200 view gives a side of 200 - 24 = 176, at left 62 and top 12. A view smaller than
  // its margins gives 0, not a negative side.
  const qreal side = std::max<qreal>(0, std::min(width(), height()) - 2 * kSlideMargin);
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QRectF SlidePuzzleBoardView::cellRect(int position) const {
  if (!_game) return {};
  const int n = _game->gridSize();
  const QRectF board = boardRect();
  const qreal cell = board.width() / n;
  return QRectF(board.left() + (position % n) * cell, board.top() + (position / n) * cell, cell,
                cell);
}

void SlidePuzzleBoardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const QRectF board = boardRect();
  QPainterPath panel;
  panel.addRoundedRect(board.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.fillPath(panel, colors.surfaceContainerHighest);
  p.setPen(QPen(colors.outlineVariant, 1));
  p.drawPath(panel);
  if (!_game) return;
  const int n = _game->gridSize();
  const qreal cell = board.width() / n;
  const bool solved = _game->isSolved();
  const int gap = _game->totalTiles() - 1;
  p.save();
  p.setClipPath(panel);
  for (auto it = _drawnAt.constBegin(); it != _drawnAt.constEnd(); ++it) {
    const int tile = it.key();
    // The highest tile number is the gap, so its piece stays hidden until the puzzle is solved.
    if (tile == gap && !solved) continue;
    const QRectF target(board.left() + it.value().x() * cell, board.top() + it.value().y() * cell,
                        cell, cell);
    if (!_picture.isNull()) {
      // A picture that is not square is stretched to square tiles.
      const qreal w = qreal(_picture.width()) / n, h = qreal(_picture.height()) / n;
      // The tile's number, not its place, picks the piece: in a 400 × 300 picture with n = 4, tile
      // 6 is cut from (200, 75), 100 × 75 in size.
      p.drawImage(target, _picture, QRectF((tile % n) * w, (tile / n) * h, w, h));
    }
    if (!solved) {
      p.setPen(QPen(QColor(0, 0, 0, 64), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }
  p.restore();
}

void SlidePuzzleBoardView::mousePressEvent(QMouseEvent* event) {
  if (!_game || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QRectF board = boardRect();
  const QPointF at = event->position();
  if (!board.contains(at) || board.width() <= 0) return;
  const int n = _game->gridSize();
  const qreal cell = board.width() / n;
  // contains() accepts the right and bottom edges too, where the division gives n; the clamp turns
  // that into the last column or row.
  const int column = std::clamp(int((at.x() - board.left()) / cell), 0, n - 1);
  const int row = std::clamp(int((at.y() - board.top()) / cell), 0, n - 1);
  if (_onTap) _onTap(row * n + column);
}
