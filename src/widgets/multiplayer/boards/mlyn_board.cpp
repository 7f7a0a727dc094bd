#include "widgets/multiplayer/boards/mlyn_board.h"

#include <QPainter>

#include "widgets/common/theme.h"

namespace mlyn_board_detail {

const QColor kBoardWood(0xF0, 0xD9, 0xB5);
const QColor kLineInk(0x6B, 0x4F, 0x2A);
const QColor kCaptureRed(0xF4, 0x43, 0x36);
const QColor kTargetGreen(0x4C, 0xAF, 0x50);
const QColor kSelectBlue(0x21, 0x96, 0xF3);

}  // namespace mlyn_board_detail
using namespace mlyn_board_detail;

MlynBoard::MlynBoard(const GameBoardParams& params, QWidget* parent)
    : PointBoard(params, QStringLiteral("MlynBoard"), QStringLiteral("mlynBoardHeader"),
                 mlyn::kSurface, parent) {
  setParams(params);
}

void MlynBoard::_paint(QPainter& painter) const {
  painter.fillRect(QRectF(0, 0, mlyn::kSurface, mlyn::kSurface), kBoardWood);
  painter.setPen(QPen(kLineInk, 3));
  for (int a = 0; a < mlyn::kPoints; ++a) {
    for (const int b : mlyn::links(a)) {
      if (b > a) painter.drawLine(mlyn::centre(a), mlyn::centre(b));
    }
  }
  const QList<QString>& points = _move.position().points;
  for (int i = 0; i < mlyn::kPoints; ++i) {
    const QPointF at = mlyn::centre(i);
    painter.setPen(Qt::NoPen);
    if (_move.captures().contains(i)) {
      painter.setBrush(Theme::withOpacity(kCaptureRed, 0.35));
      painter.drawEllipse(at, 24, 24);
    } else if (_move.targets().contains(i)) {
      painter.setBrush(Theme::withOpacity(kTargetGreen, 0.30));
      painter.drawEllipse(at, 24, 24);
    }
    if (_move.selected() == i) {
      painter.setPen(QPen(kSelectBlue, 3));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(at, 24, 24);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLineInk);
    painter.drawEllipse(at, 5, 5);
    if (points[i] == QStringLiteral("w")) {
      painter.setPen(QPen(QColor(0xAD, 0xB5, 0xBD), 2));
      painter.setBrush(QColor(0xF8, 0xF9, 0xFA));
      painter.drawEllipse(at, 20, 20);
    } else if (points[i] == QStringLiteral("b")) {
      painter.setPen(QPen(Qt::black, 2));
      painter.setBrush(QColor(0x34, 0x3A, 0x40));
      painter.drawEllipse(at, 20, 20);
    }
  }
}
