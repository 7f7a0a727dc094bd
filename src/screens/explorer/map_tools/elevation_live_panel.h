#pragma once
// The live elevation panel of the trail being recorded: the current altitude with the climb and
// descent so far in a row that folds the panel open or shut, and when open the trail's elevation
// chart.
//
// A point without an altitude (stored as 0) takes no part: the current altitude is the last one
// known, and the climb and descent run over known altitudes only, as the trails' statistics do.

#include <optional>

#include "models/explorer/explorer_trail_formatters.h"
#include "screens/explorer/map_tools/map_tool_card.h"

struct ExplorerTrail;
class QLabel;
class TrailElevationChart;

struct LiveElevation {
  double current = 0;
  double gain = 0;
  double loss = 0;
  bool operator==(const LiveElevation&) const = default;
};

// What the panel shows of `trail`; none while it holds fewer than two known altitudes.
std::optional<LiveElevation> liveElevationOf(const ExplorerTrail& trail);

class ElevationLivePanel : public MapToolCard {
  Q_OBJECT
 public:
  explicit ElevationLivePanel(QWidget* parent = nullptr);

  // `trail` must give a value by `liveElevationOf`.
  void setTrail(const ExplorerTrail& trail, bool expanded);

  QLabel* altitudeLabel() const { return _altitude; }
  QLabel* gainLabel() const { return _gain; }
  QLabel* lossLabel() const { return _loss; }
  TrailElevationChart* chart() const { return _chart; }
  bool isExpanded() const { return _expanded; }

 signals:
  void toggled();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool _expanded = false;
  QLabel* _icon = nullptr;
  QLabel* _altitude = nullptr;
  QLabel* _upIcon = nullptr;
  QLabel* _gain = nullptr;
  QLabel* _downIcon = nullptr;
  QLabel* _loss = nullptr;
  QLabel* _expand = nullptr;
  TrailElevationChart* _chart = nullptr;
  TrailProfile _chartProfile;
  QWidget* _row = nullptr;
};
