/*
 * Shows a header line above a square grid of cells and turns clicks into moves, with the state
 * format, the role text and the cell drawing left to virtual methods. A new state enters through
 * setParams, which passes it to the pending pick and to readState and then renews the header and
 * the canvas. A click travels from the canvas through _gridRect to tapCell, where the pending pick
 * decides whether a move is due. Painting uses the same _gridRect, so the drawn cells and the
 * clickable ones agree. Since setParams calls the virtual methods, each subclass calls start()
 * from its own constructor.
 */
#include "widgets/multiplayer/boards/grid_boards.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace grid_boards_detail {

const QColor kPickedInk(0xF5, 0x7C, 0x00);     // orange 700: the header of a pick
const QColor kPickedBorder(0xFB, 0x8C, 0x00);  // orange 600
const QColor kReversiGreen(0x2E, 0x7D, 0x32);
// The grid keeps the header's margin from the window's edges: a 15 × 15 gomoku grid running from
// edge to edge of a phone's width has its outer cells and border on the window's frame.
constexpr int kGridMargin = 8;

}  // namespace grid_boards_detail
using namespace grid_boards_detail;

// The grid itself: painted by its board, which also takes its clicks.
class GridBoardCanvas : public QWidget {
 public:
  // The board is also the parent widget and deletes the canvas, so the plain pointer is enough.
  explicit GridBoardCanvas(GridBoardView* board) : QWidget(board), _board(board) {
    setObjectName(QStringLiteral("gridBoardCanvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _board->_paintGrid(painter, rect());
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QRect grid = _board->_gridRect(rect());
    // A click in the margin around the grid does nothing, rather than counting for the nearest
    // cell.
    if (!grid.contains(event->position().toPoint())) return;
    const int n = _board->side();
    // Multiplying before dividing keeps the integer result exact: with the grid at x = 8, 360 px
    // wide and 15 cells a side, a click at x = 100 gives 92 * 15 / 360 = column 3. The max avoids
    // a division by zero.
    const int col = (event->position().toPoint().x() - grid.left()) * n / std::max(1, grid.width());
    const int row = (event->position().toPoint().y() - grid.top()) * n / std::max(1, grid.height());
    _board->tapCell(std::clamp(row, 0, n - 1), std::clamp(col, 0, n - 1));
  }

 private:
  GridBoardView* _board;
};

// No state is read here, because a virtual call from this constructor would not reach the
// subclass. The parameters are only stored until start() takes them.
GridBoardView::GridBoardView(const GameBoardParams& params, QWidget* parent)
    : QWidget(parent), _params(params) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _header = new QLabel(this);
  _header->setObjectName(QStringLiteral("gridBoardHeader"));
  _header->setContentsMargins(8, 8, 8, 8);
  // The header is Czech in both languages.
  _header->setProperty("keepsLanguage", true);
  _header->setTextFormat(Qt::PlainText);
  layout->addWidget(_header);
  _canvas = new GridBoardCanvas(this);
  layout->addWidget(_canvas, 1);
  // The header has its colour set through a text role and needs setting again, while the cells
  // fetch their colours anew on each paint.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _refreshHeader();
    _canvas->update();
  });
}

// The first state takes the same way as later ones. The call belongs in the subclass constructor's
// body, when its grid member exists and its overrides are in effect.
void GridBoardView::start() { setParams(_params); }

void GridBoardView::setParams(const GameBoardParams& params) {
  _params = params;
  _canAct = params.canAct;
  // The pending pick gets the new state as well and may change by it, so the header is renewed
  // only after this.
  _pending.takeState(params.session.sBoardState);
  readState(params.session.sBoardState);
  _refreshHeader();
  _canvas->update();
}

QString GridBoardView::headerText() const { return _header->text(); }

void GridBoardView::_refreshHeader() {
  // Weight, colour and text all depend on whether a cell is picked, and they are set together so
  // that none is left over from the other case.
  QFont font = _header->font();
  font.setPixelSize(12);
  font.setWeight(_pending.cell() ? QFont::DemiBold : QFont::Normal);
  _header->setFont(font);
  setTextRole(_header, _pending.cell() ? TextRole::warning : TextRole::secondary);
  _header->setText(_pending.cell() ? _pending.header(std::nullopt)
                                   : QStringLiteral("Hraješ jako ") + roleText(_params.role));
}

QRect GridBoardView::_gridRect(const QRect& canvas) const {
  // For a 400 × 600 canvas and 15 cells, the margins leave 384 px, which rounds down to 25 px a
  // cell and an edge of 375; the spare 9 px are split, so the grid starts at x = 12. Both lower
  // bounds matter: n is never 0 as a divisor, and a cell is never narrower than 1 px.
  const QRect area = canvas.adjusted(kGridMargin, kGridMargin, -kGridMargin, -kGridMargin);
  const int n = std::max(1, side());
  const int edge = std::max(n, std::min(area.width(), area.height()) / n * n);
  return QRect(area.left() + (area.width() - edge) / 2, area.top() + (area.height() - edge) / 2,
               edge, edge);
}

QRect GridBoardView::cellRect(int row, int col) const {
  const QRect grid = _gridRect(_canvas->rect());
  const int n = std::max(1, side());
  const int cell = grid.width() / n;
  // This is the whole cell, including any gap that painting leaves free, moved from canvas
  // coordinates into this view's.
  return QRect(grid.left() + col * cell, grid.top() + row * cell, cell, cell)
      .translated(_canvas->pos());
}

void GridBoardView::_paintGrid(QPainter& painter, const QRect& area) const {
  const QRect grid = _gridRect(area);
  const int n = std::max(1, side());
  const int cell = grid.width() / n;
  const int gap = cellGap();
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      // The gap is taken off all four sides, so a gap of 1 turns a 45 px cell into a 43 px painted
      // square and leaves 2 px of background between neighbours.
      const QRect at(grid.left() + col * cell + gap, grid.top() + row * cell + gap, cell - 2 * gap,
                     cell - 2 * gap);
      // With nothing picked the optional is empty and equals no cell.
      const bool selected = _pending.cell() == PendingCell::Cell{row, col};
      paintCell(painter, at, row, col, selected);
    }
  }
}

void GridBoardView::tapCell(int row, int col) {
  // The bounds come first because isEmptyCell looks the cell up in the subclass's grid. A tap on
  // an occupied cell stops at the next check, before the pending pick hears of it, so an earlier
  // pick stays.
  if (row < 0 || col < 0 || row >= side() || col >= side()) return;
  if (!isEmptyCell(row, col)) return;
  // The pick is told whether the player may act and yields a move text only when one is due.
  // Header and canvas are renewed in either case, as the pick may have moved.
  const std::optional<QString> move = _pending.tap(row, col, _canAct);
  _refreshHeader();
  _canvas->update();
  // The screen sends it and never fails; the board does not wait for the answer.
  if (move && _params.onMove) spawn(_params.onMove(*move), QStringLiteral("board.move"));
}

PiskvorkyBoard::PiskvorkyBoard(const GameBoardParams& params, QWidget* parent)
    : GridBoardView(params, parent) {
  setObjectName(QStringLiteral("PiskvorkyBoard"));
  // This has to come after the base constructor: only now do readState and roleText resolve to
  // this class.
  start();
}

QString PiskvorkyBoard::roleText(const std::optional<QString>& role) const {
  return role ? role->toUpper() : QStringLiteral("?");
}

void PiskvorkyBoard::paintCell(QPainter& painter, const QRect& cell, int row, int col,
                               bool selected) const {
  const ColorScheme& colors = Theme::instance().colors();
  const QString& mark = _grid.at(row, col);
  // A picked cell is finished within this branch and shows no mark; tapCell lets only empty cells
  // be picked.
  if (selected) {
    QColor fill = QColor(0xFF, 0x98, 0x00);
    fill.setAlphaF(0.2);
    painter.fillRect(cell, fill);
    painter.setPen(QPen(kPickedBorder, 2));
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
    const QRect ring(cell.center() - QPoint(6, 6), QSize(12, 12));
    paintMaterialIcon(painter, u"radio_button_unchecked", ring, kPickedBorder);
    return;
  }
  // While it is the player's turn to act, the cells that can take a tap are tinted.
  if (mark.isEmpty() && canAct()) {
    QColor tint = colors.primaryContainer;
    tint.setAlphaF(0.2);
    painter.fillRect(cell, tint);
  }
  // Half of a 0.5 px line falls on each side of its path, so an inset of 0.25 keeps the stroke
  // inside the cell.
  painter.setPen(QPen(colors.outlineVariant, 0.5));
  painter.drawRect(QRectF(cell).adjusted(0.25, 0.25, -0.25, -0.25));
  if (mark.isEmpty()) return;
  // The size follows the cell in whole pixels, so 24 px gives a 14 px mark, and it never drops
  // below 6.
  QFont font = painter.font();
  // Marks scale with their cells (large boards on a wide window have cells of 70 px and more).
  font.setPixelSize(std::max(6, cell.height() * 3 / 5));
  font.setBold(true);
  painter.setFont(font);
  // Only a lower-case "x" is a cross; any other mark that is not empty is drawn as a nought.
  const bool cross = mark == QStringLiteral("x");
  // The darker blue and red of the light scheme fade into the dark board; their light tones read.
  const bool dark = Theme::instance().isDark();
  const QColor crossColour = dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x19, 0x76, 0xD2);
  const QColor noughtColour = dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xD3, 0x2F, 0x2F);
  painter.setPen(cross ? crossColour : noughtColour);
  painter.drawText(cell, Qt::AlignCenter, cross ? QStringLiteral("✕") : QStringLiteral("○"));
}

ReversiBoard::ReversiBoard(const GameBoardParams& params, QWidget* parent)
    : GridBoardView(params, parent) {
  setObjectName(QStringLiteral("ReversiBoard"));
  start();
}

QString ReversiBoard::roleText(const std::optional<QString>& role) const {
  return role ? *role : QStringLiteral("?");
}

void ReversiBoard::paintCell(QPainter& painter, const QRect& cell, int row, int col,
                             bool selected) const {
  painter.fillRect(cell, selected ? kPickedInk : kReversiGreen);
  // The disc leaves 2 px free on each side until it reaches its cap: a 24 px cell has a disc of
  // 20, a 43 px cell one of 28.
  const int disc = std::min(28, cell.width() - 4);
  const QRect circle(cell.center() - QPoint(disc / 2, disc / 2), QSize(disc, disc));
  switch (_grid.at(row, col)) {
    case ReversiGrid::Disc::white:
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(circle);
      break;
    case ReversiGrid::Disc::black: {
      QColor black(Qt::black);
      black.setAlphaF(0.87);
      painter.setPen(Qt::NoPen);
      painter.setBrush(black);
      painter.drawEllipse(circle);
      break;
    }
    case ReversiGrid::Disc::none:
      // An empty cell gets a ring only when picked, a little smaller than a disc would be: in a 22
      // px cell it is 16 px wide, against a disc of 18.
      if (selected) {
        const int size = std::min(20, cell.width() - 6);
        QColor ring(Qt::white);
        ring.setAlphaF(0.7);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(cell.center() - QPoint(size / 2, size / 2), QSize(size, size)));
      }
      break;
  }
}
