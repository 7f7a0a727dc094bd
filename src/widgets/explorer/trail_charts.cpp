/*
 * Draws a trail profile as a line chart with a hover tooltip. The base constructor turns the
 * profile into spots in kilometres, then the subclass constructor derives the value range and
 * reference lines from them; painting and hit testing both map spots to pixels through toPixel().
 * The costly part is painted into a cached pixmap, and the tooltip goes over it on each repaint.
 * Mouse movement changes only the hovered index. The spots must come in order of distance, since
 * the last one sets the axis length and the line is drawn in list order.
 */
#include "widgets/explorer/trail_charts.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "widgets/common/theme.h"

namespace trail_charts_detail {

// Pixels kept free around the plot: the left strip holds the value titles, the bottom one the
// distance titles. plotArea() and the title boxes in paintChart() both rely on them.
constexpr int kLeftReserved = 44;
constexpr int kBottomReserved = 22;
constexpr int kTopPadding = 8;
constexpr int kRightPadding = 8;

QFont sizedFont(TextStyle style, int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font = Theme::font(style);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// The values of multiples of `step` within [low, high]; a tiny tolerance keeps the ends that
// floating point lands a hair outside.
QList<double> multiplesWithin(double low, double high, double step) {
  QList<double> values;
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high)) return values;
  const double eps = step * 1e-9;
  // Each value is computed as k * step rather than by repeated adding, so rounding errors do not
  // build up. For 190 to 310 in steps of 20, k runs from 10 to 15 and gives 200 to 300. The cap of
  // 1000 values ends the loop even for a range that is huge against the step.
  for (double k = std::ceil((low - eps) / step); k * step <= high + eps && values.size() < 1000;
       ++k)
    values << k * step;
  return values;
}

QString kilometres(double km) {
  return QString::number(km, 'f', km < 10 ? 1 : 0) + QStringLiteral(" km");
}

}  // namespace trail_charts_detail

namespace trail_charts_d = trail_charts_detail;

// A range of 120 gives a rough step of 30, magnitude 10 and a normalised 3, hence 20; a range of
// 23 gives 5.75 and hence 5. An empty, negative or non-finite range falls back to 1, so the result
// can be used as a divisor.
double _niceInterval(double range) {
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double rough = range / 4;
  const int exponent = static_cast<int>(std::floor(std::log10(rough)));
  double magnitude = 1;
  // A negative exponent leaves the magnitude at 1, which is what keeps the step from going below
  // 1: a range of 3 has a rough step of 0.75 and still gets 1.
  for (int i = 0; i < exponent; ++i) magnitude *= 10;
  const double normalised = rough / magnitude;
  double step = 10;
  if (normalised <= 1.5)
    step = 1;
  else if (normalised <= 3)
    step = 2;
  else if (normalised <= 7)
    step = 5;
  return step * magnitude;
}

// Points with a non-finite coordinate are dropped, so every later calculation can count on finite
// spots. The distance is divided by 1000 to get kilometres, and tooltipLines() multiplies it back.
// The value range stays at zero here; the subclass constructors set it.
TrailChart::TrailChart(const TrailProfile& profile, Style style, QWidget* parent)
    : QWidget(parent), _style(std::move(style)) {
  setMouseTracking(true);
  for (const ProfilePoint& point : profile) {
    if (std::isfinite(point.x) && std::isfinite(point.y))
      _spots << QPointF(point.x / 1000, point.y);
  }
  if (!_spots.isEmpty()) _maxX = _spots.last().x();
  if (isEmpty()) setFixedSize(0, 0);
}

QSize TrailChart::sizeHint() const { return isEmpty() ? QSize(0, 0) : QSize(320, 180); }

// At the hinted 320 by 180 the plot is 268 by 150 pixels. The lower bound of 1 keeps width and
// height positive when the widget is smaller than its margins.
QRectF TrailChart::plotArea() const {
  return QRectF(
      trail_charts_d::kLeftReserved, trail_charts_d::kTopPadding,
      std::max(1, width() - trail_charts_d::kLeftReserved - trail_charts_d::kRightPadding),
      std::max(1, height() - trail_charts_d::kTopPadding - trail_charts_d::kBottomReserved));
}

// Steps are at least 1 and whole, so rounding only removes floating point noise and no two titles
// read the same.
QList<TrailChart::Title> TrailChart::leftTitles() const {
  QList<Title> titles;
  for (double value : trail_charts_d::multiplesWithin(_minY, _maxY, yStep()))
    titles << Title{value, QString::number(std::round(value), 'f', 0) + _style.leftUnit};
  return titles;
}

QList<TrailChart::Title> TrailChart::bottomTitles() const {
  QList<Title> titles;
  const double step = xStep();
  // A 3 km trail has step 1 and candidates 0, 1, 2 and 3; the first and last are skipped, leaving
  // "1.0 km" and "2.0 km".
  for (double value : trail_charts_d::multiplesWithin(0, _maxX, step)) {
    // The axis ends stay blank.
    if (std::abs(value) < step * 1e-6 || std::abs(value - _maxX) < step * 1e-6) continue;
    titles << Title{value, trail_charts_d::kilometres(value)};
  }
  return titles;
}

// Maps kilometres and value to widget pixels, turning the y axis over because pixels count
// downwards. With a range of 200 to 300 and a plot from y 8 to 158, the value 250 lands on 83. A
// range without extent, such as a single spot at distance 0 or a level track at a whole metre,
// counts as 1 to avoid dividing by zero.
QPointF TrailChart::toPixel(QPointF spot, const QRectF& area) const {
  const double spanX = _maxX > 0 ? _maxX : 1;
  const double spanY = _maxY - _minY > 0 ? _maxY - _minY : 1;
  return QPointF(area.left() + spot.x() / spanX * area.width(),
                 area.bottom() - (spot.y() - _minY) / spanY * area.height());
}

// Only the horizontal distance counts, so the pointer need not be near the line. Of two equally
// near spots the earlier wins, and a repaint is asked for only when the spot changes.
void TrailChart::mouseMoveEvent(QMouseEvent* event) {
  if (isEmpty()) return;
  const QRectF area = plotArea();
  qsizetype nearest = 0;
  double best = INFINITY;
  for (qsizetype i = 0; i < _spots.size(); ++i) {
    const double d = std::abs(toPixel(_spots[i], area).x() - event->position().x());
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  if (_hovered != nearest) {
    _hovered = nearest;
    update();
  }
}

void TrailChart::leaveEvent(QEvent*) {
  _hovered.reset();
  update();
}

void TrailChart::paintEvent(QPaintEvent*) {
  if (isEmpty()) return;
  // The chart itself is kept as a picture: a curve through thousands of spots costs milliseconds
  // to stroke, and the tooltip repaints the chart on every move of the mouse. It is drawn again
  // when what it shows could differ: the size, the pixel ratio, the theme's colours or fonts.
  const ColorScheme& colors = Theme::instance().colors();
  const qreal dpr = devicePixelRatioF();
  // The spots, value range and reference lines are not in the key because they are set during
  // construction only. Code that changes them later has to drop the picture or extend the key, or
  // the old chart stays on screen.
  const QString key = QStringLiteral("%1x%2@%3|%4|%5|%6")
                          .arg(width())
                          .arg(height())
                          .arg(dpr)
                          .arg(colors.outline.rgba())
                          .arg(colors.dark)
                          .arg(Theme::font(TextStyle::LabelSmall).key());
  if (_picture.isNull() || key != _pictureKey) {
    // The pixmap is sized in device pixels and then given the ratio, so paintChart() can work in
    // the widget's own coordinates and still come out sharp. A new pixmap has undefined content,
    // hence the transparent fill before painting.
    _picture = QPixmap(size() * dpr);
    _picture.setDevicePixelRatio(dpr);
    _picture.fill(Qt::transparent);
    QPainter chart(&_picture);
    chart.setRenderHint(QPainter::Antialiasing);
    paintChart(chart);
    _pictureKey = key;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, _picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = plotArea();
  paintTooltip(painter, area);
}

// Walks the spots once, tracking the lowest and highest of the current column, and flushes them
// when the column changes. The first and last spots are added outside the loop so that the line
// keeps its exact ends. Spots at y 50, 20 and 60 in one column are kept as 20, then 60: the
// highest came before the lowest.
QPolygonF TrailChart::_columnExtremes(const QRectF& area, qreal dpr) const {
  QPolygonF kept;
  if (_spots.isEmpty()) return kept;
  // At most two points per column, plus the two ends and a little slack for the area's right edge.
  kept.reserve(2 * qsizetype(std::ceil(area.width() * dpr)) + 4);
  kept << toPixel(_spots.first(), area);
  qsizetype low = -1, high = -1;
  qint64 column = 0;
  QPointF lowAt, highAt;
  const auto flush = [&] {
    // A negative index means that no column has been started, as when there are only one or two
    // spots.
    if (low < 0) return;
    // A column whose spots lie within a pixel of each other is one point: a gentle stretch of the
    // line needs no more, and half the points are half the edges to fill.
    if (low == high || (lowAt.y() - highAt.y()) * dpr < 1) {
      kept << (lowAt + highAt) / 2;
    } else if (low < high) {
      kept << lowAt << highAt;
    } else {
      kept << highAt << lowAt;
    }
  };
  // Both ends are left out, since they are added separately.
  for (qsizetype i = 1; i + 1 < _spots.size(); ++i) {
    const QPointF at = toPixel(_spots[i], area);
    const qint64 c = qint64(std::floor((at.x() - area.left()) * dpr));
    if (low < 0 || c != column) {
      flush();
      column = c;
      low = high = i;
      lowAt = highAt = at;
      continue;
    }
    // On the screen a higher value lies further up: a smaller y.
    if (at.y() > lowAt.y()) {
      low = i;
      lowAt = at;
    }
    if (at.y() < highAt.y()) {
      high = i;
      highAt = at;
    }
  }
  // The loop flushes only when a new column begins, so the last one is still pending here.
  flush();
  if (_spots.size() > 1) kept << toPixel(_spots.last(), area);
  return kept;
}

void TrailChart::paintChart(QPainter& painter) const {
  const ColorScheme& colors = Theme::instance().colors();
  const QRectF area = plotArea();

  // Grid and left titles.
  painter.setFont(trail_charts_d::sizedFont(TextStyle::LabelSmall, _style.leftTitleSize));
  // Grid and titles are painted before the clip is set, because the titles lie outside the plot
  // area and would be cut away.
  for (const Title& title : leftTitles()) {
    const double y = toPixel(QPointF(0, title.value), area).y();
    painter.setPen(QPen(trail_charts_d::withAlpha(colors.outline, 40), 1));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(colors.outline);
    painter.drawText(QRectF(0, y - 8, trail_charts_d::kLeftReserved - 4, 16),
                     Qt::AlignRight | Qt::AlignVCenter, title.text);
  }
  painter.setFont(trail_charts_d::sizedFont(TextStyle::LabelSmall, 10));
  painter.setPen(colors.outline);
  for (const Title& title : bottomTitles()) {
    const double x = toPixel(QPointF(title.value, _minY), area).x();
    painter.drawText(QRectF(x - 30, area.bottom() + 4, 60, trail_charts_d::kBottomReserved - 4),
                     Qt::AlignCenter, title.text);
  }

  painter.save();
  // The smoothed curve can swing past its spots and the wide pen past the edges; the clip holds
  // both inside the plot. It also covers the reference labels and lasts until restore().
  painter.setClipRect(area);
  QPainterPath line;
  // The columns are the picture's own pixels, so a sharper screen keeps more of the spots.
  const qreal dpr = painter.device()->devicePixelRatioF();
  // At the hinted size the switch comes above 268 spots at a pixel ratio of 1, and above 536 at 2.
  if (_spots.size() > area.width() * dpr) {
    // More spots than the area has pixel columns: a curve through them could not be told from
    // straight lines, and stroking thousands of short curves is what the page's first frame
    // spends most on. Each column keeps its lowest and highest spot, in their order, so a spike
    // of a single spot is still drawn to its top; the bevel joins never reach past a spot, as
    // mitred ones would at the steep turns between a column's two ends.
    const QPolygonF kept = _columnExtremes(area, dpr);
    line.addPolygon(kept);
    painter.setPen(QPen(_style.line, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
  } else {
    // The curve through the spots, its control points along the neighbours' direction.
    QPointF previousControl;
    for (qsizetype i = 0; i < _spots.size(); ++i) {
      const QPointF current = toPixel(_spots[i], area);
      const QPointF before = toPixel(_spots[std::max<qsizetype>(0, i - 1)], area);
      const QPointF after = toPixel(_spots[std::min(_spots.size() - 1, i + 1)], area);
      // Each spot's tangent runs parallel to the line between its neighbours and serves the
      // segments on both sides, so they meet without a kink. With neighbours 20 px apart and a
      // smoothness of 0.25, the control points lie 2.5 px to either side. At the ends the spot
      // stands in for its missing neighbour.
      const QPointF tangent = (after - before) / 2 * _style.smoothness;
      if (i == 0) {
        line.moveTo(current);
      } else {
        line.cubicTo(before + previousControl, current - tangent, current);
      }
      previousControl = tangent;
    }
    painter.setPen(QPen(_style.line, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  // The area is closed on a copy: stroking the closed path would also outline the sides and the
  // bottom. It is filled first so that the line lies on top.
  QPainterPath fill = line;
  fill.lineTo(toPixel(_spots.last(), area).x(), area.bottom());
  fill.lineTo(toPixel(_spots.first(), area).x(), area.bottom());
  fill.closeSubpath();
  QLinearGradient gradient(area.topLeft(), area.bottomLeft());
  gradient.setColorAt(0, _style.areaTop);
  gradient.setColorAt(1, _style.areaBottom);
  painter.fillPath(fill, gradient);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(line);

  // Reference lines with their labels inside the area.
  painter.setFont(trail_charts_d::sizedFont(TextStyle::LabelSmall, 9, QFont::DemiBold));
  for (const ReferenceLine& reference : _references) {
    const double y = toPixel(QPointF(0, reference.y), area).y();
    QPen pen(reference.line, 1);
    pen.setDashPattern({4, 5});
    painter.setPen(pen);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(reference.text);
    // The label sits above its line or below it; with atTop set for the maximum and not for the
    // minimum, both keep to the outer side of the curve.
    const QRectF box = reference.atTop ? QRectF(area.left(), y - 14, area.width() - 4, 13)
                                       : QRectF(area.left(), y + 1, area.width() - 4, 13);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, reference.label);
  }
  painter.restore();
}

// Draws straight onto the widget, not into the cached picture, so moving the mouse never makes the
// chart itself be redrawn.
void TrailChart::paintTooltip(QPainter& painter, const QRectF& area) const {
  const ColorScheme& colors = Theme::instance().colors();
  if (_hovered && *_hovered < _spots.size()) {
    const QPointF at = toPixel(_spots[*_hovered], area);
    painter.setPen(QPen(trail_charts_d::withAlpha(colors.outline, 120), 1));
    painter.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(_style.line);
    painter.drawEllipse(at, 4, 4);
    const QStringList lines = tooltipLines(*_hovered);
    QFont bold = Theme::font(TextStyle::LabelMedium);
    bold.setBold(true);
    const QFont small = Theme::font(TextStyle::LabelSmall);
    const QFontMetricsF boldMetrics(bold), smallMetrics(small);
    // The wider of the two lines plus 8 px on each side. value() gives an empty string if a
    // subclass returns fewer than two lines.
    const double w = std::max(boldMetrics.horizontalAdvance(lines.value(0)),
                              smallMetrics.horizontalAdvance(lines.value(1))) +
                     16;
    const double h = boldMetrics.height() + smallMetrics.height() + 10;
    QRectF box(at.x() - w / 2, at.y() - h - 10, w, h);
    // The box normally floats 10 px above the spot; near the top edge it flips to 10 px below.
    if (box.top() < 0) box.moveTop(at.y() + 10);
    // On a 320 px chart an 80 px box for a spot at x 300 would start at 260 and is pushed back to
    // 240. The inner max keeps the upper bound from going negative when the box is wider than the
    // chart, as std::clamp needs its bounds in order.
    box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, width() - w)));
    const QColor background =
        colors.surfaceContainerHigh.isValid() ? colors.surfaceContainerHigh : colors.surface;
    painter.setBrush(background);
    painter.setPen(QPen(trail_charts_d::withAlpha(colors.outline, 60), 1));
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(bold);
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(box.left(), box.top() + 5, w, boldMetrics.height()), Qt::AlignCenter,
                     lines.value(0));
    painter.setFont(small);
    painter.setPen(colors.outline);
    painter.drawText(
        QRectF(box.left(), box.top() + 5 + boldMetrics.height(), w, smallMetrics.height()),
        Qt::AlignCenter, lines.value(1));
  }
}

TrailElevationChart::TrailElevationChart(const TrailProfile& profile, QWidget* parent)
    : TrailChart(profile,
                 Style{0.25, QColor(0x43, 0xA0, 0x47), QColor(0x66, 0xBB, 0x6A, 140),
                       QColor(0xFF, 0xB7, 0x4D, 40), 10, QStringLiteral(" m")},
                 parent) {
  setObjectName(QStringLiteral("trailElevationChart"));
  // first() below needs at least one spot, so an empty profile has to leave here.
  if (isEmpty()) return;
  double minAlt = _spots.first().y(), maxAlt = minAlt;
  for (const QPointF& spot : _spots) {
    minAlt = std::min(minAlt, spot.y());
    maxAlt = std::max(maxAlt, spot.y());
  }
  // A tenth of the height difference is added at both ends, then rounded outwards to whole metres:
  // 200 to 300 m gives an axis from 190 to 310.
  const double pad = 0.1 * (maxAlt - minAlt);
  _minY = std::floor(minAlt - pad);
  _maxY = std::ceil(maxAlt + pad);
  // On a nearly level trail the two dashed lines and their labels would crowd each other, so both
  // are left out.
  if (maxAlt - minAlt > 5) {
    _references << ReferenceLine{maxAlt,
                                 QStringLiteral("▲ %1 m").arg(std::round(maxAlt), 0, 'f', 0),
                                 QColor(0xFB, 0x8C, 0x00, 100), QColor(0xF5, 0x7C, 0x00), true};
    _references << ReferenceLine{minAlt,
                                 QStringLiteral("▼ %1 m").arg(std::round(minAlt), 0, 'f', 0),
                                 QColor(0x42, 0xA5, 0xF5, 100), QColor(0x19, 0x76, 0xD2), false};
  }
}

// An index out of range reads as a spot at zero rather than failing, because value() returns a
// default point.
QStringList TrailElevationChart::tooltipLines(qsizetype index) const {
  const QPointF spot = _spots.value(index);
  return {QString::number(std::round(spot.y()), 'f', 0) + QStringLiteral(" m"),
          formatTrailDistanceMeters(spot.x() * 1000)};
}

TrailSpeedChart::TrailSpeedChart(const TrailProfile& profile, QWidget* parent)
    : TrailChart(profile,
                 Style{0.3, QColor(0x21, 0x96, 0xF3), QColor(0x42, 0xA5, 0xF5, 120),
                       QColor(0x90, 0xCA, 0xF9, 20), 9, QStringLiteral(" km/h")},
                 parent) {
  setObjectName(QStringLiteral("trailSpeedChart"));
  if (isEmpty()) return;
  double maxSpeed = _spots.first().y();
  for (const QPointF& spot : _spots) maxSpeed = std::max(maxSpeed, spot.y());
  _minY = 0;
  // The headroom is rounded up to a whole number: a top speed of 20 km/h gives an axis up to 23,
  // with grid lines every 5.
  _maxY = std::ceil(maxSpeed * 1.15);
}

// Speed keeps one decimal here, while the axis titles are whole numbers.
QStringList TrailSpeedChart::tooltipLines(qsizetype index) const {
  const QPointF spot = _spots.value(index);
  return {QString::number(spot.y(), 'f', 1) + QStringLiteral(" km/h"),
          formatTrailDistanceMeters(spot.x() * 1000)};
}
