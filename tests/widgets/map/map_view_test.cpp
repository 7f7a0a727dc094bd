// The map view: tiles asked up to the native zoom and enlarged above it, failed tiles left blank
// and not asked again, a new layer key dropping the old tiles; the fog painted offscreen (clear in
// a cell, black at alpha 178 outside, absent beyond ±85°), a circle sized in metres, markers
// upright on a turned map; taps (the topmost marker first), long presses, Tab and Enter on markers;
// every gesture's camera change named by its source, rotation switchable, and the capped fit.

#include "widgets/map/map_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <functional>
#include <stdexcept>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/explorer/explorer_map_layers.h"
#include "support/painted_area.h"
#include "support/wait_until.h"

using testing_support::paintedArea;
using testing_support::waitUntil;

namespace {

// Plain tiles of one colour, answered on the next turn of the event loop; `failing` tiles throw.
class PlainTiles : public TileProvider {
 public:
  explicit PlainTiles(QColor color) : color(color) {}
  QCoro::Task<QImage> image(QUrl url, QString) override {
    asked << url.path();
    const bool fail = failing;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (fail) throw std::runtime_error("no such tile");
    QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
    tile.fill(color);
    co_return tile;
  }
  QColor color;
  bool failing = false;
  QStringList asked;
};

MapTileLayer plainLayer(const QString& key, std::shared_ptr<PlainTiles> tiles) {
  MapTileLayer layer;
  layer.key = key;
  layer.source.base = QStringLiteral("http://tiles.test");
  layer.source.path = QStringLiteral("/{z}/{x}/{y}.png");
  layer.provider = std::move(tiles);
  return layer;
}

// A square "cell" of about 140 × 90 m around a point.
QList<geo::LatLng> cellAround(geo::LatLng c, double half = 0.0006) {
  return {{c.lat + half, c.lng - half},
          {c.lat + half, c.lng + half},
          {c.lat - half, c.lng + half},
          {c.lat - half, c.lng - half}};
}

MapPolygon fogWith(const QList<QList<geo::LatLng>>& holes) {
  MapPolygon fog;
  fog.points = {{85, -180}, {85, 180}, {-85, 180}, {-85, -180}};
  fog.holes = holes;
  fog.fill = QColor(0, 0, 0, 178);
  return fog;
}

// Sends one mouse event with its own timestamp, so a fling's speed is what the test says.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
           quint64 ms, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, held, modifiers);
  event.setTimestamp(ms);
  QApplication::sendEvent(w, &event);
}

void drag(QWidget* w, QPointF from, QPointF to, Qt::MouseButton button, quint64 startMs, int steps,
          int msPerStep, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  mouse(w, QEvent::MouseButtonPress, from, button, button, startMs, modifiers);
  for (int i = 1; i <= steps; ++i)
    mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button,
          startMs + quint64(i * msPerStep), modifiers);
  mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton,
        startMs + quint64(steps * msPerStep), modifiers);
}

// A marker view: a red upright bar in the middle of its box.
class BarMarker : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(width() / 2 - 2, 0, 4, height()), QColor(255, 0, 0));
  }
};

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map.resize(400, 300);
    map.moveTo({50, 15}, 15);
    map.show();
    QObject::connect(&map, &MapView::cameraChanged, &map,
                     [this](const geo::Camera&, CameraChangeSource source) { sources << source; });
    QObject::connect(&map, &MapView::tapped, &map, [this](geo::LatLng p) { taps << p; });
    QObject::connect(&map, &MapView::longPressed, &map,
                     [this](geo::LatLng p) { longPresses << p; });
    QObject::connect(&map, &MapView::markerTapped, &map,
                     [this](const QString& k) { markerTaps << k; });
  }
  // Paints, waits for every asked tile, paints again.
  QImage settled() {
    map.grab();
    EXPECT_TRUE(waitUntil([this] { return map.pendingTiles() == 0; }));
    return map.grab().toImage();
  }
  MapView map;
  QList<CameraChangeSource> sources;
  QList<geo::LatLng> taps;
  QList<geo::LatLng> longPresses;
  QStringList markerTaps;
};

}  // namespace

TEST_F(MapViewTest, TilesUpToZoom19ThenEnlargedAndFailedOnesNotAskedAgain) {
  struct Case {
    double zoom;
    int tileZoom;
  };
  for (const Case& c : {Case{12, 12}, Case{15.4, 15}, Case{19, 19}, Case{20.3, 19}, Case{21, 19}}) {
    SCOPED_TRACE(c.zoom);
    // A layer of its own each time, so no tile is held from before.
    auto tiles = std::make_shared<PlainTiles>(Qt::white);
    map.setTileLayers({plainLayer(QStringLiteral("base %1").arg(c.zoom), tiles)});
    map.moveTo({50, 15}, c.zoom);
    const QImage shot = settled();
    ASSERT_FALSE(tiles->asked.isEmpty());
    for (const QString& path : tiles->asked)
      EXPECT_TRUE(path.startsWith(QStringLiteral("/%1/").arg(c.tileZoom))) << path.toStdString();
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(Qt::white)) << "the tiles cover the view";
  }

  // Failed tiles stay blank and are not asked again frame after frame.
  auto broken = std::make_shared<PlainTiles>(Qt::white);
  broken->failing = true;
  map.setTileLayers({plainLayer("broken", broken)});
  map.moveTo({10, 10}, 9);
  const QImage blank = settled();
  const qsizetype asked = broken->asked.size();
  ASSERT_GT(asked, 0);
  EXPECT_NE(blank.pixelColor(200, 150), QColor(Qt::white));
  for (int i = 0; i < 3; ++i) map.grab();
  EXPECT_EQ(broken->asked.size(), asked);

  // Loaded tiles are not asked again either; a layer of another key starts afresh.
  auto first = std::make_shared<PlainTiles>(Qt::white);
  map.setTileLayers({plainLayer("one", first)});
  settled();
  const qsizetype loaded = first->asked.size();
  map.grab();
  EXPECT_EQ(first->asked.size(), loaded);
  auto second = std::make_shared<PlainTiles>(QColor(0, 0, 255));
  map.setTileLayers({plainLayer("two", second)});
  const QImage blue = settled();
  EXPECT_EQ(second->asked.size(), loaded);
  EXPECT_EQ(blue.pixelColor(200, 150), QColor(0, 0, 255));
}

TEST_F(MapViewTest, FogIsClearInACellDarkOutsideAndAbsentBeyond85Degrees) {
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});
  map.setPolygons({fogWith({cellAround({50, 15})})});
  const QImage shot = settled();
  const QColor fogged(77, 77, 77);  // white under black at alpha 178
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
  };
  EXPECT_TRUE(near(shot.pixelColor(200, 150), Qt::white)) << "the cell is a hole in the fog";
  EXPECT_TRUE(near(shot.pixelColor(20, 20), fogged));
  EXPECT_TRUE(near(shot.pixelColor(380, 280), fogged));

  // No cells: fog everywhere between the edges; beyond 85° the map shows unfogged.
  map.setPolygons({fogWith({})});
  map.moveTo({85, 15}, 8);
  const QImage north = settled();
  const double edge = map.camera().toScreen({85, 15}).y();
  ASSERT_NEAR(edge, 150, 1);
  EXPECT_TRUE(near(north.pixelColor(200, int(edge) - 20), Qt::white));
  EXPECT_TRUE(near(north.pixelColor(200, int(edge) + 20), fogged));

  // Pans within the fog picture's margin reuse it, pans beyond it make it again: either way the
  // hole stays on the cell.
  map.resize(1000, 300);
  map.setPolygons({fogWith({cellAround({50, 15})})});
  map.moveTo({50, 15}, 15);
  settled();
  for (int step = 0; step < 5; ++step) {
    drag(&map, {500, 150}, {400, 150}, Qt::LeftButton, 1000 + step * 1000, 4, 200);
    const QPointF cell = map.camera().toScreen({50, 15});
    ASSERT_NEAR(cell.x(), 400 - 100 * step, 1e-6);
    const QImage panned = settled();
    EXPECT_TRUE(near(panned.pixelColor(cell.toPoint() + QPoint(4, 0)), Qt::white))
        << "after pan " << step;
    EXPECT_TRUE(near(panned.pixelColor(cell.toPoint() + QPoint(60, 0)), fogged))
        << "after pan " << step;
  }
}

TEST_F(MapViewTest, AZoomBackShowsTheFogAsItIsNow) {
  // The fog of a zoom level seen before is laid again: after a pan at another zoom it still sits
  // on the cells, and cells that changed meanwhile show as they are now.
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});
  const geo::LatLng first{50, 15}, second{50.002, 15.003};
  map.setPolygons({fogWith({cellAround(first)})});
  settled();
  const auto isClear = [](const QImage& shot, QPointF at) {
    return shot.pixelColor(at.toPoint()).lightness() > 240;
  };
  struct Case {
    const char* name;
    bool panAtTheOtherZoom;
    bool cellsChange;
  };
  const Case cases[] = {
      {"a pan at the other zoom", true, false},
      {"the cells changed at the other zoom", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.setPolygons({fogWith({cellAround(first)})});
    map.moveTo(first, 15);
    settled();
    map.moveTo(first, 16);
    settled();
    if (c.panAtTheOtherZoom) {
      drag(&map, {200, 150}, {120, 110}, Qt::LeftButton, 1000, 4, 200);
      settled();
    }
    if (c.cellsChange) map.setPolygons({fogWith({cellAround(second)})});
    map.moveTo(map.camera().center, 15);
    // The very frame after the notch shows the cells as they are now (its tiles are held).
    const QImage back = c.cellsChange ? map.grab().toImage() : settled();
    const geo::LatLng cleared = c.cellsChange ? second : first;
    EXPECT_TRUE(isClear(back, map.camera().toScreen(cleared)));
    if (c.cellsChange) {
      EXPECT_FALSE(isClear(back, map.camera().toScreen(first)));
    }
  }
}

TEST_F(MapViewTest, TheFogLiesOverTheTilesAsTheyAreNow) {
  // The base layer's tiles go into the fog's picture: tiles that arrive after it was made,
  // another base layer, a zoom between whole levels, a notch back to a level made with the old
  // layer, a pan beyond the picture, a picture between the tiles and the fog and a turned map
  // all show the tiles as they are now beneath the fog, with no seam between them.
  const geo::LatLng cell{50, 15};
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
  };
  // Black at alpha 178 over a colour leaves 77/255 of it.
  const auto fogged = [](QColor c) {
    return QColor(c.red() * 77 / 255, c.green() * 77 / 255, c.blue() * 77 / 255);
  };
  const auto expectShows = [&](QColor ground, const char* step) {
    SCOPED_TRACE(step);
    const QImage shot = settled();
    const QPoint hole = map.camera().toScreen(cell).toPoint();
    if (shot.rect().contains(hole)) {
      EXPECT_TRUE(near(shot.pixelColor(hole), ground)) << "the cell shows the tile";
    }
    // Every pixel of a row and a column on the far side of the cell: the fog over the tile, no
    // seam.
    const int row = hole.y() < shot.height() / 2 ? shot.height() - 10 : 10;
    const int column = hole.x() < shot.width() / 2 ? shot.width() - 10 : 10;
    int off = 0;
    for (int x = 0; x < shot.width(); ++x) off += !near(shot.pixelColor(x, row), fogged(ground));
    for (int y = 0; y < shot.height(); ++y)
      off += !near(shot.pixelColor(column, y), fogged(ground));
    EXPECT_EQ(off, 0);
  };
  map.setPolygons({fogWith({cellAround(cell)})});
  map.grab();  // the picture is made before any tile has arrived
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});
  expectShows(Qt::white, "tiles arriving after the picture");

  map.setTileLayers({plainLayer("other", std::make_shared<PlainTiles>(Qt::red))});
  expectShows(Qt::red, "another base layer");
  map.moveTo(cell, 15.5);
  expectShows(Qt::red, "between whole zoom levels");
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});
  map.moveTo(cell, 15);
  expectShows(Qt::white, "a notch back to a level last made with the other layer");

  map.resize(1000, 300);
  map.setGestures(kAllMapGestures & ~MapGestures(MapGesture::fling));
  // A frame after each drag: the picture moves, the part it uncovers is drawn anew, and the
  // tiles still in view lie beneath that part too.
  for (int step = 0; step < 10; ++step) {
    const double dx = step < 5 ? -100 : 100;
    drag(&map, {500, 150}, {500 + dx, 150}, Qt::LeftButton, 1000 + step * 1000, 4, 200);
    expectShows(Qt::white, step < 5 ? "a pan beyond the picture" : "and back");
  }
  ASSERT_NEAR(map.camera().toScreen(cell).x(), 500, 1e-6);

  QImage blue(64, 64, QImage::Format_ARGB32_Premultiplied);
  blue.fill(Qt::blue);
  map.setImageOverlays({{blue, geo::GeoBox{60, 40, 25, 5}, 1.0}});
  expectShows(Qt::blue, "a picture between the tiles and the fog");
  map.setImageOverlays({});
  expectShows(Qt::white, "the picture gone");

  // A see-through base layer shows the map's background through its tiles, beneath the fog too.
  MapTileLayer faint = plainLayer("faint", std::make_shared<PlainTiles>(Qt::white));
  faint.opacity = 0.5;
  map.setTileLayers({faint});
  expectShows(QColor(238, 238, 238), "a see-through layer");
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});

  map.rotateTo(30);
  expectShows(Qt::white, "a turned map");

  // Without the fog the tiles are laid on their own, between whole levels too: no seam.
  map.rotateTo(0);
  map.setPolygons({});
  map.moveTo(cell, 15.5);
  const QImage bare = settled();
  int off = 0;
  for (int x = 0; x < bare.width(); ++x) off += !near(bare.pixelColor(x, 10), Qt::white);
  for (int y = 0; y < bare.height(); ++y) off += !near(bare.pixelColor(10, y), Qt::white);
  EXPECT_EQ(off, 0);
}

TEST_F(MapViewTest, ASegmentOfItsOwnCoversWhatItsRoundCappedStrokeDoes) {
  // A two-point line is filled as its outline; the pixels it covers are those the painter's
  // round-capped stroke of the same segment covers, for thin and wide lines in any direction.
  map.setTileLayers({plainLayer("base", std::make_shared<PlainTiles>(Qt::white))});
  struct Case {
    QPointF from, to;
    double width;
  };
  const Case cases[] = {{{100.3, 150.2}, {300.7, 150.2}, 4},
                        {{120, 40}, {260, 250}, 4},
                        {{200, 140}, {200.4, 140.3}, 4},  // shorter than a pixel: a dot
                        {{80, 260}, {330, 60}, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " w " << c.width);
    const geo::Camera cam = map.camera();
    map.setPolylines({{{cam.toGeo(c.from), cam.toGeo(c.to)}, Qt::red, c.width}});
    const QImage shot = settled();
    QImage stroked(shot.size(), QImage::Format_ARGB32_Premultiplied);
    stroked.fill(Qt::white);
    {
      QPainter p(&stroked);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::red, c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(c.from, c.to);
    }
    // Red covers a pixel where green and blue fall; compare each pixel's coverage.
    int apart = 0, covered = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const int mine = 255 - shot.pixelColor(x, y).green();
        const int theirs = 255 - stroked.pixelColor(x, y).green();
        covered += theirs > 128;
        apart += std::abs(mine - theirs) > 64;
      }
    EXPECT_GT(covered, 0);
    EXPECT_LE(apart, std::max(2, covered / 50)) << "of " << covered << " covered pixels";
  }
}

TEST_F(MapViewTest, ALineFollowsEveryPanZoomAndTurnAfterItWasSet) {
  // The lines are set once, then the camera moves: each frame shows them where a map made at
  // that camera shows them, and the line's middle under its own pixel.
  const QList<MapPolyline> lines{
      {{{50.0005, 14.999}, {49.9995, 15.001}}, Qt::red, 6},
      {{{50.001, 14.998}, {50.0012, 15.0}, {50.0015, 15.0015}}, Qt::blue, 4}};
  map.setPolylines(lines);
  struct Camera {
    geo::LatLng center;
    double zoom, rotation;
  };
  const Camera cameras[] = {{{50, 15}, 15, 0},
                            {{50.0004, 15.0006}, 15, 0},
                            {{50.0004, 15.0006}, 16.5, 0},
                            {{49.9998, 14.9995}, 17, 30},
                            {{50, 15}, 14, -70}};
  for (const Camera& c : cameras) {
    SCOPED_TRACE(testing::Message()
                 << c.center.lat << "," << c.center.lng << " z " << c.zoom << " r " << c.rotation);
    map.moveTo(c.center, c.zoom);
    map.rotateTo(c.rotation);
    const QImage moved = settled();
    MapView fresh;
    fresh.resize(map.size());
    fresh.moveTo(c.center, c.zoom);
    fresh.rotateTo(c.rotation);
    fresh.setPolylines(lines);
    fresh.show();
    EXPECT_EQ(moved, fresh.grab().toImage());
    const QPointF middle = map.camera().toScreen({50, 15});
    EXPECT_EQ(moved.pixelColor(middle.toPoint()), QColor(Qt::red));
  }
}

TEST_F(MapViewTest, SegmentsChainedEndToEndAndApartEachLieBetweenTheirOwnPoints) {
  // A trail hands its line in as segments, each starting where the one before ends; one that
  // starts elsewhere, or has more points, lies at its own points all the same.
  const geo::Camera cam = map.camera();
  const QPointF at[] = {{60, 60}, {200, 80}, {120, 200}, {330, 240}, {300, 60}, {360, 150}};
  const QColor colours[] = {Qt::red, Qt::blue, QColor(0, 160, 0), Qt::magenta};
  QList<MapPolyline> lines;
  lines << MapPolyline{{cam.toGeo(at[0]), cam.toGeo(at[1])}, colours[0], 6};
  lines << MapPolyline{{cam.toGeo(at[1]), cam.toGeo(at[2])}, colours[1], 6};
  lines << MapPolyline{{cam.toGeo(at[2]), cam.toGeo(at[3])}, colours[2], 6};
  lines << MapPolyline{{cam.toGeo(at[4]), cam.toGeo(at[5]), cam.toGeo(at[3])}, colours[3], 6};
  map.setPolylines(lines);
  const QImage shot = settled();
  const std::pair<QPointF, QPointF> middles[] = {
      {at[0], at[1]}, {at[1], at[2]}, {at[2], at[3]}, {at[4], at[5]}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QPointF middle = (middles[i].first + middles[i].second) / 2;
    EXPECT_EQ(shot.pixelColor(middle.toPoint()), colours[i]);
  }
  // The last line's second leg ends where the third segment does.
  EXPECT_EQ(shot.pixelColor(((at[5] + at[3]) / 2).toPoint()), colours[3]);
}

TEST_F(MapViewTest, ASegmentedLineDrawsThePixelsOfItsSegmentsAsTwoPointLines) {
  // A zigzag that leaves the view and comes back, its colours repeating in runs and changing
  // between neighbours: at each camera the same pixels as the same segments handed in one by
  // one; segments beyond the last colour are not drawn.
  QList<geo::LatLng> points;
  for (int i = 0; i < 40; ++i)
    points << geo::LatLng{50 + 0.0004 * std::sin(i * 0.7), 14.996 + 0.0002 * i + (i % 3) * 1e-5};
  const QColor palette[] = {Qt::red, Qt::blue, QColor(0, 160, 0, 200), Qt::magenta};
  QList<QColor> colours;
  for (int i = 0; i + 1 < points.size(); ++i) colours << palette[(i / 3 + i % 2) % 4];
  struct Case {
    const char* name;
    geo::LatLng center;
    double zoom, rotation;
    qsizetype coloured;  // segments given a colour
  };
  const Case cases[] = {{"whole", {50, 15}, 16, 0, colours.size()},
                        {"partly outside", {50.0002, 14.999}, 18.3, 0, colours.size()},
                        {"turned", {50, 15.001}, 17, 35, colours.size()},
                        {"fewer colours", {50, 15}, 16.5, -20, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapSegmentedLine line{points, colours.mid(0, c.coloured), 5};
    QList<MapPolyline> pairs;
    for (qsizetype i = 0; i < c.coloured; ++i)
      pairs << MapPolyline{{points[i], points[i + 1]}, colours[i], 5};
    map.moveTo(c.center, c.zoom);
    map.rotateTo(c.rotation);
    map.setSegmentedLines({line});
    const QImage segmented = settled();
    map.setSegmentedLines({});
    map.setPolylines(pairs);
    const QImage separate = settled();
    map.setPolylines({});
    EXPECT_EQ(segmented, separate);
    EXPECT_NE(segmented, settled());  // the line shows at all
  }
}

TEST_F(MapViewTest, CircleSpansItsMetresAndMarkersStayUprightOnATurnedMap) {
  map.moveTo({50, 15}, 17);
  MapCircle circle;
  circle.center = {50, 15};
  circle.radiusMetres = 50;
  circle.fill = QColor(255, 0, 255);
  map.setCircles({circle});
  const QRect disc = paintedArea(&map, QColor(255, 0, 255));
  ASSERT_FALSE(disc.isEmpty());
  const geo::Camera cam = map.camera();
  const geo::LatLng west = cam.toGeo(QPointF(disc.left(), disc.center().y()));
  const geo::LatLng east = cam.toGeo(QPointF(disc.right() + 1, disc.center().y()));
  EXPECT_NEAR(
      geo::sphereDistanceMetres(west.lat, west.lng, east.lat, east.lng, geo::kMercatorRadius), 100,
      2.0);
  map.setCircles({});

  MapMarker marker;
  marker.key = QStringLiteral("bar");
  marker.point = {50.0003, 15.0004};
  marker.size = QSize(20, 20);
  marker.view = new BarMarker;
  map.setMarkers({marker});
  map.rotateTo(37);
  const QRect bar = paintedArea(&map, QColor(255, 0, 0));
  EXPECT_NEAR(bar.width(), 4, 1) << "upright, not turned by 37°";
  EXPECT_NEAR(bar.height(), 20, 1);
  const QPointF at = map.camera().toScreen(marker.point);
  EXPECT_NEAR(QRectF(bar).center().x(), at.x(), 1.5);
  EXPECT_NEAR(QRectF(bar).center().y(), at.y(), 1.5);
}

TEST_F(MapViewTest, TapsHitTheTopmostMarkerElseTheMapAndLongPressesAreTheirOwn) {
  const auto markerAt = [](const char* key, geo::LatLng point) {
    MapMarker m;
    m.key = QString::fromLatin1(key);
    m.point = point;
    m.size = QSize(40, 40);
    m.view = new QWidget;
    m.accessibleName = QString::fromLatin1(key) + QStringLiteral(" marker");
    return m;
  };
  map.setMarkers({markerAt("below", {50, 15}), markerAt("above", {50, 15})});
  const QPointF middle(200, 150);
  mouse(&map, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, 10);
  mouse(&map, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton, 60);
  ASSERT_TRUE(waitUntil([this] { return !markerTaps.isEmpty(); }));
  EXPECT_EQ(markerTaps, QStringList{"above"});
  EXPECT_TRUE(taps.isEmpty());

  const QPointF aside(320, 60);
  const geo::LatLng expected = map.camera().toGeo(aside);
  mouse(&map, QEvent::MouseButtonPress, aside, Qt::LeftButton, Qt::LeftButton, 1000);
  mouse(&map, QEvent::MouseButtonRelease, aside, Qt::LeftButton, Qt::NoButton, 1050);
  ASSERT_TRUE(waitUntil([this] { return !taps.isEmpty(); }));
  EXPECT_NEAR(taps.first().lat, expected.lat, 1e-9);
  EXPECT_NEAR(taps.first().lng, expected.lng, 1e-9);
  EXPECT_EQ(markerTaps.size(), 1);

  // A marker with nothing to do on a tap (the own position) lets it through to the one beneath,
  // and beside any other marker to the map.
  MapMarker mine = markerAt("mine", {50, 15});
  mine.tappable = false;
  map.setMarkers({markerAt("below", {50, 15}), mine});
  EXPECT_EQ(map.markerAt(middle), QStringLiteral("below"));
  MapMarker alone = markerAt("mine", {50, 15});
  alone.tappable = false;
  map.setMarkers({alone});
  taps.clear();
  mouse(&map, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, 1500);
  mouse(&map, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton, 1550);
  ASSERT_TRUE(waitUntil([this] { return !taps.isEmpty(); }));
  EXPECT_EQ(markerTaps.size(), 1);
  taps.clear();
  map.setMarkers({markerAt("below", {50, 15}), markerAt("above", {50, 15})});

  // Held still: a long press at the point, and its release is no tap.
  taps.clear();
  mouse(&map, QEvent::MouseButtonPress, aside, Qt::LeftButton, Qt::LeftButton, 2000);
  mouse(&map, QEvent::MouseMove, aside + QPointF(2, 1), Qt::NoButton, Qt::LeftButton, 2100);
  ASSERT_TRUE(waitUntil([this] { return !longPresses.isEmpty(); }));
  mouse(&map, QEvent::MouseButtonRelease, aside, Qt::LeftButton, Qt::NoButton, 2700);
  EXPECT_NEAR(longPresses.first().lat, expected.lat, 1e-9);
  const QPointF later(60, 250);
  mouse(&map, QEvent::MouseButtonPress, later, Qt::LeftButton, Qt::LeftButton, 3000);
  mouse(&map, QEvent::MouseButtonRelease, later, Qt::LeftButton, Qt::NoButton, 3050);
  ASSERT_TRUE(waitUntil([this] { return !taps.isEmpty(); }));
  EXPECT_EQ(taps.size(), 1) << "only the later tap";
  EXPECT_EQ(longPresses.size(), 1);

  // A press that moves is a drag: no long press follows.
  longPresses.clear();
  mouse(&map, QEvent::MouseButtonPress, aside, Qt::LeftButton, Qt::LeftButton, 4000);
  mouse(&map, QEvent::MouseMove, aside + QPointF(30, 0), Qt::NoButton, Qt::LeftButton, 4100);
  mouse(&map, QEvent::MouseButtonRelease, aside + QPointF(30, 0), Qt::LeftButton, Qt::NoButton,
        4900);
  mouse(&map, QEvent::MouseButtonPress, later, Qt::LeftButton, Qt::LeftButton, 5000);
  mouse(&map, QEvent::MouseButtonRelease, later, Qt::LeftButton, Qt::NoButton, 5050);
  ASSERT_TRUE(waitUntil([this] { return taps.size() == 2; }));
  EXPECT_TRUE(longPresses.isEmpty());

  // Tab reaches the markers by their names, Enter activates the focused one.
  map.setFocus();
  QTest::keyClick(&map, Qt::Key_Tab);
  QWidget* focused = map.window()->focusWidget();
  ASSERT_EQ(focused, map.markerWidget("below"));
  EXPECT_EQ(focused->accessibleName(), "below marker");
  QTest::keyClick(focused, Qt::Key_Return);
  EXPECT_EQ(markerTaps.last(), "below");
}

TEST_F(MapViewTest, EveryGestureNamesItselfAndRotationCanBeSwitchedOff) {
  struct Case {
    const char* name;
    std::function<void(MapView&)> act;
    CameraChangeSource source;
    std::function<bool(const geo::Camera& before, const geo::Camera& after)> check;
  };
  const QPointF cursor(300, 80);
  const Case cases[] = {
      {"drag",
       [](MapView& m) {
         drag(&m, {200, 150}, {260, 190}, Qt::LeftButton, 100, 6, 100);
       },
       CameraChangeSource::drag,
       [](const geo::Camera& before, const geo::Camera& after) {
         // What lay at the press now lies at the release.
         const QPointF moved = after.toScreen(before.toGeo({200, 150}));
         return std::abs(moved.x() - 260) < 1e-6 && std::abs(moved.y() - 190) < 1e-6;
       }},
      {"wheel zoom at the cursor",
       [cursor](MapView& m) {
         QWheelEvent wheel(cursor, m.mapToGlobal(cursor), {}, {0, 120}, Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&m, &wheel);
       },
       CameraChangeSource::wheel,
       [cursor](const geo::Camera& before, const geo::Camera& after) {
         const QPointF kept = after.toScreen(before.toGeo(cursor));
         return after.zoom > before.zoom && std::abs(kept.x() - cursor.x()) < 1e-6 &&
                std::abs(kept.y() - cursor.y()) < 1e-6;
       }},
      {"double click",
       [cursor](MapView& m) {
         mouse(&m, QEvent::MouseButtonPress, cursor, Qt::LeftButton, Qt::LeftButton, 100);
         mouse(&m, QEvent::MouseButtonRelease, cursor, Qt::LeftButton, Qt::NoButton, 150);
         mouse(&m, QEvent::MouseButtonDblClick, cursor, Qt::LeftButton, Qt::LeftButton, 200);
         mouse(&m, QEvent::MouseButtonRelease, cursor, Qt::LeftButton, Qt::NoButton, 250);
       },
       CameraChangeSource::doubleClick,
       [](const geo::Camera& before, const geo::Camera& after) {
         return after.zoom == before.zoom + 1;
       }},
      {"keys", [](MapView& m) { QTest::keyClick(&m, Qt::Key_Right); }, CameraChangeSource::keyboard,
       [](const geo::Camera& before, const geo::Camera& after) {
         return after.center.lng > before.center.lng && after.zoom == before.zoom;
       }},
      {"plus key", [](MapView& m) { QTest::keyClick(&m, Qt::Key_Plus); },
       CameraChangeSource::keyboard,
       [](const geo::Camera& before, const geo::Camera& after) {
         return after.zoom == before.zoom + 1;
       }},
      {"right drag rotates",
       [](MapView& m) {
         drag(&m, {300, 150}, {200, 50}, Qt::RightButton, 100, 5, 100);
       },
       CameraChangeSource::rotation,
       [](const geo::Camera& before, const geo::Camera& after) {
         return std::abs(after.rotation - 270) < 1e-6 && after.center == before.center;
       }},
      {"ctrl drag rotates",
       [](MapView& m) {
         drag(&m, {300, 150}, {200, 250}, Qt::LeftButton, 100, 5, 100, Qt::ControlModifier);
       },
       CameraChangeSource::rotation,
       [](const geo::Camera&, const geo::Camera& after) {
         return std::abs(after.rotation - 90) < 1e-6;
       }},
      {"program move",
       [](MapView& m) {
         m.moveTo({49, 14});
       },
       CameraChangeSource::api,
       [](const geo::Camera&, const geo::Camera& after) {
         return after.center == geo::LatLng{49, 14};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.setFocus();
    map.moveTo({50, 15}, 12);
    map.rotateTo(0);
    sources.clear();
    const geo::Camera before = map.camera();
    c.act(map);
    const geo::Camera after = map.camera();
    ASSERT_FALSE(sources.isEmpty());
    for (CameraChangeSource source : sources) EXPECT_EQ(int(source), int(c.source));
    EXPECT_EQ(isGesture(c.source), c.source != CameraChangeSource::api);
    EXPECT_TRUE(c.check(before, after)) << after.center.lat << ", " << after.center.lng << " z"
                                        << after.zoom << " r" << after.rotation;
  }

  // Rotation switched off (compass mode): both rotating drags leave the map as it is.
  map.setGestures(kAllMapGestures & ~MapGestures(MapGesture::rotate));
  sources.clear();
  drag(&map, {300, 150}, {200, 50}, Qt::RightButton, 100, 5, 100);
  drag(&map, {300, 150}, {200, 250}, Qt::LeftButton, 1000, 5, 100, Qt::ControlModifier);
  EXPECT_TRUE(sources.isEmpty());
  EXPECT_EQ(map.camera().rotation, 0);
}

TEST_F(MapViewTest, AFlingGoesOnAfterTheReleaseAndAPressStopsIt) {
  map.moveTo({50, 15}, 12);
  sources.clear();
  // 200 px in 100 ms: 2000 px/s at the release.
  drag(&map, {100, 150}, {300, 150}, Qt::LeftButton, 100, 4, 25);
  const geo::Camera released = map.camera();
  ASSERT_TRUE(waitUntil([this] { return sources.contains(CameraChangeSource::fling); }));
  const QPointF pressPoint = map.camera().toScreen(released.toGeo({300, 150}));
  EXPECT_GT(pressPoint.x(), 300) << "the map went on moving the same way";
  mouse(&map, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton, 5000);
  const geo::Camera stopped = map.camera();
  mouse(&map, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton, 5020);
  const qsizetype count = sources.size();
  // The press stopped it: later changes are none (a tap follows, which moves nothing).
  ASSERT_TRUE(waitUntil([this] { return !taps.isEmpty(); }));
  EXPECT_EQ(sources.size(), count);
  EXPECT_EQ(map.camera().center, stopped.center);

  // A slow drag ends where it is released.
  sources.clear();
  drag(&map, {100, 150}, {140, 150}, Qt::LeftButton, 8000, 4, 250);
  const geo::Camera slow = map.camera();
  mouse(&map, QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton, 9500);
  mouse(&map, QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton, 9520);
  ASSERT_TRUE(waitUntil([this] { return taps.size() == 2; }));
  EXPECT_FALSE(sources.contains(CameraChangeSource::fling));
  EXPECT_EQ(map.camera().center, slow.center);
}

TEST_F(MapViewTest, FitOfCoincidingPointsCentresOnThemAtTheCap) {
  struct Case {
    const char* name;
    geo::GeoBox box;
    double maxZoom;
    double expected;
  };
  const Case cases[] = {
      {"one trail point", {50.08, 50.08, 14.42, 14.42}, 17, 17},
      {"a unit's cells all in one place", {49.1, 49.1, 16.6, 16.6}, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.fitBounds(c.box, QMargins(40, 40, 40, 40), c.maxZoom);
    EXPECT_EQ(map.camera().zoom, c.expected);
    EXPECT_NEAR(map.camera().center.lat, c.box.north, 1e-9);
    EXPECT_NEAR(map.camera().center.lng, c.box.east, 1e-9);
  }
  map.fitBounds({51.06, 48.55, 18.86, 12.09}, QMargins(40, 40, 40, 40));
  EXPECT_LT(map.camera().zoom, 17);
  EXPECT_FALSE(std::isnan(map.camera().zoom));
}

// The stand-in's street map and hiking overlay through the explorer's tile loader, under explored
// cells and the fog, with a trail, a circle and a marker; every tile arrives. Pictures:
// <build>/screenshots/map-view-<width>.png.
TEST(MapViewPictureTest, AnExploredAreaOverTheStandInsTiles) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  map_tile_config::pointAllAt(server.url().toString());
  ImageCacheOptions options = CachedNetworkTileProvider::cacheOptions();
  ImageCache cache(options);
  CachedNetworkTileProvider::useCache(&cache);
  MapView map;
  const geo::LatLng home{50.0875, 14.4213};
  map.moveTo(home, 16);
  const auto layer = [](const QString& key, TileSource source, double opacity) {
    MapTileLayer l;
    l.key = key;
    l.source = std::move(source);
    l.provider = std::make_shared<CachedNetworkTileProvider>();
    l.opacity = opacity;
    return l;
  };
  map.setTileLayers({layer("osm", tileSourceOf(MapLayer::osm), 1.0),
                     layer("hiking", *tileSourceOf(ExplorerOverlay::hiking),
                           explorerOverlayOpacity(ExplorerOverlay::hiking))});
  QList<MapPolygon> polygons;
  QList<QList<geo::LatLng>> holes;
  for (int i = 0; i < 12; ++i) {
    MapPolygon cell;
    cell.points =
        cellAround({home.lat + (i / 4) * 0.0012, home.lng + (i % 4) * 0.0012 - 0.002}, 0.0005);
    cell.fill = QColor(0x4C, 0xAF, 0x50, 140);
    polygons << cell;
    holes << cell.points;
  }
  polygons << fogWith(holes);
  map.setPolygons(polygons);
  map.setPolylines(
      {{{home, {home.lat + 0.002, home.lng + 0.001}, {home.lat + 0.0025, home.lng + 0.004}},
        QColor(0x21, 0x96, 0xF3, 200),
        3}});
  MapCircle circle;
  circle.center = {home.lat + 0.0025, home.lng + 0.004};
  circle.radiusMetres = 60;
  circle.fill = QColor(0x21, 0x96, 0xF3, 60);
  circle.border = QColor(0x21, 0x96, 0xF3);
  circle.borderWidth = 2;
  map.setCircles({circle});
  MapMarker marker;
  marker.key = QStringLiteral("me");
  marker.point = home;
  marker.size = QSize(20, 20);
  marker.view = new BarMarker;
  map.setMarkers({marker});
  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  for (const int width : {480, 1300}) {
    map.resize(width, 800);
    map.show();
    map.grab();
    ASSERT_TRUE(waitUntil([&map] { return map.pendingTiles() == 0; }, 30000));
    const QImage shot = map.grab().toImage();
    shot.save(folder + QStringLiteral("/map-view-%1.png").arg(width));
  }
  ASSERT_FALSE(server.requests().isEmpty());
  for (const auto& request : server.requests())
    EXPECT_EQ(request.routeStatus, 200) << request.path.toStdString();
  EXPECT_GT(server.countRequests("GET", QStringLiteral("/hiking/16/%1/%2.png")
                                            .arg(geo::toTile(16, home.lat, home.lng).x)
                                            .arg(geo::toTile(16, home.lat, home.lng).y)),
            0);
  CachedNetworkTileProvider::useCache(nullptr);
  map_tile_config::pointAllAt({});
}

namespace map_view_fog_frames {

// Tiles answered at once, each painted after its own address, so a tile in the wrong place or a
// stale one shows.
class AddressedTiles : public TileProvider {
 public:
  QCoro::Task<QImage> image(QUrl url, QString) override {
    const size_t seed = qHash(url.path());
    QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor::fromHsv(int(seed % 360), 60, 240));
    QPainter p(&tile);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    p.drawLine(0, int(seed % 200), 256, int(seed / 7 % 200));
    p.end();
    co_return tile;
  }
};

MapTileLayer addressedLayer() {
  MapTileLayer layer;
  layer.key = QStringLiteral("addressed");
  layer.source.base = QStringLiteral("http://tiles.test");
  layer.source.path = QStringLiteral("/{z}/{x}/{y}.png");
  layer.provider = std::make_shared<AddressedTiles>();
  return layer;
}

// A field of explored cells around `centre`, each a hole in the fog, with a gap of unexplored
// ones in a chequer so that fog lies between cells everywhere in the field.
QList<MapPolygon> exploredField(geo::LatLng centre, int side, bool withExtra) {
  QList<MapPolygon> polygons;
  QList<QList<geo::LatLng>> holes;
  for (int row = 0; row < side; ++row)
    for (int column = 0; column < side; ++column) {
      if ((row + column) % 5 == 0 && !(withExtra && row == side / 2)) continue;
      MapPolygon cell;
      cell.points = cellAround(
          {centre.lat + (row - side / 2) * 0.0011, centre.lng + (column - side / 2) * 0.0017},
          0.00045);
      cell.fill = QColor(0x4C, 0xAF, 0x50, 140);
      polygons << cell;
      holes << cell.points;
    }
  polygons << fogWith(holes);
  return polygons;
}

// The pixels of `shot` further than a rounding from those of `expected`.
int differing(const QImage& shot, const QImage& expected, QPoint* first) {
  const QImage a = shot.convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
      if (most <= 8) continue;
      if (count++ == 0) *first = QPoint(x, y);
    }
  return count;
}

// What `map` shows now against a map made afresh at its camera and size, with the same tiles
// and polygons.
void expectLikeAFreshMap(MapView& map, const QList<MapPolygon>& polygons, const std::string& step) {
  const QImage shot = map.grab().toImage();
  MapView fresh;
  fresh.resize(map.size());
  fresh.moveTo(map.camera().center, map.camera().zoom);
  fresh.setTileLayers({addressedLayer()});
  fresh.setPolygons(polygons);
  fresh.grab();
  ASSERT_TRUE(waitUntil([&fresh] { return fresh.pendingTiles() == 0; }));
  QPoint first;
  EXPECT_EQ(differing(shot, fresh.grab().toImage(), &first), 0)
      << step << ", first at " << first.x() << "," << first.y();
}

}  // namespace map_view_fog_frames

TEST(MapViewFogFramesTest, EveryFrameOfAPanOrNotchShowsWhatAMapMadeAfreshThereShows) {
  // The fog's picture is drawn a part at a time as a pan nears it and moved as the pan leaves
  // it; the frames of a pan in each direction, of a notch in and back and of a pan during which
  // the explored cells change all match a map made afresh at the same camera.
  using namespace map_view_fog_frames;
  const geo::LatLng centre{50.0821, 14.4212};
  const QSize window(640, 400);
  QList<MapPolygon> polygons = exploredField(centre, 40, false);
  MapView map;
  map.resize(window);
  map.moveTo(centre, 15);
  map.setGestures(kAllMapGestures & ~MapGestures(MapGesture::fling));
  map.setTileLayers({addressedLayer()});
  map.setPolygons(polygons);
  map.grab();
  const auto expectFresh = [&](const std::string& step) {
    expectLikeAFreshMap(map, polygons, step);
  };
  quint64 ms = 1000;
  QPointF at(320, 200);
  const auto pan = [&](QPointF step, int frames, const std::string& name,
                       const std::function<void(int)>& during = {}) {
    mouse(&map, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, ms);
    for (int i = 0; i < frames; ++i) {
      at += step;
      ms += 16;
      mouse(&map, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, ms);
      if (during) during(i);
      if (i % 4 == 3) {
        expectFresh(name + " frame " + std::to_string(i));
      } else {
        map.grab();
      }
    }
    ms += 1000;
    mouse(&map, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, ms);
    ms += 1000;
    at = QPointF(320, 200);
  };
  pan({-40, 0}, 24, "a pan east");
  pan({0, -40}, 20, "a pan south");
  pan({40, 0}, 24, "a pan west");
  pan({0, 40}, 20, "a pan north");
  pan({29, 31}, 20, "a pan north-west");

  const auto notch = [&](int delta) {
    const QPointF middle(320, 200);
    QWheelEvent wheel(middle, map.mapToGlobal(middle), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    map.grab();
    ASSERT_TRUE(waitUntil([&map] { return map.pendingTiles() == 0; }));
  };
  // A kept picture is moved by whole pixels of its own zoom: a notch back after a pan at another
  // zoom lays it up to half a pixel off a fresh one, so the pans here are at the zoom returned to.
  notch(120);
  expectFresh("a notch in");
  pan({-37, 17}, 12, "a pan after the notch in");
  notch(120);
  expectFresh("a second notch in");
  notch(-120);
  expectFresh("a notch back");
  pan({40, -20}, 12, "a pan after the notch back");

  pan({-40, 0}, 16, "a pan while the cells change", [&](int i) {
    if (i != 5) return;
    polygons = exploredField(centre, 40, true);
    map.setPolygons(polygons);
  });
}

TEST(MapViewFogFramesTest, AResizedMapShowsAtEachSizeWhatAMapMadeAfreshThereShows) {
  // Each size makes the fog's pictures again and lets those of the sizes before go, while the
  // pictures kept for a notch back at the old size stay until they are pushed out: a frame at
  // every size, after a notch at it and after a notch back, matches a map made afresh.
  using namespace map_view_fog_frames;
  const geo::LatLng centre{50.0821, 14.4212};
  const QList<MapPolygon> polygons = exploredField(centre, 30, false);
  MapView map;
  map.setTileLayers({addressedLayer()});
  map.setPolygons(polygons);
  map.moveTo(centre, 15);
  const auto expectFresh = [&](const std::string& step) {
    map.grab();
    ASSERT_TRUE(waitUntil([&map] { return map.pendingTiles() == 0; }));
    expectLikeAFreshMap(map, polygons, step);
  };
  const auto notch = [&](int delta) {
    const QPointF middle(map.width() / 2.0, map.height() / 2.0);
    QWheelEvent wheel(middle, map.mapToGlobal(middle), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
  };
  for (const QSize size : {QSize(300, 260), QSize(640, 400), QSize(900, 520), QSize(500, 300)}) {
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    map.resize(size);
    expectFresh("at " + at);
    notch(120);
    expectFresh("a notch in at " + at);
    notch(-120);
    expectFresh("a notch back at " + at);
  }
}

namespace map_view_fog_targets {

// Where a frame of the map is drawn: the image, where in it and which part of the map.
struct Target {
  const char* what;
  QImage::Format format;
  QSize pixels;
  QPoint offset;
  QRegion part;  // of the map; empty: all of it
  qreal dpr = 1;
  double scale = 1;  // of a painter the caller draws the map with; 1: drawn without one
};

QImage frameInto(MapView& map, const Target& target, QImage::Format format) {
  QImage image(target.pixels, format);
  image.setDevicePixelRatio(target.dpr);
  image.fill(QColor(255, 0, 255));
  if (target.scale != 1) {
    QPainter p(&image);
    p.scale(target.scale, target.scale);
    map.render(&p, target.offset, target.part);
  } else {
    map.render(&image, target.offset, target.part);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace map_view_fog_targets

TEST(MapViewFogFramesTest, AFrameDrawnIntoAnyImageShowsTheMapWhereItFallsAndLeavesTheRest) {
  // A fog picture that holds every tile in view is copied into the frame; into an image of the
  // same bytes it is written directly. Each frame here, at an offset, of a part, past the image's
  // edge, without alpha, at twice the pixels or through a caller's painter, is the frame drawn
  // into an image of another pixel format, where the painter lays the picture itself.
  using namespace map_view_fog_frames;
  using namespace map_view_fog_targets;
  const geo::LatLng centre{50.0821, 14.4212};
  const QList<MapPolygon> polygons = exploredField(centre, 30, false);
  MapView map;
  map.resize(640, 400);
  map.moveTo(centre, 15);
  map.setTileLayers({addressedLayer()});
  map.setPolygons(polygons);
  map.grab();
  ASSERT_TRUE(waitUntil([&map] { return map.pendingTiles() == 0; }));
  map.grab();
  const QRegion part = QRegion(10, 10, 200, 100) + QRegion(300, 150, 250, 200);
  const QList<Target> targets = {
      {"the whole map", QImage::Format_ARGB32_Premultiplied, {640, 400}, {}, {}},
      {"at an offset", QImage::Format_ARGB32_Premultiplied, {800, 560}, {37, 21}, {}},
      {"without alpha at an offset", QImage::Format_RGB32, {800, 560}, {5, 90}, {}},
      {"a part", QImage::Format_ARGB32_Premultiplied, {640, 400}, {}, part},
      {"a part at an offset without alpha", QImage::Format_RGB32, {700, 500}, {41, 3}, part},
      {"past the top left edge", QImage::Format_ARGB32_Premultiplied, {640, 400}, {-100, -50}, {}},
      {"past the bottom right edge", QImage::Format_RGB32, {640, 400}, {300, 200}, {}},
      {"at twice the pixels", QImage::Format_ARGB32_Premultiplied, {1280, 800}, {}, {}, 2},
      {"through a painter at half",
       QImage::Format_ARGB32_Premultiplied,
       {640, 400},
       {},
       {},
       1,
       0.5},
  };
  for (const Target& target : targets) {
    const QImage expected = frameInto(map, target, QImage::Format_ARGB32);
    const QImage shot = frameInto(map, target, target.format);
    int differing = 0, drawn = 0;
    QPoint first;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        drawn += expected.pixel(x, y) != qRgb(255, 0, 255) ? 1 : 0;
        if (shot.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
      }
    // The map is in the expected frame at all.
    EXPECT_GT(drawn, 0) << target.what;
    EXPECT_EQ(differing, 0) << target.what << ", first at " << first.x() << "," << first.y();
  }
}
