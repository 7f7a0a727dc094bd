/*
 * Paints a private copy of the game and turns left clicks into cell coordinates. The longest row
 * clue and the longest column clue set the width and height of the two clue bands; the size hint,
 * the clue boxes and the cell tiles are all measured from those bands, and painting and hit
 * testing share the same tiles. The view doesn't alter the game: a click leaves through the
 * callback, and the owner must call setGame again before a new state shows.
 */
#include "screens/games/logic/nonogram_grid_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/common/theme.h"

namespace {

const QColor kNonogramBrown(0x79, 0x55, 0x48);
const QColor kNonogramGrey400(0xBD, 0xBD, 0xBD);
const QColor kNonogramGrey200(0xEE, 0xEE, 0xEE);
const QColor kNonogramGrey(0x9E, 0x9E, 0x9E);
const QColor kNonogramGreen(0x4C, 0xAF, 0x50);

}  // namespace

NonogramGridView::NonogramGridView(std::function<void(int, int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("nonogramGrid"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

// Copies the game, so later changes to the caller's object stay unseen until the next call. Null
// keeps the old copy but hides it behind _hasGame. The geometry update is needed because clue
// lengths and board size feed the size hint, which the Fixed policy makes the widget's size in a
// layout.
void NonogramGridView::setGame(const NonogramGame* game) {
  _hasGame = game != nullptr;
  if (game) _game = *game;
  updateGeometry();
  update();
}

// Counting from 1 keeps a band of at least 20 px even when each clue list is empty.
int NonogramGridView::_rowClueEntries() const {
  int most = 1;
  for (const QList<int>& clue : _game.rowClues) most = std::max(most, int(clue.size()));
  return most;
}

int NonogramGridView::_colClueEntries() const {
  int most = 1;
  for (const QList<int>& clue : _game.colClues) most = std::max(most, int(clue.size()));
  return most;
}

// For a 5×5 board whose longest row clue has 3 entries the width is 20·3 + 4 + 34·5 = 234 px.
QSize NonogramGridView::sizeHint() const {
  if (!_hasGame) return {0, 0};
  return {kClue * _rowClueEntries() + kGap + kSlot * _game.size,
          kClue * _colClueEntries() + kGap + kSlot * _game.size};
}

QRect NonogramGridView::cellRect(int row, int col) const {
  const int left = kClue * _rowClueEntries() + kGap;
  const int top = kClue * _colClueEntries() + kGap;
  return {left + col * kSlot + 1, top + row * kSlot + 1, kCell, kCell};
}

QRect NonogramGridView::colClueRect(int col) const {
  const int left = kClue * _rowClueEntries() + kGap;
  return {left + col * kSlot, 0, kSlot, kClue * _colClueEntries()};
}

QRect NonogramGridView::rowClueRect(int row) const {
  const int top = kClue * _colClueEntries() + kGap;
  return {0, top + row * kSlot, kClue * _rowClueEntries(), kSlot};
}

void NonogramGridView::paintEvent(QPaintEvent*) {
  if (!_hasGame) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor text = Theme::instance().colors().onSurface;
  QFont clueFont = font();
  clueFont.setPixelSize(11);
  clueFont.setBold(true);
  p.setFont(clueFont);
  for (int c = 0; c < _game.size; ++c) {
    const QRect box = colClueRect(c);
    const QList<int>& clue = _game.colClues[c];
    // The colour is judged again at each paint, so a line that stops being satisfied loses its
    // green.
    p.setPen(_game.isColSatisfied(c) ? kNonogramGreen : text);
    // Pushed to the bottom of the box, one entry per 20 px.
    int top = box.bottom() + 1 - kClue * int(clue.size());
    for (const int entry : clue) {
      p.drawText(QRect(box.left(), top, box.width(), kClue), Qt::AlignCenter,
                 QString::number(entry));
      top += kClue;
    }
  }
  for (int r = 0; r < _game.size; ++r) {
    const QRect box = rowClueRect(r);
    const QList<int>& clue = _game.rowClues[r];
    p.setPen(_game.isRowSatisfied(r) ? kNonogramGreen : text);
    // QRect::right() is one less than the real edge, hence the + 1. In a 60 px band a clue of two
    // entries starts at 59 + 1 − 40 = 20, which leaves the free space on the far side from the
    // cells.
    int left = box.right() + 1 - kClue * int(clue.size());
    for (const int entry : clue) {
      p.drawText(QRect(left, box.top(), kClue, box.height()), Qt::AlignCenter,
                 QString::number(entry));
      left += kClue;
    }
  }
  QFont crossFont = font();
  crossFont.setPixelSize(18);
  crossFont.setBold(true);
  for (int r = 0; r < _game.size; ++r) {
    for (int c = 0; c < _game.size; ++c) {
      // The half pixel inset keeps the 1 px outline inside the tile and on whole pixels.
      const QRectF tile = QRectF(cellRect(r, c)).adjusted(0.5, 0.5, -0.5, -0.5);
      const NonogramCell cell = _game.cells[r][c];
      const QColor fill = cell == NonogramCell::filled    ? kNonogramBrown
                          : cell == NonogramCell::crossed ? kNonogramGrey200
                                                          : QColor(Qt::white);
      p.setPen(QPen(kNonogramGrey400, 1));
      p.setBrush(fill);
      p.drawRoundedRect(tile, 3, 3);
      if (cell == NonogramCell::crossed) {
        p.setFont(crossFont);
        p.setPen(kNonogramGrey);
        p.drawText(tile, Qt::AlignCenter, QStringLiteral("×"));
      }
    }
  }
}

void NonogramGridView::mousePressEvent(QMouseEvent* event) {
  if (!_hasGame || event->button() != Qt::LeftButton) return;
  for (int r = 0; r < _game.size; ++r) {
    for (int c = 0; c < _game.size; ++c) {
      // Only the 32 px tile counts, so a click in a margin or a clue band matches no cell and is
      // dropped.
      if (cellRect(r, c).contains(event->position().toPoint())) {
        if (_onTap) _onTap(r, c);
        return;
      }
    }
  }
}
