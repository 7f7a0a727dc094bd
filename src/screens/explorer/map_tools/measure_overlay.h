#pragma once
// The measuring tool's views: the card over the map with the measured total (undo, clear or end,
// the point count and the profile button) and the sheet with the elevation profile of the
// measured line. Their texts are Czech in both languages, like the rest of the tool.

#include <QString>
#include <functional>

#include "models/explorer/explorer_trail_formatters.h"
#include "screens/explorer/map_tools/map_tool_card.h"

class QLabel;
class QPushButton;
class QToolButton;

// The card's distance: from 1000 m kilometres with two decimals ("1.00 km"), below it whole
// metres ("999 m").
QString measureDistanceText(double metres);

class MeasureOverlay : public MapToolCard {
  Q_OBJECT
 public:
  explicit MeasureOverlay(QWidget* parent = nullptr);

  void setState(int points, double totalMetres);

  QLabel* totalLabel() const { return _total; }
  QLabel* countLabel() const { return _count; }
  QToolButton* undoButton() const { return _undo; }
  QToolButton* closeButton() const { return _close; }
  QPushButton* elevationButton() const { return _elevation; }

 signals:
  void undoClicked();
  void closeClicked();
  void elevationClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  int _points = 0;
  QLabel* _icon = nullptr;
  QLabel* _total = nullptr;
  QLabel* _count = nullptr;
  QToolButton* _undo = nullptr;
  QToolButton* _close = nullptr;
  QPushButton* _elevation = nullptr;
};

// The sheet's content: "Výškový profil trasy" over the chart of the profile, 180 px high.
class MeasureElevationSheet : public QWidget {
  Q_OBJECT
 public:
  explicit MeasureElevationSheet(const TrailProfile& profile, QWidget* parent = nullptr);
};
