#pragma once
// A board drawn on a square surface of its own units (420 for mill and wolves and sheep), scaled
// to the largest square the widget holds, centred across it at its top. Taps come back in surface
// units through the inverse of that scaling, so a board's hit test never sees widget pixels.

#include <QWidget>
#include <functional>

class ScaledSurface : public QWidget {
  Q_OBJECT
 public:
  using Painter = std::function<void(QPainter&)>;
  using Tap = std::function<void(QPointF)>;
  ScaledSurface(double side, Painter paint, Tap tap, QWidget* parent);

  // Where a surface position lies in this widget, and back.
  QPointF toWidget(QPointF surface) const;
  QPointF toSurface(QPointF widget) const;
  double side() const { return _side; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double _scale() const;
  QPointF _origin() const;

  double _side;
  Painter _paint;
  Tap _tap;
};
