#pragma once
// What the chequered boards (chess, draughts) share: the light and dark squares, and the canvas
// that paints the board through its view and turns a click into the displayed row and column.

#include <QColor>
#include <QWidget>
#include <functional>

namespace board_squares {

inline const QColor kLight(0xF0, 0xD9, 0xB5);
inline const QColor kDark(0xB5, 0x88, 0x63);

}  // namespace board_squares

class SquareBoardCanvas : public QWidget {
 public:
  struct Hooks {
    int side = 8;
    // The board's square inside the canvas.
    std::function<QRect(const QRect& area)> boardRect;
    std::function<void(QPainter& painter, const QRect& area)> paint;
    // A click on the displayed cell.
    std::function<void(int row, int col)> tap;
  };
  SquareBoardCanvas(Hooks hooks, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Hooks _hooks;
};
