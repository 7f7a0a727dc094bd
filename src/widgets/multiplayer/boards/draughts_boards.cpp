/*
 * Draws a draughts board on a square canvas and gathers the player's taps into a path that goes
 * out as a single move. The state text is parsed into a grid on construction and on each
 * setParams, and painting combines that grid with the path for its highlights. The grid and the
 * path use board squares, while painting and clicks start from display cells; squareAt is the one
 * place that converts between them. Whatever changes the path or the parameters ends in _refresh,
 * which brings the header, the cancel button and the canvas into line.
 */
#include "widgets/multiplayer/boards/draughts_boards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "utils/spawn.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/board_squares.h"
#include "widgets/multiplayer/boards/point_board.h"

namespace draughts_boards_detail {

const QColor kMoving(0x66, 0xBB, 0x6A);  // green 400
const QColor kStep(0xFD, 0xD8, 0x35);    // yellow 600

}  // namespace draughts_boards_detail
using namespace draughts_boards_detail;

// The first grid is read and _refresh is run at the very end, because _refresh uses the header,
// the cancel button and the canvas without checking for null.
DraughtsBoardView::DraughtsBoardView(const DraughtsVariant& variant, const GameBoardParams& params,
                                     QWidget* parent)
    : QWidget(parent), _variant(variant), _params(params) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* row = new QWidget(this);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(8, 4, 8, 4);
  _header = new QLabel(row);
  _header->setObjectName(QStringLiteral("draughtsHeader"));
  _header->setTextFormat(Qt::PlainText);
  _header->setWordWrap(true);
  // The header is Czech in both languages.
  _header->setProperty("keepsLanguage", true);
  rowLayout->addWidget(_header, 1);
  _cancel = new QPushButton(QStringLiteral("Zrušit"), row);
  _cancel->setObjectName(QStringLiteral("draughtsCancel"));
  _cancel->setProperty("variant", QStringLiteral("text"));
  _cancel->setProperty("keepsLanguage", true);
  rowLayout->addWidget(_cancel);
  layout->addWidget(row);
  SquareBoardCanvas::Hooks hooks;
  hooks.side = _variant.side;
  hooks.boardRect = [this](const QRect& area) { return _boardRect(area); };
  hooks.paint = [this](QPainter& painter, const QRect& area) { _paintBoard(painter, area); };
  // The canvas reports display cells, so they are turned into board squares here, before tapSquare
  // sees them.
  hooks.tap = [this](int row, int col) { tapSquare(squareAt(row, col)); };
  _canvas = new SquareBoardCanvas(std::move(hooks), this);
  _canvas->setObjectName(QStringLiteral("draughtsBoardCanvas"));
  layout->addWidget(_canvas, 1);
  // Cancelling only drops the local path. It does not look at canAct, so a path can still be
  // cleared when taps are no longer taken.
  connect(_cancel, &QPushButton::clicked, this, [this] {
    _path.clear();
    _refresh();
  });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
  _grid = DraughtsGrid::read(params.session.sBoardState, _variant.side);
  _refresh();
}

void DraughtsBoardView::setParams(const GameBoardParams& params) {
  // A new state keeps the path: the player may still be building it.
  _params = params;
  _grid = DraughtsGrid::read(params.session.sBoardState, _variant.side);
  _refresh();
}

QString DraughtsBoardView::headerText() const { return _header->text(); }

void DraughtsBoardView::_refresh() {
  // A player without a role is shown as "?". The path's hint is appended directly, with no
  // separator added here.
  _header->setText(QStringLiteral("Hraješ jako ") + _params.role.value_or(QStringLiteral("?")) +
                   _path.hint());
  QFont font = _header->font();
  font.setPixelSize(12);
  _header->setFont(font);
  setTextRole(_header, TextRole::secondary);
  keepHeaderRowSteady(_header, {_cancel});
  _cancel->setVisible(!_path.squares().isEmpty());
  _canvas->update();
}

DraughtsSquare DraughtsBoardView::squareAt(int displayRow, int displayCol) const {
  // For black both axes are mirrored: with 8 squares a side, display cell (2, 5) shows square (5,
  // 2). Every other role, a missing one included, sees the board unturned.
  const int last = _variant.side - 1;
  if (_params.role == QStringLiteral("black")) return {last - displayRow, last - displayCol};
  return {displayRow, displayCol};
}

QRect DraughtsBoardView::_boardRect(const QRect& area) const {
  const int n = _variant.side;
  // Rounding down to a multiple of n gives cells of whole pixels: 10 squares in a 368 × 500 area
  // make an edge of 360, placed 4 px from the left and 70 px from the top. The lower bound of n
  // keeps a cell at least 1 px wide in a tiny area.
  const int edge = std::max(n, std::min(area.width(), area.height()) / n * n);
  return QRect(area.left() + (area.width() - edge) / 2, area.top() + (area.height() - edge) / 2,
               edge, edge);
}

QRect DraughtsBoardView::squareRect(DraughtsSquare square) const {
  const QRect board = _boardRect(_canvas->rect());
  const int cell = board.width() / _variant.side;
  // Turning is its own inverse.
  const DraughtsSquare shown = squareAt(square.row, square.col);
  // The rectangle is first worked out in canvas coordinates; adding the canvas position moves it
  // into this view's.
  return QRect(board.left() + shown.col * cell, board.top() + shown.row * cell, cell, cell)
      .translated(_canvas->pos());
}

QColor DraughtsBoardView::squareColor(DraughtsSquare square) const {
  const QList<DraughtsSquare>& path = _path.squares();
  // The starting square is tested first, since the path contains it too and it would otherwise get
  // the step colour.
  if (!path.isEmpty() && path.first() == square) return kMoving;
  if (path.contains(square)) return kStep;
  return DraughtsVariant::isDark(square) ? board_squares::kDark : board_squares::kLight;
}

void DraughtsBoardView::_paintBoard(QPainter& painter, const QRect& area) const {
  const QRect board = _boardRect(area);
  const int n = _variant.side;
  const int cell = board.width() / n;
  // The pieces are text glyphs sized from the cell: 36 px gives a 27 px font, with half the
  // variant's glyph size as the floor.
  QFont font = painter.font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  // The men and kings fill most of their square, whatever the board's size on screen.
  font.setPixelSize(std::max(_variant.glyphSize / 2, cell * 3 / 4));
  painter.setFont(font);
  QColor black(Qt::black);
  black.setAlphaF(0.87);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // r and c count display cells, so the rectangle comes from them, while the colour and the
      // piece are looked up by the turned square.
      const DraughtsSquare square = squareAt(r, c);
      const QRect at(board.left() + c * cell, board.top() + r * cell, cell, cell);
      painter.fillRect(at, squareColor(square));
      const std::optional<DraughtsPiece> piece =
          DraughtsPiece::of(_grid.at(square.row, square.col));
      if (!piece) continue;
      // Men of both colours share one glyph and differ only by the pen; kings differ in glyph as
      // well.
      const QString glyph = !piece->king   ? QStringLiteral("●")
                            : piece->white ? QStringLiteral("♕")
                                           : QStringLiteral("♛");
      painter.setPen(piece->white ? QColor(Qt::white) : black);
      painter.drawText(at, Qt::AlignCenter, glyph);
    }
  }
}

void DraughtsBoardView::tapSquare(DraughtsSquare square) {
  // A tap that is not allowed leaves a path already begun as it is.
  if (!_params.canAct) return;
  if (square.row < 0 || square.col < 0 || square.row >= _variant.side ||
      square.col >= _variant.side)
    return;
  // The path cannot see the grid, so it is told whether the tapped square holds a piece of the
  // player's own role. It returns a move text only when the tap completes one.
  const bool own = DraughtsPiece::isOwn(_grid.at(square.row, square.col), _params.role);
  const std::optional<QString> move = _path.tap(square, own, _variant);
  // The tap may have changed the path even when no move came of it, so the view is renewed either
  // way.
  _refresh();
  // The screen sends it and never fails; the board does not wait for the answer.
  if (move && _params.onMove) spawn(_params.onMove(*move), QStringLiteral("board.move"));
}

DamaBoard::DamaBoard(const GameBoardParams& params, QWidget* parent)
    : DraughtsBoardView(DraughtsVariant::international(), params, parent) {
  setObjectName(QStringLiteral("DamaBoard"));
}

DamaCzechBoard::DamaCzechBoard(const GameBoardParams& params, QWidget* parent)
    : DraughtsBoardView(DraughtsVariant::czech(), params, parent) {
  setObjectName(QStringLiteral("DamaCzechBoard"));
}
