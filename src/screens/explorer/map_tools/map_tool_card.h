#pragma once
// The cards the map tools float over the map (the measure card, the search card, the live
// elevation panel): the surface colour, opaque enough to read over the fog, rounded, over a soft
// shadow drawn in the card's own 3 px margin.

#include <QFrame>

class MapToolCard : public QFrame {
 public:
  // `alpha` of the surface colour; `radius` 0 draws square corners.
  explicit MapToolCard(QWidget* parent = nullptr, int alpha = 255, double radius = 12);

  static constexpr int kShadow = 3;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _alpha;
  double _radius;
};
