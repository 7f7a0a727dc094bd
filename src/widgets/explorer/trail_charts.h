#pragma once
// The trail's two line charts over the distance in kilometres: altitude (TrailElevationChart) and
// speed (TrailSpeedChart). A small QPainter chart rather than Qt Charts: the line is a curve of
// a given smoothness and the area below it follows that curve, which Qt Charts' area series (it
// joins the points straight) cannot do. A line of more points than the chart has pixel columns is
// drawn straight through each column's lowest and highest point instead, where no curve could be
// seen. A tooltip follows the mouse to the nearest point.
//
// An empty profile gives a chart of no size.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "models/explorer/explorer_trail_formatters.h"

// A readable step for an axis or a grid over `range`: 1, 2, 5 or 10 times a power of ten (never
// below 1), about a quarter of the range.
double _niceInterval(double range);

class TrailChart : public QWidget {
  Q_OBJECT
 public:
  struct ReferenceLine {
    double y = 0;
    QString label;
    QColor line;
    QColor text;
    bool atTop = true;
  };
  struct Title {
    double value = 0;
    QString text;
  };

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  bool isEmpty() const { return _spots.isEmpty(); }
  // Kilometres and the value.
  const QList<QPointF>& spots() const { return _spots; }
  double minY() const { return _minY; }
  double maxY() const { return _maxY; }
  double maxX() const { return _maxX; }
  double yStep() const { return _niceInterval(_maxY - _minY); }
  double xStep() const { return _niceInterval(_maxX); }
  const QList<ReferenceLine>& referenceLines() const { return _references; }
  // The titles drawn (blank ones left out), lowest first.
  QList<Title> leftTitles() const;
  QList<Title> bottomTitles() const;
  // The two lines of the tooltip of spot `index`.
  virtual QStringList tooltipLines(qsizetype index) const = 0;
  // The spot the tooltip shows, if any.
  std::optional<qsizetype> hoveredSpot() const { return _hovered; }
  // The chart's plot area in its own coordinates.
  QRectF plotArea() const;
  // The points the line is drawn through when the spots outnumber the area's pixel columns: the
  // first and the last spot, and between them each column's lowest and highest spot in their
  // order, in pixels of `area`; a column is a device pixel at `dpr`. A column whose spots lie
  // within a pixel of each other keeps one point, halfway between its lowest and highest.
  QPolygonF _columnExtremes(const QRectF& area, qreal dpr) const;

 protected:
  struct Style {
    double smoothness = 0.25;
    QColor line;
    QColor areaTop;
    QColor areaBottom;
    int leftTitleSize = 10;
    QString leftUnit;
  };
  TrailChart(const TrailProfile& profile, Style style, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

  QList<QPointF> _spots;
  double _minY = 0;
  double _maxY = 0;
  double _maxX = 0;
  QList<ReferenceLine> _references;

 private:
  QPointF toPixel(QPointF spot, const QRectF& area) const;
  // The grid, titles, curve and reference lines; then the tooltip over them.
  void paintChart(QPainter& painter) const;
  void paintTooltip(QPainter& painter, const QRectF& area) const;
  Style _style;
  QPixmap _picture;     // the chart without its tooltip
  QString _pictureKey;  // what it was drawn for
  std::optional<qsizetype> _hovered;
};

// Altitude in metres; dashed lines at the highest and lowest altitude when they lie more than 5 m
// apart.
class TrailElevationChart : public TrailChart {
  Q_OBJECT
 public:
  explicit TrailElevationChart(const TrailProfile& profile, QWidget* parent = nullptr);
  QStringList tooltipLines(qsizetype index) const override;
};

// Speed in km/h from 0 to 15 % above the fastest.
class TrailSpeedChart : public TrailChart {
  Q_OBJECT
 public:
  explicit TrailSpeedChart(const TrailProfile& profile, QWidget* parent = nullptr);
  QStringList tooltipLines(qsizetype index) const override;
};
