/*
 * Turns a trail's altitudes into a one-row summary and, when open, a chart below it. The owner
 * calls setTrail with the trail and the wanted fold state; a click on the row or a key press only
 * emits toggled, and the panel changes its look at the next setTrail. The chart is kept between
 * calls as long as its profile stays equal, so repeated updates do not rebuild it needlessly.
 */
#include "screens/explorer/map_tools/elevation_live_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "models/explorer/explorer_trail.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/trail_charts.h"

namespace elevation_live_panel_detail {

QString metres(double value) {
  return QString::number(std::round(value), 'f', 0) + QStringLiteral(" m");
}

}  // namespace elevation_live_panel_detail

// Counts the known altitudes first, which guarantees that the search from the back finds one and
// that *last can be read. With 200, 210, 0 the count is 2 and the search skips the trailing 0, so
// current is 210.
std::optional<LiveElevation> liveElevationOf(const ExplorerTrail& trail) {
  if (!trail.altitudes) return std::nullopt;
  const QList<double>& altitudes = *trail.altitudes;
  if (std::count_if(altitudes.begin(), altitudes.end(), isKnownAltitude) < 2) return std::nullopt;
  LiveElevation live;
  const auto last = std::find_if(altitudes.rbegin(), altitudes.rend(), isKnownAltitude);
  live.current = *last;
  const ElevationChange change = elevationGainLoss(altitudes);
  live.gain = change.gain;
  live.loss = change.loss;
  return live;
}

ElevationLivePanel::ElevationLivePanel(QWidget* parent) : MapToolCard(parent, 230, 12) {
  setObjectName(QStringLiteral("elevationLivePanel"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12 + kShadow, 6 + kShadow, 12 + kShadow, 6 + kShadow);
  column->setSpacing(4);
  _row = new QWidget(this);
  auto* row = new QHBoxLayout(_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // A size above 0 fixes a square for an icon; 0 leaves a text label free to take the width of its
  // text.
  const auto label = [this](int size) {
    auto* made = new QLabel(_row);
    if (size > 0) made->setFixedSize(size, size);
    return made;
  };
  _icon = label(16);
  _altitude = label(0);
  _altitude->setObjectName(QStringLiteral("liveAltitude"));
  _upIcon = label(13);
  _gain = label(0);
  _gain->setObjectName(QStringLiteral("liveGain"));
  _downIcon = label(13);
  _loss = label(0);
  _loss->setObjectName(QStringLiteral("liveLoss"));
  _expand = label(20);
  row->addWidget(_icon);
  row->addSpacing(4);
  row->addWidget(_altitude);
  row->addSpacing(10);
  row->addWidget(_upIcon);
  row->addWidget(_gain);
  row->addSpacing(8);
  row->addWidget(_downIcon);
  row->addWidget(_loss);
  row->addStretch(1);
  row->addWidget(_expand);
  column->addWidget(_row);
}

// A trail with fewer than two known altitudes returns before anything changes, so the previous
// texts, chart and fold state stay. Colours and fonts are read from the theme again on each
// completed call.
void ElevationLivePanel::setTrail(const ExplorerTrail& trail, bool expanded) {
  using elevation_live_panel_detail::metres;
  const std::optional<LiveElevation> live = liveElevationOf(trail);
  if (!live) return;
  _expanded = expanded;
  const ColorScheme& colors = Theme::instance().colors();
  const qreal dpr = devicePixelRatioF();
  _icon->setPixmap(materialIconPixmap(u"terrain", 16, colors.primary, dpr));
  _upIcon->setPixmap(materialIconPixmap(u"arrow_upward", 13, QColor(0x43, 0xA0, 0x47), dpr));
  _downIcon->setPixmap(materialIconPixmap(u"arrow_downward", 13, QColor(0xF5, 0x7C, 0x00), dpr));
  QColor faint = colors.onSurface;
  faint.setAlpha(160);
  // The arrow shows what a press will do: down to fold an open panel, up to open a folded one.
  _expand->setPixmap(
      materialIconPixmap(expanded ? u"expand_more" : u"expand_less", 20, faint, dpr));
  QFont bold = Theme::font(TextStyle::LabelLarge);
  bold.setWeight(QFont::DemiBold);
  _altitude->setFont(bold);
  _altitude->setText(QString::number(std::round(live->current), 'f', 0) +
                     QStringLiteral(" m n.m."));
  _gain->setFont(Theme::font(TextStyle::LabelMedium));
  _loss->setFont(Theme::font(TextStyle::LabelMedium));
  _gain->setText(metres(live->gain));
  _loss->setText(metres(live->loss));
  for (QLabel* text : {_altitude, _gain, _loss})
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurface.name()));
  setAccessibleName(_altitude->text());
  // A folded panel skips the profile computation and takes an empty profile, which also makes the
  // next step remove the chart.
  const TrailProfile profile = expanded ? computeElevationProfile(trail) : TrailProfile();
  const bool chart = profile.size() >= 2;
  // Drops the chart when there is nothing to draw or when the profile differs from the one drawn.
  // Deleting the widget also takes it out of the layout, and the pointer must be cleared because
  // the next step tests it.
  if (!chart || profile != _chartProfile) {
    delete _chart;
    _chart = nullptr;
    _chartProfile.clear();
  }
  // Reached with no chart after a fold, a changed profile or the first opening. Storing the
  // profile beside the chart is what lets the next call recognise equal data.
  if (chart && !_chart) {
    _chart = new TrailElevationChart(profile, this);
    _chart->setObjectName(QStringLiteral("liveElevationChart"));
    _chart->setFixedHeight(100);
    _chart->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    layout()->addWidget(_chart);
    _chartProfile = profile;
  }
}

// Accepting the press makes the panel receive the matching release and keeps the press from
// passing on to the parent widget.
void ElevationLivePanel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ElevationLivePanel::mouseReleaseEvent(QMouseEvent* event) {
  MapToolCard::mouseReleaseEvent(event);
  // The row folds the panel; the chart below it keeps its own pointer for the tooltip.
  if (event->button() == Qt::LeftButton && _row->geometry().contains(event->position().toPoint()))
    emit toggled();
}

// The strong focus policy set in the constructor lets these keys reach the panel; other keys go to
// the base class, so they keep their usual handling.
void ElevationLivePanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    emit toggled();
    return;
  }
  MapToolCard::keyPressEvent(event);
}
