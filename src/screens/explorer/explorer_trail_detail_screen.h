#pragma once
// The page of one recorded trail: a map with the line coloured by speed, the headline figures, a
// grid of statistics (with the heart rate when health data exist for the trail), the elevation
// and the speed charts. Everything is derived from the trail the route hands in; nothing is
// written back. The base layer (street map or imagery) lives only in the page.

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/explorer/explorer_trail.h"
#include "services/health/health_import_service.h"
#include "widgets/map/map_view.h"

class HealthSyncProvider;
class QLabel;
class QToolButton;
class QVBoxLayout;

struct TrailSpeedLines {
  QList<MapPolyline> lines;  // the one line of a trail without times
  MapSegmentedLine path;     // a timed trail: its points, a colour per segment
  QList<double> speeds;      // km/h per point, clamped to 0..80
  double lo = 0;
  double hi = 0;
};

class ExplorerTrailDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    // The heart rate of a trail id; none without health data.
    std::function<std::optional<TrailHeartRate>(const QString& trailId)> heartRate;
    // The tiles of both base layers; the explorer's cached network tiles when none.
    std::shared_ptr<TileProvider> tiles;
    static Services fromRegistry();
  };
  ExplorerTrailDetailScreen(ExplorerTrail trail, Services services, QWidget* parent = nullptr);

  static constexpr double kFitInset = 40;
  static constexpr double kStartZoom = 14;

  // 0 for an empty list; else the element at (n − 1) × p rounded.
  static double _percentile(const QList<double>& ascending, double p);
  // Blue, cyan, green, orange and red from t = 0 to 1.
  static QColor _speedColor(double t);
  // One purple line without time stamps; else a path over the timed points with each segment
  // coloured by its speed between the 5th and 95th percentile (at least 4 km/h apart).
  static TrailSpeedLines _buildPolylines(const ExplorerTrail& trail);
  // The same over the trail's measured segments (trailSegments).
  static TrailSpeedLines _buildPolylines(const ExplorerTrail& trail, const QList<double>& segments);

  MapView* map() const { return _map; }
  bool satellite() const { return _satellite; }
  QToolButton* layerToggle() const { return _toggle; }
  QWidget* speedLegend() const { return _legend; }
  const TrailSpeedLines& speedLines() const { return _lines; }
  // The statistics tiles' label/value pairs and the headline items' values, as shown.
  QList<std::pair<QString, QString>> statTiles() const;
  QStringList heroValues() const;
  QLabel* titleLabel() const { return _title; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _build();
  void _applyLayer();
  void _fitTrail();
  QWidget* _buildMap(bool hasTimes);
  // The layer toggle's face and the speed legend in the scheme's colours and the language.
  void _styleOverlays();

  ExplorerTrail _trail;
  Services _services;
  QList<geo::LatLng> _points;
  QList<double> _segments;  // measured once: the figures, profiles and line all need them
  TrailSpeedLines _lines;
  bool _satellite = false;
  bool _hasTimes = false;
  QLabel* _title = nullptr;
  QWidget* _column = nullptr;
  QVBoxLayout* _columnLayout = nullptr;
  QWidget* _mapBlock = nullptr;
  MapView* _map = nullptr;
  QToolButton* _toggle = nullptr;
  QWidget* _legend = nullptr;
  QWidget* _hero = nullptr;
  QWidget* _grid = nullptr;
};
