/*
 * Shows the jigsaw and turns mouse input into drops. The view works on its own copy of the game
 * and never changes it: a release only reports piece and point through `_onDrop`, and the result
 * appears when the owner calls setGame again. `_dragged` and `_pointer` link the mouse handlers to
 * paintEvent. Board and tray rectangles are worked out from the widget's size on each call, while
 * the scroll bar keeps its own range and place, so a new game or size has to go through
 * _layoutTray.
 */
#include "screens/games/pictures/jigsaw_play_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "widgets/common/theme.h"

namespace {

constexpr qreal kJigsawMargin = 12;
// 64 + 2 × 16 = 96, the same as kTrayHeight, so a box fills the strip from top to bottom.
constexpr qreal kJigsawTrayBox = JigsawPlayView::kTrayCell + 2 * JigsawPlayView::kTrayTab;
constexpr qreal kJigsawTrayPadding = 8;  // the first and last piece's knobs clear the view's edge

// The dragged piece's box with the pointer at its centre, with room for its outline: a move
// repaints the box the piece left and the one it entered, the board under them from its still
// image.
QRect draggedBoxAt(QPointF pointer, const QRectF& board, int gridSize) {
  // On a board 400 wide with 4 columns a cell is 100 and the box 150. The max keeps a grid size of
  // 0 from dividing by zero.
  const double side = 1.5 * board.width() / std::max(1, gridSize);
  return QRectF(pointer - QPointF(side / 2, side / 2), QSizeF(side, side))
      .toAlignedRect()
      .adjusted(-3, -3, 3, 3);
}

}  // namespace

JigsawPlayView::JigsawPlayView(std::function<void(int, QPointF)> onDrop, QWidget* parent)
    : QWidget(parent), _onDrop(std::move(onDrop)) {
  setObjectName(QStringLiteral("jigsawPlayView"));
  setMinimumSize(160, kTrayHeight + 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Puzzle"));
  _trayScroll = new QScrollBar(Qt::Horizontal, this);
  _trayScroll->setObjectName(QStringLiteral("jigsawTrayScroll"));
  connect(_trayScroll, &QScrollBar::valueChanged, this, [this] { update(); });
  _layoutTray();
}

// Null empties the view. A drag survives the new copy only while its piece exists and is not yet
// placed; the range test has to come before placed() is indexed.
void JigsawPlayView::setGame(const GameJigsawLogic* game) {
  if (game) {
    _game = *game;
  } else {
    _game.reset();
  }
  if (_dragged && (!_game || *_dragged >= _game->totalPieces() || _game->placed()[*_dragged]))
    _dragged.reset();
  _layoutTray();
  update();
}

void JigsawPlayView::setPicture(const QImage& picture) {
  _picture = picture;
  update();
}

QRectF JigsawPlayView::trayRect() const {
  return QRectF(0, height() - kTrayHeight, width(), kTrayHeight);
}

// A view of 400 × 500 leaves 500 - 96 - 24 = 380 of height and 376 of width, so the side is 376
// and the corner (12, 14). In a view too small for the margins the side is 0, not negative.
QRectF JigsawPlayView::boardRect() const {
  const qreal room = height() - kTrayHeight - 2 * kJigsawMargin;
  const qreal side = std::max<qreal>(0, std::min<qreal>(width() - 2 * kJigsawMargin, room));
  return QRectF((width() - side) / 2, kJigsawMargin + (room - side) / 2, side, side);
}

QRectF JigsawPlayView::trayBoxOf(int index) const {
  const QRectF tray = trayRect();
  return QRectF(tray.left() + kJigsawTrayPadding + index * kJigsawTrayBox - _trayScroll->value(),
                tray.top(), kJigsawTrayBox, kJigsawTrayBox);
}

// Nine pieces need 9 × 96 + 16 = 880, so a view 400 wide scrolls by up to 480. setRange also pulls
// the current value back into the new range when the tray gets shorter or the view wider.
void JigsawPlayView::_layoutTray() {
  const int pieces = _game ? int(_game->trayOrder().size()) : 0;
  const int overflow = std::max(0, int(pieces * kJigsawTrayBox + 2 * kJigsawTrayPadding) - width());
  _trayScroll->setRange(0, overflow);
  _trayScroll->setPageStep(std::max(1, width()));
  _trayScroll->setSingleStep(int(kJigsawTrayBox / 2));
  const int bar = _trayScroll->sizeHint().height();
  _trayScroll->setGeometry(0, height() - bar, width(), bar);
  _trayScroll->setVisible(overflow > 0);
}

void JigsawPlayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutTray();
}

void JigsawPlayView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  QColor strip =
      colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
  strip.setAlphaF(0.5);
  const QRectF tray = trayRect();
  p.fillRect(tray, strip);
  if (!_game) return;
  const QList<int>& order = _game->trayOrder();
  // Clip and opacity are set for the tray alone; without the restore below, the board would be cut
  // to the strip and could come out faint.
  p.save();
  p.setClipRect(tray);
  for (int i = 0; i < order.size(); ++i) {
    const QRectF box = trayBoxOf(i);
    // Boxes scrolled out of sight are skipped, which also puts off cutting their images until they
    // first come into view.
    if (box.right() < tray.left() || box.left() > tray.right()) continue;
    p.setOpacity(_dragged == order[i] ? 0.3 : 1.0);
    // The tray needs images of its own: one JigsawPieceImages holds a single cell size, so sharing
    // it with the board would drop and recut them within every frame.
    _trayPieces.paint(p, box.topLeft(), _picture, *_game, order[i], kTrayCell, kTrayTab);
  }
  p.restore();

  const QRectF board = boardRect();
  const QColor frame = colors.outlineVariant.isValid() ? colors.outlineVariant : colors.onSurface;
  p.setPen(QPen(frame, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(board.adjusted(-0.5, -0.5, 0.5, 0.5), 4, 4);
  std::optional<JigsawDraggedPiece> dragged;
  if (_dragged) dragged = JigsawDraggedPiece{*_dragged, _pointer - board.topLeft()};
  // Not clipped: knobs and pieces loose near the edge may reach over the frame.
  paintJigsawBoard(p, board, _picture, *_game, frame, dragged, &_boardPieces);
}

std::optional<int> JigsawPlayView::_pieceAt(QPointF point) const {
  if (!_game || _game->isGameOver()) return std::nullopt;
  const QRectF board = boardRect();
  const int n = _game->gridSize();
  const double cell = board.width() / n, tab = 0.25 * cell;
  // Loose pieces lie over the tray and over each other in the order they are painted.
  const QMap<int, QPointF>& loose = _game->loosePieces();
  // The map is sorted by piece number, so walking it backwards meets the topmost piece first.
  for (auto it = loose.constEnd(); it != loose.constBegin();) {
    --it;
    // The stored point is the box's corner in cells, and the outline starts one tab further in.
    // With the board at (12, 14), cell 100 and a stored (1, 0.5), the origin is (137, 89).
    const QPointF origin = board.topLeft() + it.value() * cell + QPointF(tab, tab);
    const QPainterPath outline =
        jigsawPiecePainterPath(*_game, it.key() % n, it.key() / n, tab, cell);
    if (outline.contains(point - origin)) return it.key();
  }
  const QRectF tray = trayRect();
  if (!tray.contains(point)) return std::nullopt;
  const QList<int>& order = _game->trayOrder();
  for (int i = 0; i < order.size(); ++i)
    if (trayBoxOf(i).contains(point)) return order[i];
  return std::nullopt;
}

void JigsawPlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A press that hits no piece leaves this empty, and the move and release handlers then do
  // nothing.
  _dragged = _pieceAt(event->position());
  _pointer = event->position();
  update();
}

void JigsawPlayView::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragged) return;
  const QPointF was = std::exchange(_pointer, event->position());
  if (!_game) {
    update();
    return;
  }
  const QRectF board = boardRect();
  update(draggedBoxAt(was, board, _game->gridSize()));
  update(draggedBoxAt(_pointer, board, _game->gridSize()));
}

void JigsawPlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_dragged) return;
  const int piece = *_dragged;
  // Cleared before the callback, which may call setGame straight away; the piece must no longer
  // count as dragged by then.
  _dragged.reset();
  _pointer = event->position();
  update();
  const QRectF board = boardRect();
  // The width is tested before it is used to make the cell size that divides the point. Let go 250
  // right and 50 below the board's corner at cell 100, a piece is reported at (2.5, 0.5).
  if (!_game || board.width() <= 0 || !board.contains(_pointer)) return;
  const double cell = board.width() / _game->gridSize();
  if (_onDrop) _onDrop(piece, (_pointer - board.topLeft()) / cell);
}

void JigsawPlayView::wheelEvent(QWheelEvent* event) {
  if (!trayRect().contains(event->position()) || !_trayScroll->isVisible()) {
    QWidget::wheelEvent(event);
    return;
  }
  // A usual wheel notch is 120, which moves the tray by 60 pixels. Sideways movement wins when
  // there is any, and setValue keeps the result in range.
  const QPoint delta = event->angleDelta();
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  _trayScroll->setValue(_trayScroll->value() - step / 2);
  event->accept();
}
