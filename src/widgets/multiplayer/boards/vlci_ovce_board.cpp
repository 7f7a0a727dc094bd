/*
 * Paints the wolves and sheep board and offers the button that ends a jump chain early. The
 * picture, the button's visibility and the move sent on its click all come from the one move
 * builder, `_move`, so the widget keeps no second copy of the position.
 */
#include "widgets/multiplayer/boards/vlci_ovce_board.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "widgets/common/theme.h"

VlciOvceBoard::VlciOvceBoard(const GameBoardParams& params, QWidget* parent)
    : PointBoard(params, QStringLiteral("VlciOvceBoard"), QStringLiteral("vlciOvceBoardHeader"),
                 vlci_ovce::kSurface, parent) {
  _endChain = new QPushButton(QStringLiteral("Ukončit tah"), this);
  _endChain->setObjectName(QStringLiteral("vlciOvceEndChain"));
  _endChain->setProperty("keepsLanguage", true);
  _endChain->setFlat(true);
  _endChain->hide();
  connect(_endChain, &QPushButton::clicked, this, [this] {
    if (!_params.canAct) return;
    _send(_move.endChain());
  });
  _row()->addWidget(_endChain);
  // Comes last: `_refreshRow` dereferences `_endChain`, and this class's overrides are not reached
  // from the base constructor.
  setParams(params);
}

void VlciOvceBoard::_refreshRow() { _endChain->setVisible(_move.canEndChain(_params.role)); }

void VlciOvceBoard::_paint(QPainter& painter) const {
  painter.fillRect(QRectF(0, 0, vlci_ovce::kSurface, vlci_ovce::kSurface), point_board_inks::kWood);
  painter.setPen(QPen(point_board_inks::kLine, 2));
  const auto& adjacency = vlci_ovce::adjacency();
  for (int a = 0; a < vlci_ovce::kPoints; ++a) {
    for (const int b : adjacency.value(a)) {
      // Draws a link from its lower-numbered end only: points 3 and 8 are joined at a = 3 and
      // skipped at a = 8, so a link listed from both ends is drawn once.
      if (b > a) painter.drawLine(vlci_ovce::centre(a), vlci_ovce::centre(b));
    }
  }
  const QList<int>& chain = _move.chain();
  // A chain of one point has no segment to draw; three points give two.
  if (chain.size() >= 2) {
    painter.setPen(QPen(point_board_inks::kPicked, 4));
    for (int i = 1; i < chain.size(); ++i)
      painter.drawLine(vlci_ovce::centre(chain[i - 1]), vlci_ovce::centre(chain[i]));
  }
  const QList<QString>& points = _move.shownPoints();
  QColor target = point_board_inks::kTarget;
  target.setAlphaF(0.3);
  for (int i = 0; i < vlci_ovce::kPoints; ++i) {
    PointLook look;
    look.dot = point_board_inks::kLine;
    if (_move.targets().contains(i)) look.ring = target;
    if (_move.selected() == i) look.picked = point_board_inks::kPicked;
    if (points[i] == QStringLiteral("w"))
      look.stone = PointLook::Stone{QColor(0x21, 0x25, 0x29), QColor(0x49, 0x50, 0x57)};
    else if (points[i] == QStringLiteral("s"))
      look.stone = PointLook::Stone{QColor(0xF0, 0x8C, 0x00), QColor(0xFF, 0xF9, 0xDB)};
    paintPoint(painter, vlci_ovce::centre(i), look);
  }
}
