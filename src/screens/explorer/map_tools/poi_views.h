#pragma once
// The explorer map's points of interest as the map draws them: each category's colour, icon and
// label (Czech in both languages), and the round 36 × 36 marker.

#include <QColor>
#include <QString>
#include <QWidget>

#include "models/explorer/poi_marker.h"

struct PoiCategoryMeta {
  QColor color;
  QString icon;  // a Material icon name
  QString label;
};
PoiCategoryMeta poiCategoryMeta(PoiCategory category);

// A circle in the category's colour over a soft shadow, the white icon in it. Taps reach the map,
// which reports them by the marker's key.
class PoiMarkerView : public QWidget {
 public:
  explicit PoiMarkerView(PoiCategory category, QWidget* parent = nullptr);
  PoiCategory category() const { return _category; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PoiCategory _category;
};
