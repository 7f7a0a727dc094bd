#pragma once
// The cells of a grid-memory round: n columns, 6 between cells, the square kept and centred with a
// 16 margin. While memorising the lit cells are indigo; in recall only the tapped cells show,
// light indigo with an indigo edge. A cell's colour fades to its new one over 200 ms.

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class GridMemoryBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit GridMemoryBoardView(std::function<void(int)> onTap, QWidget* parent = nullptr);

  // The grid's side, the lit cells (none in recall) and the tapped ones.
  void show(int gridSize, const QList<int>& lit, const QList<int>& tapped);
  QRectF cellRect(int cell) const;
  int gridSize() const { return _n; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Look {
    QColor fill, border;
    qreal borderWidth = 1;
  };
  Look _lookOf(int cell) const;
  std::function<void(int)> _onTap;
  int _n = 0;
  QList<int> _lit, _tapped;
  QList<Look> _from;  // each cell's look when the last change began
  QVariantAnimation* _fade;
};
