/*
 * Paints two ten-by-ten sea grids and turns clicks on the attack one into moves. State comes in
 * through setParams, which reads both stored boards and hands each view a fresh grid. A click goes
 * the other way: mousePressEvent finds the cell, tapCell passes it to the pick, and once the pick
 * yields a shot the callback sends the cell to onMove. The board does not mark the shot itself;
 * hits and misses come with the next setParams. Painting and hit testing both start from
 * _gridRect, so a click lands on the cell drawn beneath it.
 */
#include "widgets/multiplayer/boards/battleship_board.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/theme.h"

namespace battleship_board_detail {

struct SeaColors {
  QColor water, ship, hit, miss, sunk, picked, pickedBorder;
};

// Read anew at every paint, so a theme change needs no more than a repaint. `picked` is
// translucent because it is laid over the cell's own fill, which has to show through.
SeaColors seaColors() {
  const bool dark = Theme::instance().isDark();
  QColor picked(0xFF, 0x98, 0x00);
  picked.setAlphaF(dark ? 0.35 : 0.4);
  return dark ? SeaColors{QColor(0x0D, 0x21, 0x37), QColor(0x37, 0x47, 0x4F),
                          QColor(0xEF, 0x53, 0x50), QColor(0x1A, 0x2E, 0x40),
                          QColor(0x1B, 0x5E, 0x20), picked,
                          QColor(0xF5, 0x7C, 0x00)}
              : SeaColors{QColor(0xBB, 0xDE, 0xFB), QColor(0x90, 0xA4, 0xAE),
                          QColor(0xEF, 0x53, 0x50), QColor(0xCF, 0xD8, 0xDC),
                          QColor(0x81, 0xC7, 0x84), picked,
                          QColor(0xF5, 0x7C, 0x00)};
}

QLabel* title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("keepsLanguage", true);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

}  // namespace battleship_board_detail
using namespace battleship_board_detail;

BattleshipGridView::BattleshipGridView(bool target, QWidget* parent)
    : QWidget(parent), _target(target) {
  setObjectName(target ? QStringLiteral("battleshipAttackGrid")
                       : QStringLiteral("battleshipOwnGrid"));
  setMinimumSize(120, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The pick goes even when the same grid is set again, so a refresh between two taps makes the
// player start the shot over.
void BattleshipGridView::setGrid(const BattleshipGrid& grid, bool interactive) {
  _grid = grid;
  _interactive = interactive;
  _pick.clear();
  update();
}

// The edge is cut down to a multiple of ten so that all cells get the same whole number of pixels.
// A 247 × 300 view gives an edge of 240, cells of 24 and a corner at (3, 30). The floor of 10
// keeps a cell at least one pixel wide.
QRect BattleshipGridView::_gridRect() const {
  const int edge = std::max(10, std::min(width(), height()) / 10 * 10);
  return QRect((width() - edge) / 2, (height() - edge) / 2, edge, edge);
}

QRect BattleshipGridView::cellRect(BattleshipCell cell) const {
  const QRect grid = _gridRect();
  const int size = grid.width() / 10;
  return QRect(grid.left() + cell.col * size, grid.top() + cell.row * size, size, size);
}

// Callable from outside, so the range is checked here and not only in the mouse handler; the own
// grid ignores taps. Only the presence of the pick's result matters: the callback gets the cell,
// not the string. The repaint is asked for whether or not a shot came, since a first tap may only
// have moved the mark.
void BattleshipGridView::tapCell(BattleshipCell cell) {
  if (!_target || cell.row < 0 || cell.col < 0 || cell.row > 9 || cell.col > 9) return;
  const std::optional<QString> shot = _pick.tap(cell, _interactive, _grid.shots);
  update();
  if (shot && _onShot) _onShot(cell);
}

void BattleshipGridView::mousePressEvent(QMouseEvent* event) {
  const QRect grid = _gridRect();
  const QPoint at = event->position().toPoint();
  if (!grid.contains(at)) return;
  const int size = std::max(1, grid.width() / 10);
  // The row comes first, as in BattleshipCell. With the corner at x = 3 and cells of 24, a click
  // at x = 100 gives (100 - 3) / 24 = column 4.
  tapCell({std::clamp((at.y() - grid.top()) / size, 0, 9),
           std::clamp((at.x() - grid.left()) / size, 0, 9)});
}

void BattleshipGridView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const SeaColors sea = seaColors();
  const ColorScheme& colors = Theme::instance().colors();
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) {
      const BattleshipCell cell{row, col};
      // One pixel off each side leaves a two-pixel gap between neighbouring fills.
      const QRect at = cellRect(cell).adjusted(1, 1, -1, -1);
      QColor fill = sea.water;
      QString mark;
      QString icon;
      if (!_target && _grid.ships.contains(cell)) fill = sea.ship;
      if (_grid.hits.contains(cell)) {
        fill = sea.hit;
        mark = QStringLiteral("✕");
      } else if (_grid.isMiss(cell)) {
        fill = sea.miss;
        mark = QStringLiteral("·");
      }
      // Tested after the hits so that a sunk cell that is also a hit takes this fill, and its
      // cross gives way to the ship icon.
      if (_target && _grid.sunk.contains(cell)) {
        fill = sea.sunk;
        mark.clear();
        icon = QStringLiteral("directions_boat");
      }
      painter.fillRect(at, fill);
      // An empty pick equals no cell. The mark is laid last, over whatever state the cell has, and
      // replaces its sign.
      if (_target && _pick.cell() == cell) {
        painter.fillRect(at, sea.picked);
        painter.setPen(QPen(sea.pickedBorder, 2));
        painter.drawRect(at.adjusted(1, 1, -1, -1));
        mark.clear();
        icon = QStringLiteral("gps_fixed");
      }
      if (!icon.isEmpty()) {
        // At the smallest view of 120 a cell is 12, its fill 10 and the icon 6 pixels.
        const int side = std::max(6, at.width() * 3 / 5);
        paintMaterialIcon(painter, icon,
                          QRect(at.center() - QPoint(side / 2, side / 2), QSize(side, side)),
                          _pick.cell() == cell ? sea.pickedBorder : colors.onSurface);
      } else if (!mark.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(std::max(8, at.height() * 3 / 5));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(mark == QStringLiteral("✕") ? QColor(Qt::white) : colors.onSurfaceVariant);
        painter.drawText(at, Qt::AlignCenter, mark);
      }
    }
  }
}

BattleshipBoard::BattleshipBoard(const GameBoardParams& params, QWidget* parent)
    : QWidget(parent), _params(params) {
  setObjectName(QStringLiteral("BattleshipBoard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  // The system bars would be hidden in landscape on a phone; a desktop window has none.
  outer->addWidget(new ImmersiveMode(content, this));
  _panes = new QBoxLayout(QBoxLayout::TopToBottom, content);
  _panes->setContentsMargins(8, 8, 8, 8);

  _ownPane = new QWidget(content);
  auto* own = new QVBoxLayout(_ownPane);
  own->setContentsMargins(0, 0, 0, 0);
  own->addWidget(title(QStringLiteral("Moje deska"), _ownPane));
  _own = new BattleshipGridView(false, _ownPane);
  own->addWidget(_own, 1);

  _attackPane = new QWidget(content);
  auto* attack = new QVBoxLayout(_attackPane);
  attack->setContentsMargins(0, 0, 0, 0);
  attack->addWidget(title(QStringLiteral("Útočná deska"), _attackPane));
  _hint = new QLabel(QStringLiteral("Vyber cíl a klikni znovu pro potvrzení střely"), _attackPane);
  _hint->setObjectName(QStringLiteral("battleshipHint"));
  _hint->setProperty("keepsLanguage", true);
  _hint->setWordWrap(true);
  // Orange in both themes, dark enough to read on the light surface.
  auto paintHint = [this] {
    _hint->setStyleSheet(Theme::instance().isDark() ? QStringLiteral("color: #F57C00;")
                                                    : QStringLiteral("color: #B34700;"));
  };
  paintHint();
  connect(&Theme::instance(), &Theme::changed, _hint, paintHint);
  attack->addWidget(_hint);
  _attack = new BattleshipGridView(true, _attackPane);
  attack->addWidget(_attack, 1);

  // The move is written column first, the reverse of BattleshipCell: row 2, column 5 goes out as
  // "5,2". `_params` is read at the moment of the shot, so the callback of the latest setParams is
  // used.
  _attack->setOnShot([this](BattleshipCell cell) {
    // The screen sends it and never fails; the board does not wait for the answer.
    if (_params.onMove) {
      spawn(
          _params.onMove(QString::number(cell.col) + QLatin1Char(',') + QString::number(cell.row)),
          QStringLiteral("board.move"));
    }
  });
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _own->update();
    _attack->update();
  });
  // The panes enter the layout only here, and setParams needs both grids and the hint to exist, so
  // these two calls stay last.
  _arrange();
  setParams(params);
}

void BattleshipBoard::setParams(const GameBoardParams& params) {
  _params = params;
  const BattleshipStates states =
      BattleshipStates::read(params.session.sMyBoardState, params.session.sOpponentBoardState);
  // Every build brings new grids: a pending pick is dropped with the old one.
  _own->setGrid(BattleshipGrid::own(states.own), false);
  // `canAct` rules both the taps and the hint, so the hint shows only while a shot can be made.
  _attack->setGrid(BattleshipGrid::attack(states.opponent), params.canAct);
  _hint->setVisible(params.canAct);
}

// A square board counts as portrait.
bool BattleshipBoard::isLandscape() const { return width() > height(); }

void BattleshipBoard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _arrange();
}

// Taking a widget out of a layout neither deletes nor hides it, and does nothing if it is not
// there, as on the first call. Both are taken out before being added again because the order of
// adding decides which pane comes first.
void BattleshipBoard::_arrange() {
  const bool landscape = isLandscape();
  _panes->removeWidget(_ownPane);
  _panes->removeWidget(_attackPane);
  _panes->setDirection(landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  _panes->addWidget(landscape ? _attackPane : _ownPane, 1);
  _panes->addWidget(landscape ? _ownPane : _attackPane, 1);
}
