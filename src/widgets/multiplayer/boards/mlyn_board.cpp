/*
 * Draws the mill board from the state its move builder holds, while PointBoard handles the header,
 * taps and sending.
 */
#include "widgets/multiplayer/boards/mlyn_board.h"

#include <QPainter>

#include "widgets/common/theme.h"

namespace mlyn_board_detail {

const QColor kCaptureRed(0xF4, 0x43, 0x36);

}  // namespace mlyn_board_detail
using namespace mlyn_board_detail;

MlynBoard::MlynBoard(const GameBoardParams& params, QWidget* parent)
    : PointBoard(params, QStringLiteral("MlynBoard"), QStringLiteral("mlynBoardHeader"),
                 mlyn::kSurface, parent) {
  // Only here do the virtual calls inside setParams reach this class's overrides; in the base
  // constructor they would still be pure.
  setParams(params);
}

void MlynBoard::_paint(QPainter& painter) const {
  painter.fillRect(QRectF(0, 0, mlyn::kSurface, mlyn::kSurface), point_board_inks::kWood);
  painter.setPen(QPen(point_board_inks::kLine, 3));
  for (int a = 0; a < mlyn::kPoints; ++a) {
    for (const int b : mlyn::links(a)) {
      // A pair listed from both ends is drawn once: 4 to 5 at a = 4, but not again at a = 5.
      if (b > a) painter.drawLine(mlyn::centre(a), mlyn::centre(b));
    }
  }
  const QList<QString>& points = _move.shownPoints();
  for (int i = 0; i < mlyn::kPoints; ++i) {
    PointLook look;
    look.dot = point_board_inks::kLine;
    // A capture outranks a target, so a point that is both gets the red ring.
    if (_move.captures().contains(i))
      look.ring = Theme::withOpacity(kCaptureRed, 0.35);
    else if (_move.targets().contains(i))
      look.ring = Theme::withOpacity(point_board_inks::kTarget, 0.30);
    if (_move.selected() == i) look.picked = point_board_inks::kPicked;
    // Any text other than "w" or "b" leaves the point empty.
    if (points[i] == QStringLiteral("w"))
      look.stone = PointLook::Stone{QColor(0xAD, 0xB5, 0xBD), QColor(0xF8, 0xF9, 0xFA)};
    else if (points[i] == QStringLiteral("b"))
      look.stone = PointLook::Stone{Qt::black, QColor(0x34, 0x3A, 0x40)};
    paintPoint(painter, mlyn::centre(i), look);
  }
}
