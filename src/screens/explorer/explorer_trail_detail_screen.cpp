/*
 * Shows one recorded trail as a map above a column of figures and charts. The constructor turns
 * the trail into points, segment lengths and a speed-coloured line, builds the map block once, and
 * then lets _build() fill the rest of the column from the same segments. A theme or language
 * change makes the overlays and everything below the map again, while the map itself keeps its
 * view and chosen layer. The overlays sit in no layout: the map block's resize callback places
 * them, and the page's own resize sets the block's height.
 */
#include "screens/explorer/explorer_trail_detail_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "models/explorer/explorer_trail_formatters.h"
#include "providers/health_sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/explorer/explorer_map_layers.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/trail_charts.h"

namespace trail_detail_detail {

const QColor kStartGreen(0x4C, 0xAF, 0x50);
const QColor kEndRed(0xF4, 0x43, 0x36);
const QColor kNoTimesPurple(0x9C, 0x27, 0xB0, 200);
const QColor kTeal(0x00, 0x89, 0x7B);
const QColor kOrange(0xF5, 0x7C, 0x00);
// Upper limit for a point's speed in km/h: 100 m covered in 2 s would be 180 and counts as 80.
constexpr double kMaxLineKmh = 80;

// Both literals are read as UTF-8. The result is plain text fixed at the moment of the call, which
// is why widgets holding it have to be made again after a language change.
QString tr2(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// A box painted in one colour with rounded corners (the tiles, the legend, the toggle's face).
class RoundedBox : public QWidget {
 public:
  RoundedBox(QColor fill, double radius, QWidget* parent)
      : QWidget(parent), _fill(fill), _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
  }

 private:
  QColor _fill;
  double _radius;
};

// The gradient bar of the five speed colours.
class SpeedBar : public QWidget {
 public:
  explicit SpeedBar(QWidget* parent) : QWidget(parent) { setFixedSize(80, 5); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    // The five stops at 0, 0.25, 0.5, 0.75 and 1 fall exactly on the five colours of
    // _speedColor(), and the gradient blends linearly between them, so the bar matches the colours
    // of the line.
    for (int i = 0; i <= 4; ++i)
      gradient.setColorAt(i / 4.0, ExplorerTrailDetailScreen::_speedColor(i / 4.0));
    painter.fillRect(rect(), gradient);
  }
};

// The two-column grid of statistics tiles: each tile is 2.6 times as wide as it is high, so the
// grid takes the height its width gives; on a wide window no higher than on a phone's, where a
// tile of two short lines would otherwise stand a quarter of the window high.
class TileGrid : public QWidget {
 public:
  using QWidget::QWidget;
  static constexpr double kAspect = 2.6;
  static constexpr int kMaxHeight = 88;

 protected:
  // Works from the width alone. At 400 wide with side margins of 16 and a gap of 12, a column is
  // (400 - 32 - 12) / 2 = 178 and a tile 178 / 2.6, rounded to 68. At 600 wide the tile would be
  // 107 high and is held at 88. The cast needs a QGridLayout to be in place before the first
  // resize event.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    auto* grid = static_cast<QGridLayout*>(layout());
    const QMargins m = grid->contentsMargins();
    const int column = (width() - m.left() - m.right() - grid->horizontalSpacing()) / 2;
    const int height = std::clamp(int(std::lround(column / kAspect)), 1, kMaxHeight);
    for (QWidget* tile :
         findChildren<QWidget*>(QStringLiteral("statTile"), Qt::FindDirectChildrenOnly))
      tile->setFixedHeight(height);
  }
};

// The map's block: the map fills it, the toggle and the legend keep to their corners.
class MapBlock : public QWidget {
 public:
  using QWidget::QWidget;
  // Called after each resize of the block, once the base class has handled it; may be empty.
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
  }
};

// The page's few icons drawn once per process: every page opened draws the same ones, and drawing
// one from its outline costs more than the label it goes into.
QPixmap icon(const QString& name, int size, const QColor& color, qreal dpr) {
  // The key holds everything that changes the pixels: name, size, colour with alpha, and pixel
  // ratio. A new scheme or screen therefore gets its own entry and never a picture in the old
  // colour.
  const QString key = QStringLiteral("trail-detail-icon:%1:%2:%3:%4")
                          .arg(name)
                          .arg(size)
                          .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                          .arg(dpr);
  QPixmap pixmap;
  // The cache may drop entries when it is full, so a miss at any time simply draws the icon again.
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = materialIconPixmap(name, size, color, dpr);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

// The box is 36 square to match the size given in the MapMarker, with the 28 icon centred in it.
// The label has no parent here; it is passed on inside the marker.
QWidget* endpointMarker(const QString& name, const QColor& color) {
  auto* label = new QLabel;
  label->setFixedSize(36, 36);
  label->setAlignment(Qt::AlignCenter);
  label->setPixmap(icon(name, 28, color, 2.0));
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

}  // namespace trail_detail_detail

namespace trail_detail_d = trail_detail_detail;

// Throws std::logic_error when there is no registry. The tiles stay unset, and the constructor
// fills them in.
ExplorerTrailDetailScreen::Services ExplorerTrailDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("ExplorerTrailDetailScreen: no registry");
  Services s;
  // The function may outlive the provider, so it holds a QPointer and answers with no heart rate
  // once the provider is gone.
  QPointer<HealthSyncProvider> health(registry->read<HealthSyncProvider>());
  s.heartRate = [health](const QString& id) -> std::optional<TrailHeartRate> {
    return health ? health->heartRateForTrail(id) : std::nullopt;
  };
  return s;
}

// Picks an existing element and doesn't interpolate. The list must already be sorted ascending.
// With ten values, p = 0.05 gives 0.45, rounded to index 0, and p = 0.95 gives 8.55, rounded to
// index 9, so nothing is trimmed from so short a list.
double ExplorerTrailDetailScreen::_percentile(const QList<double>& ascending, double p) {
  if (ascending.isEmpty()) return 0;
  const qsizetype index = qsizetype(std::round((ascending.size() - 1) * p));
  return ascending[std::clamp<qsizetype>(index, 0, ascending.size() - 1)];
}

QColor ExplorerTrailDetailScreen::_speedColor(double t) {
  static const QColor stops[] = {QColor(0x42, 0xA5, 0xF5), QColor(0x26, 0xC6, 0xDA),
                                 QColor(0x66, 0xBB, 0x6A), QColor(0xFF, 0xA7, 0x26),
                                 QColor(0xEF, 0x53, 0x50)};
  // Written as a negation so that NaN also ends here and never reaches the index below.
  if (!(t > 0)) return stops[0];
  if (t >= 1) return stops[4];
  // With t strictly between 0 and 1, k is 0 to 3 and k + 1 stays within the five stops. For t =
  // 0.3, 4t is 1.2, so k = 1 and f = 0.2: a fifth of the way from cyan to green, which gives (51,
  // 196, 196).
  const int k = int(std::floor(4 * t));
  const double f = 4 * t - k;
  const QColor& a = stops[k];
  const QColor& b = stops[k + 1];
  const auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

TrailSpeedLines ExplorerTrailDetailScreen::_buildPolylines(const ExplorerTrail& trail) {
  return _buildPolylines(trail, trailSegments(trail));
}

// Fills either out.lines or out.path, never both, and leaves both empty for fewer than two points.
// The segments must come from the same trail, with entry i - 1 being the distance in metres from
// point i - 1 to point i.
TrailSpeedLines ExplorerTrailDetailScreen::_buildPolylines(const ExplorerTrail& trail,
                                                           const QList<double>& segments) {
  TrailSpeedLines out;
  const qsizetype points = std::min(trail.lats.size(), trail.lngs.size());
  if (points < 2) return out;
  const auto pointAt = [&](qsizetype i) { return geo::LatLng{trail.lats[i], trail.lngs[i]}; };
  // A single time stamp gives no interval and so no speed; such a trail is drawn like one without
  // times.
  if (!trail.timestamps || trail.timestamps->size() < 2) {
    MapPolyline line;
    for (qsizetype i = 0; i < points; ++i) line.points << pointAt(i);
    line.color = trail_detail_d::kNoTimesPurple;
    line.width = 4;
    out.lines << line;
    return out;
  }
  const QList<qint64>& times = *trail.timestamps;
  // Only points that have a time stamp enter the path. Both counts are at least 2 here, so n is
  // too.
  const qsizetype n = std::min(points, times.size());
  QList<double> speeds(n, 0.0);
  // Each point gets the speed of the segment that ends at it. Time stamps are in milliseconds: 25
  // m in 10 s is 2.5 m/s, times 3.6 makes 9 km/h. A segment missing from the list counts as 0 m.
  for (qsizetype i = 1; i < n; ++i) {
    const double dt = double(times[i] - times[i - 1]) / 1000.0;
    // Equal or backward time stamps would divide by zero or give a negative speed, so the point
    // takes over the speed of the one before it.
    if (dt <= 0) {
      speeds[i] = speeds[i - 1];
      continue;
    }
    const double metres = segments.value(i - 1);
    speeds[i] = std::clamp(metres / dt * 3.6, 0.0, trail_detail_d::kMaxLineKmh);
  }
  // No segment ends at the first point, so it borrows the speed of the second.
  if (n > 1) speeds[0] = speeds[1];
  // Sorted in a copy, because the speeds themselves must stay in the order of the points.
  QList<double> sorted = speeds;
  std::sort(sorted.begin(), sorted.end());
  double lo = _percentile(sorted, 0.05);
  double hi = _percentile(sorted, 0.95);
  // Keeps the scale at least 4 km/h wide, so small variations in a steady walk don't run through
  // all the colours and the division below never meets zero. Bounds of 5 and 6 have the middle 5.5
  // and become 3.5 and 7.5.
  if (hi - lo < 4) {
    const double m = (lo + hi) / 2;
    lo = m - 2;
    hi = m + 2;
  }
  out.path.width = 4;
  out.path.points.reserve(n);
  out.path.colors.reserve(n - 1);
  for (qsizetype i = 0; i < n; ++i) out.path.points << pointAt(i);
  // n points make n - 1 colours, one for each segment. The segment takes the mean of its two ends:
  // with bounds 4 and 24, speeds of 10 and 14 average 12 and give t = 0.4. Means outside the
  // bounds are clamped to plain blue or red.
  for (qsizetype i = 0; i + 1 < n; ++i) {
    const double t = std::clamp(((speeds[i] + speeds[i + 1]) / 2 - lo) / (hi - lo), 0.0, 1.0);
    out.path.colors << _speedColor(t);
  }
  out.speeds = speeds;
  out.lo = lo;
  out.hi = hi;
  return out;
}

ExplorerTrailDetailScreen::ExplorerTrailDetailScreen(ExplorerTrail trail, Services services,
                                                     QWidget* parent)
    : QWidget(parent), _trail(std::move(trail)), _services(std::move(services)) {
  setObjectName(QStringLiteral("ExplorerTrailDetailScreen"));
  if (!_services.tiles) _services.tiles = std::make_shared<CachedNetworkTileProvider>();
  // Latitudes and longitudes are separate lists; only the length they share makes points.
  const qsizetype n = std::min(_trail.lats.size(), _trail.lngs.size());
  for (qsizetype i = 0; i < n; ++i) _points << geo::LatLng{_trail.lats[i], _trail.lngs[i]};
  _segments = trailSegments(_trail);
  _lines = _buildPolylines(_trail, _segments);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  _title->setText(_trail.startedAt.toString(QStringLiteral("d. M. yyyy HH:mm")));
  _title->setObjectName(QStringLiteral("title"));
  layout->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("trailDetailScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _column = new QWidget(scroll);
  _columnLayout = new QVBoxLayout(_column);
  _columnLayout->setContentsMargins(0, 0, 0, 0);
  _columnLayout->setSpacing(0);
  scroll->setWidget(_column);
  layout->addWidget(scroll, 1);

  // The same rule of two time stamps by which _buildPolylines() chooses between the purple line
  // and the speed colours; it decides whether there is a legend.
  const bool hasTimes = _trail.timestamps && _trail.timestamps->size() >= 2;
  // The map block has to be the first item of the column, because _build() removes everything
  // after index 0.
  _mapBlock = _buildMap(hasTimes);
  _columnLayout->addWidget(_mapBlock);
  _build();
  // The page is the connection's context, so the connection ends with it and the lambda can't run
  // on a deleted page.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _styleOverlays();
    _build();
  });
}

QWidget* ExplorerTrailDetailScreen::_buildMap(bool hasTimes) {
  auto* block = new trail_detail_d::MapBlock(_column);
  // Reads the members when it runs, not when it is set, so a legend that was made anew is found as
  // well. The map and the toggle must exist before the block gets its first resize event.
  block->onResize = [this, block] {
    _map->setGeometry(block->rect());
    _toggle->move(block->width() - _toggle->width() - 8, 8);
    if (_legend) _legend->move(8, block->height() - _legend->height() - 8);
  };
  block->setObjectName(QStringLiteral("trailMapBlock"));
  // Set already here and not only by the caller, because _styleOverlays() below makes the legend a
  // child of _mapBlock before this method returns.
  _mapBlock = block;
  _map = new MapView(block);
  _map->setObjectName(QStringLiteral("trailMap"));
  _map->setZoomRange(0, 22);
  // A trail without points opens on a fixed centre, since first() needs a list that isn't empty.
  _map->moveTo(_points.isEmpty() ? geo::LatLng{49.8, 15.5} : _points.first(), kStartZoom);
  _applyLayer();
  if (!_lines.lines.isEmpty()) _map->setPolylines(_lines.lines);
  if (!_lines.path.colors.isEmpty()) _map->setSegmentedLines({_lines.path});
  QList<MapMarker> markers;
  // A trail of one point gets only the start flag; an empty one gets none.
  if (!_points.isEmpty()) {
    markers << MapMarker{
        QStringLiteral("start"),
        _points.first(),
        QSize(36, 36),
        {0.5, 0.5},
        trail_detail_d::endpointMarker(QStringLiteral("flag"), trail_detail_d::kStartGreen),
        trail_detail_d::tr2("Start", "Start"),
        {}};
    if (_points.size() >= 2) {
      markers << MapMarker{
          QStringLiteral("end"),
          _points.last(),
          QSize(36, 36),
          {0.5, 0.5},
          trail_detail_d::endpointMarker(QStringLiteral("sports_score"), trail_detail_d::kEndRed),
          trail_detail_d::tr2("Cíl", "Finish"),
          {}};
    }
  }
  _map->setMarkers(markers);
  // A loop ends where it starts: the two flags may lie over each other, as they do on the map.
  for (const QString& key : {QStringLiteral("start"), QStringLiteral("end")})
    if (QWidget* host = _map->markerWidget(key)) host->setProperty("overlay", true);
  // Until the map reports ready it stands at the first point with the start zoom; only then is the
  // view fitted to the whole trail.
  connect(_map, &MapView::mapReady, this, [this] { _fitTrail(); });

  _toggle = new QToolButton(block);
  _toggle->setObjectName(QStringLiteral("mapLayerToggle"));
  _toggle->setProperty("overlay", true);  // floats over the map's corner
  _toggle->setAutoRaise(false);
  _toggle->setFixedSize(40, 40);
  _toggle->setIconSize(QSize(22, 22));
  // The toggle's icon and name depend on the layer, so they are set again after each switch.
  connect(_toggle, &QToolButton::clicked, this, [this] {
    _satellite = !_satellite;
    _applyLayer();
    _styleOverlays();
  });
  // Must be set before _styleOverlays(), which reads it to decide on the legend.
  _hasTimes = hasTimes;
  _styleOverlays();
  return block;
}

void ExplorerTrailDetailScreen::_styleOverlays() {
  const ColorScheme& colors = Theme::instance().colors();
  _toggle->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }")
          .arg(trail_detail_d::withAlpha(colors.surface, 220).name(QColor::HexArgb)));
  // The face shows the layer a click leads to, not the current one: the map icon over imagery, the
  // satellite icon over the street map.
  _toggle->setIcon(
      QIcon(trail_detail_d::icon(_satellite ? QStringLiteral("map") : QStringLiteral("satellite"),
                                 22, colors.onSurface, devicePixelRatioF())));
  _toggle->setAccessibleName(_satellite ? trail_detail_d::tr2("Mapa", "Street map")
                                        : trail_detail_d::tr2("Satelit", "Satellite"));
  _toggle->setToolTip(_toggle->accessibleName());

  // Without times the line has no speed colours to explain, so _legend stays null and the resize
  // callback skips it.
  if (!_hasTimes) return;
  // The legend is small: made again in the scheme's colours rather than repainted piece by piece.
  delete _legend;
  auto* legend =
      new trail_detail_d::RoundedBox(trail_detail_d::withAlpha(colors.surface, 210), 6, _mapBlock);
  legend->setObjectName(QStringLiteral("speedLegend"));
  legend->setProperty("overlay", true);
  auto* column = new QVBoxLayout(legend);
  column->setContentsMargins(8, 6, 8, 4);
  column->setSpacing(2);
  column->addWidget(new trail_detail_d::SpeedBar(legend));
  auto* words = new QHBoxLayout;
  words->setSpacing(8);
  const QFont small = Theme::font(TextStyle::LabelSmall);
  // Czech in both languages, as on the map itself.
  for (const QString& word : {QStringLiteral("Pomalu"), QStringLiteral("Rychle")}) {
    auto* label = new QLabel(word, legend);
    label->setFont(small);
    words->addWidget(label);
    // The stretch after the first word pushes the second to the right edge, so slow stands under
    // the blue end of the bar and fast under the red.
    if (word == QStringLiteral("Pomalu")) words->addStretch();
  }
  column->addLayout(words);
  // The legend is placed from the block's bottom edge, so it needs its final height first. It must
  // also be shown explicitly, because a child added to a parent that is already visible stays
  // hidden.
  legend->adjustSize();
  legend->move(8, _mapBlock->height() - legend->height() - 8);
  legend->show();
  _legend = legend;
}

// Hands the map a list with just the chosen base layer. Both layers draw on the same tile
// provider, so switching doesn't create another.
void ExplorerTrailDetailScreen::_applyLayer() {
  const MapLayer layer = _satellite ? MapLayer::ortofoto : MapLayer::osm;
  _map->setTileLayers({MapTileLayer{mapLayerText(layer), tileSourceOf(layer), _services.tiles}});
}

void ExplorerTrailDetailScreen::_fitTrail() {
  // A single point has no extent to fit, so the start view remains.
  if (_points.size() < 2) return;
  double north = _points.first().lat, south = north;
  double east = _points.first().lng, west = east;
  for (const geo::LatLng& p : _points) {
    north = std::max(north, p.lat);
    south = std::min(south, p.lat);
    east = std::max(east, p.lng);
    west = std::min(west, p.lng);
  }
  // The inset of 40 on each side leaves room for the flags, which are 36 wide and centred on their
  // points, so they reach 18 beyond them.
  const int inset = int(kFitInset);
  _map->fitBounds(geo::GeoBox{north, south, east, west}, QMargins(inset, inset, inset, inset));
}

// Runs from the constructor and again on each theme or language change. It recomputes the figures
// from the unchanged trail and sets _hero and _grid to the new widgets.
void ExplorerTrailDetailScreen::_build() {
  // Everything below the map is made again on a language change.
  while (_columnLayout->count() > 1) {
    // takeAt() gives up the layout's ownership, so the item and its widget are both deleted here.
    // The closing stretch has no widget, and deleting a null pointer does nothing.
    QLayoutItem* item = _columnLayout->takeAt(1);
    delete item->widget();
    delete item;
  }
  const ColorScheme& colors = Theme::instance().colors();
  const TrailStats stats = computeTrailStats(_trail, _segments);
  const TrailProfile elevation = computeElevationProfile(_trail, _segments);
  const TrailProfile speed = computeSpeedProfile(_trail, _segments);
  // The pace can be missing even when there is an average speed, so it is tested on its own
  // wherever it is shown.
  const std::optional<QString> pace =
      stats.avgSpeedKmh ? formatPace(*stats.avgSpeedKmh) : std::nullopt;

  // The headline band.
  auto* hero = new QFrame(_column);
  hero->setObjectName(QStringLiteral("trailHero"));
  hero->setStyleSheet(
      QStringLiteral("#trailHero { background: %1; border-bottom: 1px solid %2; }")
          .arg(trail_detail_d::withAlpha(colors.primaryContainer, 45).name(QColor::HexArgb),
               trail_detail_d::withAlpha(colors.outlineVariant, 120).name(QColor::HexArgb)));
  auto* heroRow = new QHBoxLayout(hero);
  heroRow->setContentsMargins(12, 14, 12, 14);
  heroRow->setSpacing(0);
  // The distance is always there; duration and pace join only when the trail yields them, so the
  // band holds one to three items.
  QList<std::tuple<QString, QString, QColor>> heroItems{
      {trail_detail_d::tr2("Vzdálenost", "Distance"),
       formatTrailDistanceMeters(stats.distanceMeters), colors.primary}};
  if (stats.durationMs)
    heroItems.append({trail_detail_d::tr2("Doba", "Duration"),
                      formatTrailDuration(*stats.durationMs), trail_detail_d::kTeal});
  if (stats.avgSpeedKmh && pace)
    heroItems.append({trail_detail_d::tr2("Tempo", "Pace"), *pace, trail_detail_d::kOrange});
  // A divider goes before each item but the first. The items share the width equally through their
  // stretch of 1, while the dividers keep their single pixel.
  for (qsizetype i = 0; i < heroItems.size(); ++i) {
    if (i > 0) {
      auto* divider = new QFrame(hero);
      divider->setFrameShape(QFrame::VLine);
      divider->setFixedWidth(1);
      divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.outlineVariant.name()));
      heroRow->addWidget(divider);
    }
    const auto& [label, value, color] = heroItems[i];
    auto* item = new QWidget(hero);
    auto* lines = new QVBoxLayout(item);
    lines->setContentsMargins(4, 0, 4, 0);
    lines->setSpacing(2);
    auto* v = new QLabel(value, item);
    v->setObjectName(QStringLiteral("heroValue"));
    QFont big = Theme::font(TextStyle::TitleLarge);
    big.setBold(true);
    v->setFont(big);
    v->setAlignment(Qt::AlignCenter);
    // The pace's orange reads below 3:1 on the light surface: the light scheme takes the darker
    // orange of the same hue.
    const bool lightOrange = color == trail_detail_d::kOrange && !colors.dark;
    setTextInk(v, lightOrange ? QColor(0xE6, 0x51, 0x00) : color);
    auto* l = new QLabel(label, item);
    l->setFont(Theme::font(TextStyle::LabelSmall));
    l->setAlignment(Qt::AlignCenter);
    setTextRole(l, TextRole::secondary);
    lines->addWidget(v);
    lines->addWidget(l);
    heroRow->addWidget(item, 1);
  }
  _columnLayout->addWidget(hero);
  _hero = hero;

  // The statistics grid.
  QList<std::pair<QString, QString>> tiles{{trail_detail_d::tr2("Vzdálenost", "Distance"),
                                            formatTrailDistanceMeters(stats.distanceMeters)}};
  if (stats.durationMs)
    tiles.append({trail_detail_d::tr2("Doba", "Duration"), formatTrailDuration(*stats.durationMs)});
  if (stats.avgSpeedKmh)
    tiles.append(
        {trail_detail_d::tr2("⌀ rychlost", "Avg speed"), formatSpeedKmh(*stats.avgSpeedKmh)});
  if (pace) tiles.append({trail_detail_d::tr2("Tempo", "Pace"), *pace});
  if (stats.maxSpeedKmh)
    tiles.append(
        {trail_detail_d::tr2("Max rychlost", "Max speed"), formatSpeedKmh(*stats.maxSpeedKmh)});
  if (stats.elevationGain)
    tiles.append(
        {trail_detail_d::tr2("Převýšení ↗", "Elevation ↗"), formatElevation(*stats.elevationGain)});
  if (stats.elevationLoss)
    tiles.append(
        {trail_detail_d::tr2("Klesání ↘", "Descent ↘"), formatElevation(*stats.elevationLoss)});
  if (stats.avgAccuracy) {
    tiles.append({trail_detail_d::tr2("⌀ přesnost", "Avg accuracy"),
                  QStringLiteral("±%1 m").arg(std::llround(*stats.avgAccuracy))});
  }
  // Both an unset service and a trail without heart data simply leave the tile out.
  if (_services.heartRate) {
    if (const std::optional<TrailHeartRate> heart = _services.heartRate(_trail.id)) {
      tiles.append(
          {trail_detail_d::tr2("Tep (min/prům/max)", "Heart rate (min/avg/max)"),
           QStringLiteral("%1 / %2 / %3").arg(heart->min).arg(heart->avg).arg(heart->max)});
    }
  }
  // Added without a condition, like the distance, so the grid has at least two tiles and a full
  // first row.
  tiles.append({trail_detail_d::tr2("Počet bodů", "Points"), QString::number(stats.pointCount)});
  auto* grid = new trail_detail_d::TileGrid(_column);
  grid->setObjectName(QStringLiteral("trailSummary"));
  auto* gridLayout = new QGridLayout(grid);
  gridLayout->setContentsMargins(16, 16, 16, 8);
  gridLayout->setSpacing(12);
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    auto* tile = new trail_detail_d::RoundedBox(colors.surfaceContainerHighest, 12, grid);
    // The name matters: TileGrid finds the tiles by it to set their height, and statTiles() finds
    // them by it to read them. For TileGrid they must also be direct children of the grid.
    tile->setObjectName(QStringLiteral("statTile"));
    auto* lines = new QVBoxLayout(tile);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(2);
    auto* l = new QLabel(tiles[i].first, tile);
    l->setObjectName(QStringLiteral("statLabel"));
    l->setFont(Theme::font(TextStyle::LabelSmall));
    setTextRole(l, TextRole::secondary);
    auto* v = new QLabel(tiles[i].second, tile);
    v->setObjectName(QStringLiteral("statValue"));
    v->setFont(Theme::font(TextStyle::TitleMedium));
    lines->addStretch();
    lines->addWidget(l);
    lines->addWidget(v);
    lines->addStretch();
    // Fills row by row: the fifth tile, i = 4, goes to row 2, column 0.
    gridLayout->addWidget(tile, int(i / 2), int(i % 2));
  }
  // Equal stretch keeps both columns the same width, which TileGrid assumes when it halves the
  // width to get a tile's height.
  gridLayout->setColumnStretch(0, 1);
  gridLayout->setColumnStretch(1, 1);
  _columnLayout->addWidget(grid);
  _grid = grid;

  // Adds one titled chart to the end of the column, so the order of the calls is the order on the
  // page. The chart arrives without a parent and is owned by the box from setParent() on. Its
  // object name must be set already, as the box's name is derived from it.
  const auto section = [&](const QString& icon, const QString& title, TrailChart* chart,
                           int height) {
    auto* box = new QWidget(_column);
    box->setObjectName(chart->objectName() + QStringLiteral("Section"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(16, 12, 16, 8);
    lines->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* iconLabel = new QLabel(box);
    // The qualified name is needed, because the lambda's own parameter hides the icon() function.
    iconLabel->setPixmap(trail_detail_d::icon(icon, 16, colors.outline, devicePixelRatioF()));
    auto* titleLabel = new QLabel(title, box);
    titleLabel->setFont(Theme::font(TextStyle::LabelLarge));
    setTextRole(titleLabel, TextRole::secondary);
    header->addWidget(iconLabel);
    header->addWidget(titleLabel, 1);
    lines->addLayout(header);
    chart->setParent(box);
    chart->setMinimumHeight(height);
    chart->setMaximumHeight(height);
    lines->addWidget(chart);
    _columnLayout->addWidget(box);
  };
  if (!elevation.isEmpty()) {
    QString title = trail_detail_d::tr2("Převýšení ↗", "Elevation ↗");
    // The text is shared with the climb tile, whose arrow marks the upward direction; the chart
    // shows the whole profile, so the arrow is taken off.
    title.remove(QStringLiteral(" ↗"));
    section(QStringLiteral("terrain"), title, new TrailElevationChart(elevation), 180);
  }
  // When there is no speed chart to close the page, a plain gap of 24 takes its place.
  if (!speed.isEmpty()) {
    section(QStringLiteral("speed"), trail_detail_d::tr2("⌀ rychlost", "Avg speed"),
            new TrailSpeedChart(speed), 160);
  } else {
    auto* spacer = new QWidget(_column);
    spacer->setObjectName(QStringLiteral("bottomSpacer"));
    spacer->setFixedHeight(24);
    _columnLayout->addWidget(spacer);
  }
  // Takes up any spare height, so that the sections stay together at the top in a tall window.
  _columnLayout->addStretch();
}

void ExplorerTrailDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measured on the whole window, not on this page: a window 800 high gives the map 320, and one
  // 250 high would give 100 and is raised to 120. The new height reaches the map and its overlays
  // through the block's own resize event.
  const int height = std::max(120, int(0.4 * window()->height()));
  _mapBlock->setFixedHeight(height);
}

// The base class handles the event first. The overlays and the column hold texts fixed when they
// were made, so a language change makes both again.
void ExplorerTrailDetailScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  _styleOverlays();
  _build();
}

// Reads the texts back from the widgets, not from the trail, so the result is what the page shows
// at that moment. The pairs come in the order the tiles were added; without a grid the list is
// empty.
QList<std::pair<QString, QString>> ExplorerTrailDetailScreen::statTiles() const {
  QList<std::pair<QString, QString>> rows;
  if (!_grid) return rows;
  for (QWidget* tile : _grid->findChildren<QWidget*>(QStringLiteral("statTile"))) {
    auto* l = tile->findChild<QLabel*>(QStringLiteral("statLabel"));
    auto* v = tile->findChild<QLabel*>(QStringLiteral("statValue"));
    if (l && v) rows << std::pair{l->text(), v->text()};
  }
  return rows;
}

// Reads the headline labels back in the same way, with the distance first and without the
// captions; empty when there is no band.
QStringList ExplorerTrailDetailScreen::heroValues() const {
  QStringList values;
  if (!_hero) return values;
  for (QLabel* v : _hero->findChildren<QLabel*>(QStringLiteral("heroValue"))) values << v->text();
  return values;
}
