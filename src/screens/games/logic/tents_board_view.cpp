/*
 * Draws a tents position and turns left clicks into board coordinates. setGame() copies the game
 * and works out the pairing marks once; painting and the conflict queries read that copy, so a
 * changed game shows only after the next setGame(). One geometry helper places hints and cells,
 * and clicks are tested against the painted rectangles. The widget changes no game itself: a click
 * leaves through the callback.
 */
#include "screens/games/logic/tents_board_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/common/theme.h"

namespace {

constexpr double kTentsSpacing = 2;

}  // namespace

TentsBoardView::TentsBoardView(std::function<void(int, int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("tentsBoard"));
  setMinimumSize(160, 160);
  // Colours are read while painting, so a repaint is all a theme change needs.
  connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

void TentsBoardView::setGame(const TentsGame* game) {
  _hasGame = game != nullptr;
  // A null game leaves the previous copy in place and only lowers _hasGame, which turns painting
  // and clicks off.
  if (game) _game = *game;
  // Unpaired marks only once every hint fits and the board is not won.
  _unpaired =
      _hasGame && !_game.isWon && _game.hintsAllCorrect() ? _game.getUnpaired() : TentsUnpaired{};
  update();
}

int TentsBoardView::heightForWidth(int width) const { return width; }

// Grid row 0 and column 0 hold the hints, so a board of size n takes n + 1 tracks and n gaps. Size
// 5 in a 250 × 300 widget gives side 250, cell (250 − 10) / 6 = 40, left 0 and top 25; grid cell
// (1, 1) starts at (42, 67).
QRectF TentsBoardView::_gridCell(int gridRow, int gridCol) const {
  const int k = _game.size + 1;
  // Square cells in the largest square that fits, centred.
  const double side = std::min(width(), height());
  const double cell = (side - kTentsSpacing * (k - 1)) / k;
  const double left = (width() - side) / 2;
  const double top = (height() - side) / 2;
  return {left + gridCol * (cell + kTentsSpacing), top + gridRow * (cell + kTentsSpacing), cell,
          cell};
}

QRectF TentsBoardView::cellRect(int row, int col) const { return _gridCell(row + 1, col + 1); }

// The unpaired set stays empty until every hint fits, so before that only touching another tent
// counts as a conflict.
bool TentsBoardView::isTentInConflict(int row, int col) const {
  if (!_hasGame || _game.player[row][col] != TentsMark::tent) return false;
  return _game.touchesTent(row, col) || _unpaired.tents.contains(TentsPos{row, col});
}

bool TentsBoardView::isTreeUnpaired(int row, int col) const {
  return _unpaired.trees.contains(TentsPos{row, col});
}

// With hint 2, the counts 1, 2 and 3 give muted, green and red. A hint of 0 is green from the
// start, as an empty line already matches it.
QColor TentsBoardView::_hintColor(int count, int hint) const {
  if (count == hint) return QColor(0x4C, 0xAF, 0x50);
  if (count > hint) return QColor(0xF4, 0x43, 0x36);
  return Theme::withOpacity(Theme::instance().colors().onSurface, 0.6);
}

QColor TentsBoardView::rowHintColor(int row) const {
  return _hintColor(_game.tentCountInRow(row), _game.rowHints[row]);
}

QColor TentsBoardView::colHintColor(int col) const {
  return _hintColor(_game.tentCountInCol(col), _game.colHints[col]);
}

void TentsBoardView::paintEvent(QPaintEvent*) {
  if (!_hasGame) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const int n = _game.size;
  QFont hintFont = font();
  hintFont.setBold(true);
  hintFont.setPixelSize(14);
  const auto hint = [&](const QRectF& box, int number, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.surfaceContainerHighest);
    p.drawRoundedRect(box, 4, 4);
    p.setFont(hintFont);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::number(number));
  };
  for (int c = 0; c < n; ++c) hint(_gridCell(0, c + 1), _game.colHints[c], colHintColor(c));
  for (int r = 0; r < n; ++r) hint(_gridCell(r + 1, 0), _game.rowHints[r], rowHintColor(r));

  QFont emoji = font();
  // Half a cell, so 20 px in a 40 px cell, but at least 10 px to stay legible on small boards.
  emoji.setPixelSize(std::max(10, int(cellRect(0, 0).height() * 0.5)));
  QFont dot = font();
  dot.setPixelSize(20);
  dot.setBold(true);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const QRectF box = cellRect(r, c);
      QColor fill = colors.surfaceContainerLow;
      QColor frame = Qt::transparent;
      QString text;
      if (_game.trees[r][c]) {
        const bool unpaired = isTreeUnpaired(r, c);
        fill = unpaired ? QColor(0xFF, 0xE0, 0xB2) : QColor(0xE8, 0xF5, 0xE9);
        if (unpaired) frame = QColor(0xFF, 0x98, 0x00);
        text = QStringLiteral("🌳");
      } else if (_game.player[r][c] == TentsMark::tent) {
        const bool conflict = isTentInConflict(r, c);
        fill = conflict ? QColor(0xFF, 0xCD, 0xD2) : QColor(0xFF, 0xF8, 0xE1);
        frame = conflict ? QColor(0xEF, 0x53, 0x50) : QColor(0xFF, 0xB7, 0x4D);
        text = QStringLiteral("⛺");
      } else if (_game.player[r][c] == TentsMark::grass) {
        fill = QColor(0xDC, 0xED, 0xC8);
      }
      p.setBrush(fill);
      // A frame left transparent means no outline. The 0.75 inset below is half the 1.5 px pen,
      // which keeps the stroke inside its cell.
      p.setPen(frame.alpha() ? QPen(frame, 1.5) : QPen(Qt::NoPen));
      p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
      if (!text.isEmpty()) {
        p.setFont(emoji);
        p.setPen(colors.onSurface);
        p.drawText(box, Qt::AlignCenter, text);
      } else if (_game.player[r][c] == TentsMark::grass) {
        p.setFont(dot);
        p.setPen(QColor(0x4C, 0xAF, 0x50));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("·"));
      }
    }
  }
}

// Clicks on hints or in the gaps match no cell and are dropped. The return straight after the
// callback matters: the callback may call setGame() and replace the _game these loops read.
void TentsBoardView::mousePressEvent(QMouseEvent* event) {
  if (!_hasGame || event->button() != Qt::LeftButton) return;
  for (int r = 0; r < _game.size; ++r) {
    for (int c = 0; c < _game.size; ++c) {
      if (cellRect(r, c).contains(event->position())) {
        if (_onTap) _onTap(r, c);
        return;
      }
    }
  }
}
