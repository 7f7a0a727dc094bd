#pragma once
// The measuring tool's card over the map with the measured total (undo, clear or end, and the
// point count). Its texts are Czech in both languages, like the rest of the tool.

#include <QString>
#include <functional>

#include "screens/explorer/map_tools/map_tool_card.h"

class QLabel;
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

 signals:
  void undoClicked();
  void closeClicked();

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
};
