#include "widgets/map/map_view.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "utils/spawn.h"

namespace {

constexpr double kMapPi = 3.14159265358979323846;
constexpr double kDragSlop = 4;  // pixels a press may move and still be a tap
constexpr int kLongPressMs = 500;
constexpr double kFlingMinSpeed = 300;  // pixels per second
constexpr double kFlingStopSpeed = 20;
constexpr double kFlingDecay = 0.3;  // seconds for the speed to fall to 1/e
constexpr int kPictureMargin = 384;  // pixels of polygon picture around the window
// Pixels beyond the window drawn with a part of the picture the window reaches.
constexpr int kPictureAhead = 64;
constexpr double kWheelStep = 0.5;  // zoom per wheel notch
constexpr double kKeyPan = 80;
constexpr int kMaxParentLevels = 4;          // how far up a missing tile looks for a stand-in
const QColor kBackground(0xDD, 0xDD, 0xDD);  // where no tile is
// Tiles a layer keeps in memory (a quarter of a megabyte each): a few windows' worth.
constexpr qsizetype kKeptTiles = 384;
// Up to this enlargement a tile's scaled copy is kept with it (between whole zoom levels a tile
// is at most 1.41 times its size); above the layer's native zoom it is enlarged as it is drawn.
constexpr double kMaxScaledOnce = 1.5;

quint64 tileId(int x, int y, int z) {
  return (quint64(z) << 58) | (quint64(quint32(x)) << 29) | quint64(quint32(y));
}

// A tile at its place in the picture: x is not wrapped around the world (a window wider than the
// world shows a tile twice), so it is moved to positive numbers first.
quint64 placedTileId(int x, int y, int z) { return tileId(x + (1 << 25), y, z); }

QPointF rotated(QPointF p, double degrees) {
  const double a = degrees * kMapPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

double normalizedLng(double lng) {
  if (!std::isfinite(lng)) return 0;
  lng = std::fmod(lng + 180.0, 360.0);
  if (lng < 0) lng += 360.0;
  return lng - 180.0;
}

// Whether the ring turns one way only: the rasterizer fills such a ring a few times faster.
bool isConvex(const QPolygonF& ring) {
  const qsizetype n = ring.size();
  if (n < 3) return false;
  int sign = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
    const double cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
    if (cross == 0) continue;
    const int turn = cross > 0 ? 1 : -1;
    if (sign != 0 && turn != sign) return false;
    sign = turn;
  }
  return sign != 0;
}

void fillRing(QPainter& painter, const QPolygonF& ring, bool convex) {
  if (convex) {
    painter.drawConvexPolygon(ring);
  } else {
    painter.drawPolygon(ring);
  }
}

// The polygons' pictures (the window and its margin, some 13 MB each at 1280 x 800) on memory the
// system may back with 2 MiB pages. The frame after a wheel notch copies the window's part of a
// picture not read since the notch before, gone from the caches by then; with 4 KiB pages that
// copy also looks up a page every 4 KiB, and on a loaded machine each lookup misses the caches
// as well. The pixels are the same either way; where the system gives no large pages (or the
// mapping fails) the picture is an ordinary image.
QImage pictureImage(QSize pixels, qreal dpr) {
  QImage image;
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const qsizetype bytesPerLine = qsizetype(std::max(0, pixels.width())) * 4;
  const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(std::max(0, pixels.height()));
  if (bytes >= kLargePage) {
    // Mapped a large page longer and trimmed to a start on a large page's edge.
    const std::size_t mapped = bytes + kLargePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const auto start = reinterpret_cast<std::uintptr_t>(raw);
      const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
      if (aligned > start) ::munmap(raw, aligned - start);
      // The tail from the page after the picture's last byte (an unmapping starts on a page).
      const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
      const std::uintptr_t last = (aligned + bytes + page - 1) & ~(page - 1);
      const std::uintptr_t end = start + mapped;
      if (end > last) ::munmap(reinterpret_cast<void*>(last), end - last);
      auto* memory = reinterpret_cast<void*>(aligned);
      ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice only
      struct Mapping {
        void* memory;
        std::size_t bytes;
      };
      auto* mapping = new Mapping{memory, bytes};
      image = QImage(
          static_cast<uchar*>(memory), pixels.width(), pixels.height(), bytesPerLine,
          QImage::Format_ARGB32_Premultiplied,
          [](void* info) {
            auto* m = static_cast<Mapping*>(info);
            ::munmap(m->memory, m->bytes);
            delete m;
          },
          mapping);
      if (image.isNull()) {
        ::munmap(memory, bytes);
        delete mapping;
      }
    }
  }
#endif
  if (image.isNull()) image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  return image;
}

// Copies `rows` rows of `bytes` bytes, asking for each next row's source lines while the row
// before is copied. The picture copied after a wheel notch was last read a notch ago and has
// left the caches since; copied a row at a time without that, each row (a fraction of the
// picture's line, so never one stream) is waited for from memory until the processor has
// seen enough of it to fetch ahead by itself.
void copyRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride,
              qsizetype bytes, int rows) {
  for (int row = 0; row < rows; ++row) {
#if defined(__GNUC__)
    if (row + 1 < rows) {
      const uchar* next = from + (row + 1) * fromStride;
      for (qsizetype at = 0; at < bytes; at += 64) __builtin_prefetch(next + at, 0, 3);
    }
#endif
    std::memcpy(to + row * toStride, from + row * fromStride, std::size_t(bytes));
  }
}

// Copies the opaque `picture` from `source` (its pixels) over `shown` (the painter's logical
// pixels) straight into the image the painter paints on, where the bytes are the same there:
// a raster image of 32-bit pixels without alpha or with premultiplied alpha, reached at whole
// pixels of the picture's scale, at full opacity and with no clip but the one the painting was
// given. False where any of that does not hold; the painter then lays the picture itself.
bool copyOpaqueInto(QPainter& painter, QRect shown, const QImage& picture, QRect source) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  if (picture.format() != QImage::Format_ARGB32_Premultiplied ||
      (image->format() != QImage::Format_ARGB32_Premultiplied &&
       image->format() != QImage::Format_RGB32))
    return false;
  // A shared image would be copied by bits(), away from the buffer the painter draws into.
  if (!image->isDetached() || painter.opacity() != 1 || painter.hasClipping()) return false;
  const QTransform t = painter.deviceTransform();
  // A mirroring scale would lay the rows in reverse, which a row copy does not do.
  if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return false;
  const QRectF mapped = t.mapRect(QRectF(shown));
  const QRect target(QPoint(int(std::lround(mapped.left())), int(std::lround(mapped.top()))),
                     source.size());
  if (std::abs(mapped.left() - target.left()) > 1e-6 ||
      std::abs(mapped.top() - target.top()) > 1e-6 ||
      std::abs(mapped.width() - source.width()) > 1e-6 ||
      std::abs(mapped.height() - source.height()) > 1e-6)
    return false;
  if (!picture.rect().contains(source)) return false;
  const QRegion clip = engine->systemClip();
  const QRegion allowed = clip.isEmpty() ? QRegion(image->rect()) : clip & image->rect();
  const QPoint back = source.topLeft() - target.topLeft();
  uchar* bits = image->bits();
  const QRegion within = allowed & target;
  for (const QRect& part : within) {
    const QPoint from = part.topLeft() + back;
    copyRows(bits + part.top() * image->bytesPerLine() + qsizetype(part.left()) * 4,
             image->bytesPerLine(),
             picture.constBits() + from.y() * picture.bytesPerLine() + qsizetype(from.x()) * 4,
             picture.bytesPerLine(), qsizetype(part.width()) * 4, part.height());
  }
  return true;
}

QPolygonF ringAtZoom0(const QList<geo::LatLng>& ring) {
  QPolygonF polygon;
  polygon.reserve(ring.size());
  for (const geo::LatLng& point : ring) polygon << geo::project(point, 0);
  return polygon;
}

// The outline of a segment from a to b stroked `radius` wide on each side with round caps: each
// cap a half circle of as few steps as keep it within a sixth of a pixel of the true arc (four
// for the 4-pixel lines of a trail; fewer edges are what makes the fill fast).
void capsule(QPointF a, QPointF b, double radius, QPolygonF& outline) {
  constexpr double kTolerance = 1.0 / 6;
  constexpr int kMaxSteps = 16;
  static const auto halfCircles = [] {
    std::array<QList<QPointF>, kMaxSteps + 1> all;
    for (int steps = 1; steps <= kMaxSteps; ++steps)
      for (int i = 0; i <= steps; ++i) {
        const double angle = kMapPi * i / steps;
        all[steps] << QPointF(std::sin(angle), -std::cos(angle));
      }
    return all;
  }();
  const int steps =
      radius <= kTolerance
          ? 1
          : std::clamp(int(std::ceil(kMapPi / (2 * std::acos(1 - kTolerance / radius)))), 1,
                       kMaxSteps);
  QPointF along = b - a;
  const double length = std::hypot(along.x(), along.y());
  along = length > 0 ? along / length : QPointF(1, 0);
  const QPointF across(-along.y(), along.x());
  // Into the caller's polygon, which keeps its memory from one segment to the next.
  outline.clear();
  outline.reserve(2 * (steps + 1));
  // Around b from the left side to the right, then around a back to the left.
  for (const QPointF& u : halfCircles[steps])
    outline << b + (along * u.x() - across * u.y()) * radius;
  for (const QPointF& u : halfCircles[steps])
    outline << a + (-along * u.x() + across * u.y()) * radius;
}

// World pixels at zoom 0 to the picture or the window: centre `origin`, then turned and scaled.
QTransform worldTransform(QPointF screenCenter, double rotation, double zoom, QPointF center0) {
  QTransform t;
  t.translate(screenCenter.x(), screenCenter.y());
  t.rotate(rotation);
  const double scale = std::exp2(zoom);
  t.scale(scale, scale);
  t.translate(-center0.x(), -center0.y());
  return t;
}

}  // namespace

// One marker's place in the map: a focusable box around the caller's view, upright whatever the
// map's rotation. The map hit-tests taps itself (the topmost marker first), so the box lets the
// mouse through to it.
class MapMarkerHost : public QWidget {
 public:
  MapMarkerHost(MapView* map, QString key, QWidget* view)
      : QWidget(map), _map(map), _key(std::move(key)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    if (view) {
      view->setParent(this);
      view->setAttribute(Qt::WA_TransparentForMouseEvents);
      view->show();
    }
    _view = view;
  }
  void place(QRect box) {
    setGeometry(box);
    if (_view) _view->setGeometry(rect());
  }
  std::function<void(const QString&)> activated;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
      if (activated) activated(_key);
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    raise();
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }

 private:
  MapView* _map;
  QString _key;
  QWidget* _view = nullptr;
};

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setProperty("showsPicture", true);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  _longPressTimer.setSingleShot(true);
  _longPressTimer.setInterval(kLongPressMs);
  connect(&_longPressTimer, &QTimer::timeout, this, [this] {
    if (_press != Press::pending) return;
    _press = Press::longPressed;
    emit longPressed(camera().toGeo(_pressPos));
  });
  _tapTimer.setSingleShot(true);
  connect(&_tapTimer, &QTimer::timeout, this, [this] { emitTap(_tapPos); });
  _flingTimer.setInterval(16);
  connect(&_flingTimer, &QTimer::timeout, this, &MapView::flingStep);
  _pointerClock.start();
}

MapView::~MapView() = default;

QString MapView::identifier() {
  return QStringLiteral("OrvikMapView/") + QStringLiteral(ORVIK_VERSION);
}

geo::Camera MapView::camera() const { return {_center, _zoom, _rotation, QSizeF(size())}; }

void MapView::setCamera(geo::LatLng center, double zoom, double rotation,
                        CameraChangeSource source) {
  if (!std::isfinite(center.lat)) center.lat = _center.lat;
  center.lat = std::clamp(center.lat, -geo::kMaxLatitude, geo::kMaxLatitude);
  center.lng = normalizedLng(center.lng);
  if (!std::isfinite(zoom)) zoom = _zoom;
  zoom = std::clamp(zoom, _minZoom, _maxZoom);
  if (!std::isfinite(rotation)) rotation = _rotation;
  rotation = std::fmod(rotation, 360.0);
  if (rotation < 0) rotation += 360.0;
  if (center == _center && zoom == _zoom && rotation == _rotation) return;
  _center = center;
  _zoom = zoom;
  _rotation = rotation;
  layoutMarkers();
  update();
  emit cameraChanged(camera(), source);
}

void MapView::moveTo(geo::LatLng center, std::optional<double> zoom, CameraChangeSource source) {
  setCamera(center, zoom.value_or(_zoom), _rotation, source);
}

void MapView::rotateTo(double degrees, CameraChangeSource source) {
  setCamera(_center, _zoom, degrees, source);
}

void MapView::fitBounds(const geo::GeoBox& box, QMargins insets, double maxZoom) {
  const geo::Camera fitted =
      geo::fitBounds(box, QSizeF(size()), std::min(maxZoom, _maxZoom), insets.left(), insets.top(),
                     insets.right(), insets.bottom(), _minZoom);
  setCamera(fitted.center, fitted.zoom, _rotation, CameraChangeSource::api);
}

void MapView::setZoomRange(double minZoom, double maxZoom) {
  _minZoom = std::min(minZoom, maxZoom);
  _maxZoom = std::max(minZoom, maxZoom);
  setCamera(_center, _zoom, _rotation, CameraChangeSource::api);
}

void MapView::setTileLayers(QList<MapTileLayer> layers) {
  const QString baked = bakedLayerIdentity();
  QList<LayerState> next;
  for (MapTileLayer& layer : layers) {
    auto same = std::find_if(_layers.begin(), _layers.end(),
                             [&layer](const LayerState& s) { return s.layer.key == layer.key; });
    LayerState state;
    if (same != _layers.end()) {
      state = std::move(*same);
      _layers.erase(same);
    } else {
      static quint64 generations = 0;
      state.generation = ++generations;
    }
    state.layer = std::move(layer);
    next << std::move(state);
  }
  // The layers left over are gone with their tiles; their late answers find no generation.
  for (const LayerState& gone : _layers)
    for (const LoadedTile& tile : gone.tiles) _pending -= tile.loading ? 1 : 0;
  _layers = std::move(next);
  if (bakedLayerIdentity() != baked) {
    ++_polygonsVersion;  // the pictures hold the old layer's tiles
    _keptPictures.clear();
  }
  update();
}

void MapView::setImageOverlays(QList<MapImageOverlay> overlays) {
  const QString baked = bakedLayerIdentity();
  _imageOverlays = std::move(overlays);
  if (bakedLayerIdentity() != baked) {
    ++_polygonsVersion;  // a picture between the tiles and the polygons: none may hold tiles
    _keptPictures.clear();
  }
  update();
}

void MapView::setPolygons(QList<MapPolygon> polygons) {
  _polygons.clear();
  _polygons.reserve(polygons.size());
  for (MapPolygon& polygon : polygons) {
    PreparedPolygon prepared;
    prepared.outer = ringAtZoom0(polygon.points);
    prepared.outerConvex = isConvex(prepared.outer);
    prepared.bounds = prepared.outer.boundingRect();
    for (const QList<geo::LatLng>& hole : polygon.holes) {
      prepared.holes << ringAtZoom0(hole);
      prepared.holeConvex << isConvex(prepared.holes.last());
      prepared.holeBounds << prepared.holes.last().boundingRect();
    }
    prepared.polygon = std::move(polygon);
    _polygons << std::move(prepared);
  }
  ++_polygonsVersion;
  _keptPictures.clear();
  update();
}

void MapView::setPolylines(QList<MapPolyline> lines) {
  _lines = std::move(lines);
  // Each point projected once, at zoom 0: a frame then only scales and turns them (a sine and a
  // logarithm per point per frame were a third of a long trail's frame). Scaling by a power of
  // two is exact, so the pixels are those of projecting at the frame's zoom.
  // A line that starts where the one before it ends (a trail coloured by speed, one segment to a
  // line) takes that end's projection rather than projecting the same point again.
  _lineWorld.clear();
  _lineWorld.reserve(_lines.size());
  for (qsizetype i = 0; i < _lines.size(); ++i) {
    const QList<geo::LatLng>& points = _lines[i].points;
    if (i == 0 || points.isEmpty() || _lines[i - 1].points.isEmpty() ||
        _lines[i - 1].points.last() != points.first()) {
      _lineWorld << ringAtZoom0(points);
      continue;
    }
    QPolygonF world;
    world.reserve(points.size());
    world << _lineWorld.last().last();
    for (qsizetype k = 1; k < points.size(); ++k) world << geo::project(points[k], 0);
    _lineWorld << world;
  }
  update();
}

void MapView::setSegmentedLines(QList<MapSegmentedLine> lines) {
  _segmented = std::move(lines);
  // One array of points per line, projected at zoom 0 as the polylines are.
  _segmentedWorld.clear();
  _segmentedWorld.reserve(_segmented.size());
  for (const MapSegmentedLine& line : _segmented) _segmentedWorld << ringAtZoom0(line.points);
  update();
}

void MapView::setCircles(QList<MapCircle> circles) {
  _circles = std::move(circles);
  update();
}

void MapView::setMarkers(QList<MapMarker> markers) {
  for (MarkerEntry& entry : _markers) delete entry.host.data();
  _markers.clear();
  for (MapMarker& marker : markers) {
    auto* host = new MapMarkerHost(this, marker.key, marker.view);
    host->setAccessibleName(marker.accessibleName);
    // Markers stand at their points: near points put them over one another, as on any map.
    host->setProperty("overlay", true);
    if (!marker.tappable) host->setFocusPolicy(Qt::NoFocus);
    host->activated = [this](const QString& key) { emit markerTapped(key); };
    marker.view = nullptr;  // the host owns it
    _markers << MarkerEntry{std::move(marker), host};
    host->show();
  }
  layoutMarkers();
}

QWidget* MapView::markerWidget(const QString& key) const {
  for (const MarkerEntry& entry : _markers)
    if (entry.marker.key == key) return entry.host.data();
  return nullptr;
}

void MapView::setGestures(MapGestures gestures) {
  _gestures = gestures;
  if (!(gestures & MapGesture::fling)) stopFling();
}

void MapView::layoutMarkers() {
  const geo::Camera cam = camera();
  for (MarkerEntry& entry : _markers) {
    if (!entry.host) continue;
    const QPointF at = cam.toScreen(entry.marker.point);
    const QSizeF size(entry.marker.size);
    const QPointF topLeft = at - QPointF(entry.marker.anchor.x() * size.width(),
                                         entry.marker.anchor.y() * size.height());
    entry.host->place(QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))),
                            entry.marker.size));
  }
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutMarkers();
}

void MapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_readySent) return;
  _readySent = true;
  QPointer<MapView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) emit self->mapReady();
  });
}

// -- painting --

void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const geo::Camera cam = camera();
  ++_frame;
  bool bake = bakesTiles(cam);
  if (bake) {
    preparePolygonPicture(cam);
    bake = _pictureBakes;
  }
  // With the tiles in the picture the background is filled only where a tile is not.
  if (!bake) painter.fillRect(rect(), kBackground);
  bool allBaked = bake;
  for (LayerState& state : _layers) {
    allBaked = paintTiles(painter, state, cam, bake) && allBaked;
    trimTiles(state);
  }
  paintImageOverlays(painter, cam);
  paintPolygons(painter, cam, allBaked);
  paintLinesAndCircles(painter, cam);
}

bool MapView::paintTiles(QPainter& painter, LayerState& state, const geo::Camera& cam, bool bake) {
  // Baking, the frame's background waits for the first tile the picture does not hold: when it
  // holds them all, the picture is copied over the whole window and nothing is filled first.
  bool filled = !bake;
  const auto background = [&] {
    if (filled) return;
    filled = true;
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1);
    painter.fillRect(rect(), kBackground);
    painter.restore();
  };
  if (!state.layer.provider) {
    background();
    return false;
  }
  const int z = std::clamp(int(std::lround(cam.zoom)), 0, std::max(0, state.layer.maxNativeZoom));
  const int n = 1 << z;
  // The window's corners on the tile zoom's plane bound the tiles to draw.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (QPointF corner :
       {QPointF(0, 0), QPointF(width(), 0), QPointF(0, height()), QPointF(width(), height())}) {
    // On the plane itself, not through latitudes: beyond the poles there are no tiles to ask.
    const QPointF d = rotated(corner - QPointF(width() / 2.0, height() / 2.0), -cam.rotation) /
                      std::exp2(cam.zoom - z);
    const QPointF world = geo::project(cam.center, z) + d;
    minX = std::min(minX, world.x());
    maxX = std::max(maxX, world.x());
    minY = std::min(minY, world.y());
    maxY = std::max(maxY, world.y());
  }
  const int x0 = int(std::floor(minX / geo::kTileSide)),
            x1 = int(std::floor(maxX / geo::kTileSide));
  const int y0 = std::max(0, int(std::floor(minY / geo::kTileSide)));
  const int y1 = std::min(n - 1, int(std::floor(maxY / geo::kTileSide)));
  if (x1 - x0 > 64 || y1 - y0 > 64) {  // a window no screen has
    background();
    return false;
  }
  // Whether every tile the window shows lies in the polygons' picture (and the window reaches
  // beyond no pole, where there are none).
  bool allBaked = bake && minY >= 0 && maxY < n * geo::kTileSide;

  painter.save();
  painter.setOpacity(state.layer.opacity);
  const bool smooth = cam.rotation != 0 || std::abs(cam.zoom - z) > 1e-9;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  const QPointF center = geo::project(cam.center, z);
  QTransform t;
  t.translate(width() / 2.0, height() / 2.0);
  t.rotate(cam.rotation);
  const double scale = std::exp2(cam.zoom - z);
  t.scale(scale, scale);
  t.translate(-center.x(), -center.y());
  painter.setTransform(t);
  // Between whole zoom levels an unturned map shows each tile enlarged or shrunk a little: scaled
  // once to the whole pixels it covers and kept with the tile, it is laid as it is on every
  // later frame (the painter's smooth scaling of every tile on every frame costs twenty times
  // as much). The tiles' edges fall on whole pixels, each where its neighbour's begins.
  const bool scaledOnce = cam.rotation == 0 && scale != 1 && scale < kMaxScaledOnce;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const auto drawScaledOnce = [&](LoadedTile& tile, const QRectF& on) {
    const QPoint from(int(std::lround(on.left())), int(std::lround(on.top())));
    const QPoint to(int(std::lround(on.right())), int(std::lround(on.bottom())));
    const QSize pixels = QSize(to.x() - from.x(), to.y() - from.y()) * dpr;
    if (pixels.isEmpty()) return;
    if (tile.scaled.size() != pixels) {
      tile.scaled = tile.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      tile.scaled.setDevicePixelRatio(dpr);
    }
    // Laid as it is: with the smooth hint on, the painter filters even a copy at a whole pixel.
    painter.setTransform(QTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(from, tile.scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(t);
  };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int wrapped = ((x % n) + n) % n;
      const QRectF box(x * geo::kTileSide, y * geo::kTileSide, geo::kTileSide, geo::kTileSide);
      auto it = state.tiles.find(tileId(wrapped, y, z));
      if (it == state.tiles.end()) {
        requestTile(state, wrapped, y, z);
        it = state.tiles.find(tileId(wrapped, y, z));
      }
      if (it != state.tiles.end()) it->lastFrame = _frame;
      if (bake && it != state.tiles.end() && !it->image.isNull() &&
          (_baked.contains(placedTileId(x, y, z)) || bakeTile(x, y, z)))
        continue;  // in the polygons' picture, laid with it
      allBaked = false;
      background();
      if (it != state.tiles.end() && !it->image.isNull()) {
        if (scaledOnce) {
          drawScaledOnce(*it, t.mapRect(box));
        } else {
          painter.drawImage(box, it->image);
        }
        continue;
      }
      if (it != state.tiles.end() && it->failed) continue;  // stays blank
      // While it loads, a loaded tile of a lower zoom stands in, enlarged.
      for (int up = 1; up <= kMaxParentLevels && z - up >= 0; ++up) {
        const auto parent = state.tiles.find(tileId(wrapped >> up, y >> up, z - up));
        if (parent == state.tiles.end() || parent->image.isNull()) continue;
        parent->lastFrame = _frame;
        const double part = geo::kTileSide / double(1 << up);
        const QRectF source((wrapped % (1 << up)) * part, (y % (1 << up)) * part, part, part);
        painter.drawImage(box, parent->image, source);
        break;
      }
    }
  }
  painter.restore();
  if (!allBaked) background();
  return allBaked;
}

void MapView::trimTiles(LayerState& state) {
  if (state.tiles.size() <= kKeptTiles) return;
  // The tiles longest out of view go; those still loading stay until they answer.
  QList<std::pair<quint64, quint64>> byAge;
  for (auto it = state.tiles.cbegin(); it != state.tiles.cend(); ++it)
    if (!it->loading && it->lastFrame != _frame) byAge.append({it->lastFrame, it.key()});
  std::sort(byAge.begin(), byAge.end());
  const qsizetype excess = state.tiles.size() - kKeptTiles;
  for (qsizetype i = 0; i < std::min(excess, byAge.size()); ++i)
    state.tiles.remove(byAge[i].second);
}

void MapView::requestTile(LayerState& state, int x, int y, int z) {
  LoadedTile asked;
  asked.lastFrame = _frame;
  state.tiles.insert(tileId(x, y, z), asked);
  ++_pending;
  ++_requested;
  const QUrl url = state.layer.source.urlFor(x, y, z);
  spawn(loadTile(state.layer.key, state.generation, tileId(x, y, z), url, state.layer.provider),
        QStringLiteral("MapView.loadTile"));
}

QCoro::Task<void> MapView::loadTile(QString key, quint64 generation, quint64 id, QUrl url,
                                    std::shared_ptr<TileProvider> provider) {
  QPointer<MapView> self(this);
  QImage image;
  bool failed = false;
  try {
    const QString asking = identifier();
    image = co_await provider->image(url, asking);
  } catch (const std::exception&) {
    failed = true;  // the square stays blank
  }
  if (!self) co_return;
  for (LayerState& state : self->_layers) {
    if (state.layer.key != key || state.generation != generation) continue;
    auto it = state.tiles.find(id);
    if (it == state.tiles.end() || !it->loading) break;
    it->loading = false;
    it->failed = failed || image.isNull();
    it->image = std::move(image);
    --self->_pending;
    self->update();
    break;
  }
  emit self->tileSettled();
}

void MapView::paintImageOverlays(QPainter& painter, const geo::Camera& cam) {
  for (const MapImageOverlay& overlay : _imageOverlays) {
    if (overlay.image.isNull()) continue;
    const QPointF nw = geo::project({overlay.box.north, overlay.box.west}, 0);
    const QPointF se = geo::project({overlay.box.south, overlay.box.east}, 0);
    painter.save();
    painter.setOpacity(overlay.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(worldTransform(QPointF(width() / 2.0, height() / 2.0), cam.rotation,
                                        cam.zoom, geo::project(cam.center, 0)));
    painter.drawImage(QRectF(nw, se), overlay.image);
    painter.restore();
  }
}

bool MapView::bakesTiles(const geo::Camera& cam) const {
  // Asked on every frame: the layers are looked at, not named (naming them formats the opacity).
  return !_polygons.isEmpty() && cam.rotation == 0 && hasBakeableLayer();
}

bool MapView::hasBakeableLayer() const {
  return _layers.size() == 1 && _layers.first().layer.provider && _imageOverlays.isEmpty();
}

QString MapView::bakedLayerIdentity() const {
  if (!hasBakeableLayer()) return {};
  const MapTileLayer& layer = _layers.first().layer;
  return QStringLiteral("%1|%2|%3|%4")
      .arg(layer.key)
      .arg(layer.opacity)
      .arg(layer.maxNativeZoom)
      .arg(_layers.first().generation);
}

QRect MapView::tileSquare(int x, int y, int z) const {
  // The tile's square in picture pixels, its corners on whole pixels (the neighbour's edge).
  const QSize side = _pictureSize + QSize(2 * kPictureMargin, 2 * kPictureMargin);
  const double scale = std::exp2(_pictureZoom - z);
  const QPointF origin = QPointF(side.width() / 2.0, side.height() / 2.0) - _pictureCenter;
  const QPointF from = QPointF(x, y) * geo::kTileSide * scale + origin;
  const QPointF to = QPointF(x + 1, y + 1) * geo::kTileSide * scale + origin;
  return QRect(QPoint(int(std::lround(from.x())), int(std::lround(from.y()))),
               QPoint(int(std::lround(to.x())) - 1, int(std::lround(to.y())) - 1));
}

const QImage* MapView::bakedTileImage(int x, int y, int z) const {
  if (_layers.isEmpty()) return nullptr;
  const LayerState& state = _layers.first();
  const int n = 1 << z;
  const auto it = state.tiles.constFind(tileId(((x % n) + n) % n, y, z));
  if (it == state.tiles.constEnd() || it->image.isNull()) return nullptr;
  return &it->image;
}

bool MapView::bakeTile(int x, int y, int z) {
  if (_polygonPicture.isNull()) return false;
  const QImage* image = bakedTileImage(x, y, z);
  if (!image) return false;
  const QRect square = tileSquare(x, y, z);
  QPainter p(&_polygonPicture);
  p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
  p.setOpacity(_layers.first().layer.opacity);
  p.setRenderHint(QPainter::SmoothPixmapTransform, _pictureZoom != z);
  p.drawImage(QRectF(square), *image);
  // And the map's background beneath, as the window has it under a tile: the picture is then
  // opaque wherever it holds a tile.
  p.setOpacity(1);
  p.fillRect(square, kBackground);
  _baked.insert(placedTileId(x, y, z), BakedTile{x, y, z});
  return true;
}

void MapView::paintPolygons(QPainter& painter, const geo::Camera& cam, bool opaque) {
  if (_polygons.isEmpty()) return;
  preparePolygonPicture(cam);
  // At a whole pixel: a picture laid at a fraction of one goes through the painter's slow
  // transformed path (half a pixel off is not seen; a pan's frame time is).
  // Only the part over the window is handed over: given the whole picture, reaching past the
  // window on every side, the painter takes a path that costs three times as much.
  const QPointF shift = rotated(_pictureCenter - geo::project(cam.center, cam.zoom), cam.rotation);
  const QPoint at(int(std::lround(shift.x())) - kPictureMargin,
                  int(std::lround(shift.y())) - kPictureMargin);
  const QRect shown =
      QRect(at, _pictureSize + QSize(2 * kPictureMargin, 2 * kPictureMargin)).intersected(rect());
  if (shown.isEmpty()) return;
  const qreal dpr = _polygonPicture.devicePixelRatio();
  // A picture that holds every tile in view, each over the map's own background, is opaque: it
  // is copied over the frame, which is then neither read nor blended.
  const QRectF source(QPointF(shown.topLeft() - at) * dpr, QSizeF(shown.size()) * dpr);
  // Where the frame is an image of the same bytes, the picture is copied into it a row at a
  // time with the next row asked for ahead, rather than by the painter, which waits for each
  // row's lines in turn.
  if (opaque && source == QRectF(source.toRect()) &&
      copyOpaqueInto(painter, shown, _polygonPicture, source.toRect()))
    return;
  if (opaque) painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(shown), _polygonPicture, source);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MapView::preparePolygonPicture(const geo::Camera& cam) {
  const QPointF center = geo::project(cam.center, cam.zoom);
  const bool same = _pictureVersion == _polygonsVersion && _pictureZoom == cam.zoom &&
                    _pictureRotation == cam.rotation && _pictureSize == size();
  if (!same && !takeKeptPicture(cam)) {
    QImage reused = keepPicture();
    if (!reused.isNull()) _polygonPicture = std::move(reused);
    renderPolygonPicture(cam);
  }
  const QSize side = _pictureSize + QSize(2 * kPictureMargin, 2 * kPictureMargin);
  const QRect whole(QPoint(0, 0), side);
  const QPointF offset = rotated(_pictureCenter - center, cam.rotation);
  if (std::abs(offset.x()) > kPictureMargin || std::abs(offset.y()) > kPictureMargin) {
    // A pan left the margin: the picture moves by whole pixels (so what it holds stays exact),
    // and what it uncovers waits to be drawn until the window comes near it.
    const QPoint by(int(std::lround(offset.x())), int(std::lround(offset.y())));
    _pictureCenter -= rotated(QPointF(by), -cam.rotation);
    // Into the spare picture, then the two change places: no picture is made per pan. Only what
    // was drawn is moved.
    const QRegion moved = (QRegion(whole) - _stale).translated(by) & whole;
    if (_spare.size() != _polygonPicture.size()) {
      _spare = pictureImage(_polygonPicture.size(), _polygonPicture.devicePixelRatio());
    }
    if (!moved.isEmpty()) {
      QPainter p(&_spare);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      const qreal dpr = _polygonPicture.devicePixelRatio();
      for (const QRect& to : moved) {
        const QRect from = to.translated(-by);
        p.drawImage(QRectF(to), _polygonPicture,
                    QRectF(QPointF(from.topLeft()) * dpr, QSizeF(from.size()) * dpr));
      }
    }
    std::swap(_polygonPicture, _spare);
    _stale = QRegion(whole) - moved;
  }
  // The window's part of the picture is drawn before it is shown, and with it what lies a little
  // beyond it, so that a pan draws a band every few frames rather than a sliver on each.
  const QPointF shift = rotated(_pictureCenter - center, cam.rotation);
  const QPoint at(int(std::lround(shift.x())) - kPictureMargin,
                  int(std::lround(shift.y())) - kPictureMargin);
  const QRect window = QRect(-at, size()) & whole;
  if (!_stale.intersects(window)) return;
  const QRegion now =
      _stale &
      (window.adjusted(-kPictureAhead, -kPictureAhead, kPictureAhead, kPictureAhead) & whole);
  for (const QRect& region : now) renderPolygonRegion(region);
  _stale -= now;
}

QImage MapView::keepPicture() {
  if (_pictureVersion != _polygonsVersion) _keptPictures.clear();
  if (_polygonPicture.isNull() || _pictureVersion != _polygonsVersion) return QImage();
  _keptPictures.prepend({std::exchange(_polygonPicture, QImage()), _pictureZoom, _pictureRotation,
                         _pictureCenter, _pictureSize, _pictureBakes, std::exchange(_baked, {}),
                         std::exchange(_stale, {})});
  if (_keptPictures.size() <= kKeptPictures) return QImage();
  return _keptPictures.takeLast().image;
}

bool MapView::takeKeptPicture(const geo::Camera& cam) {
  if (_pictureVersion != _polygonsVersion) {
    _keptPictures.clear();
    return false;
  }
  const qreal dpr = devicePixelRatioF();
  for (qsizetype i = 0; i < _keptPictures.size(); ++i) {
    const KeptPicture& kept = _keptPictures[i];
    if (kept.zoom != cam.zoom || kept.rotation != cam.rotation || kept.size != size() ||
        kept.image.devicePixelRatio() != dpr)
      continue;
    KeptPicture taken = _keptPictures.takeAt(i);
    keepPicture();
    _polygonPicture = std::move(taken.image);
    _pictureZoom = taken.zoom;
    _pictureRotation = taken.rotation;
    _pictureCenter = taken.center;
    _pictureSize = taken.size;
    _pictureBakes = taken.baking;
    _baked = std::move(taken.baked);
    _stale = std::move(taken.stale);
    return true;
  }
  return false;
}

void MapView::renderPolygonPicture(const geo::Camera& cam) {
  const qreal dpr = devicePixelRatioF();
  const QSize side = size() + QSize(2 * kPictureMargin, 2 * kPictureMargin);
  if (_polygonPicture.size() != side * dpr) {
    _polygonPicture = pictureImage(side * dpr, dpr);
  }
  _pictureVersion = _polygonsVersion;
  _pictureZoom = cam.zoom;
  _pictureRotation = cam.rotation;
  _pictureSize = size();
  _pictureCenter = geo::project(cam.center, cam.zoom);
  _pictureBakes = bakesTiles(cam);
  _baked.clear();
  // Drawn as the window reaches it.
  _stale = QRegion(QRect(QPoint(0, 0), side));
}

void MapView::renderPolygonRegion(QRect region) {
  const qreal dpr = _polygonPicture.devicePixelRatio();
  const QSize side = _pictureSize + QSize(2 * kPictureMargin, 2 * kPictureMargin);
  const double scale = std::exp2(_pictureZoom);
  const QTransform t = worldTransform(QPointF(side.width() / 2.0, side.height() / 2.0),
                                      _pictureRotation, _pictureZoom, _pictureCenter / scale);
  // What of the zoom-0 plane the region covers: polygons and holes beyond it are skipped.
  const QRectF seen = t.inverted().mapRect(QRectF(region).adjusted(-2, -2, 2, 2));

  QPainter p(&_polygonPicture);
  p.setClipRect(region);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(region, Qt::transparent);
  // The tiles the picture held whole are laid first, each over the map's background, and the
  // polygons over them: copied into an empty region, a tile costs a fraction of one blended
  // beneath what is drawn. One no longer loaded is laid again when it is.
  if (_pictureBakes) {
    const BakedTiles baked = std::exchange(_baked, {});
    for (auto it = baked.cbegin(); it != baked.cend(); ++it) {
      const BakedTile& tile = *it;
      const QImage* image = bakedTileImage(tile.x, tile.y, tile.z);
      if (!image) continue;
      const QRect square = tileSquare(tile.x, tile.y, tile.z);
      if (!square.intersects(region)) {
        _baked.insert(it.key(), tile);
        continue;
      }
      p.setOpacity(1);
      p.fillRect(square, kBackground);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setOpacity(_layers.first().layer.opacity);
      p.setRenderHint(QPainter::SmoothPixmapTransform, _pictureZoom != tile.z);
      p.drawImage(QRectF(square), *image);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      _baked.insert(it.key(), tile);
    }
    p.setOpacity(1);
  }

  // Each ring is mapped and drawn on its own: Qt's rasterizer takes a path of thousands of
  // subpaths (the fog with a hole per cell) a hundred times slower than the same rings one by one.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);
  // A ring that covers the region whole (the fog's, reaching round the world) is filled as the
  // region's rectangle: the rasterizer walks a ring millions of pixels wide at length otherwise.
  // Its corners are taken a pixel out, so that no edge pixel is only partly covered.
  const QRectF beyond = QRectF(region).adjusted(-1, -1, 1, 1);
  const auto coversRegion = [&](const QPolygonF& ring, bool convex) {
    return convex && ring.containsPoint(beyond.topLeft(), Qt::OddEvenFill) &&
           ring.containsPoint(beyond.topRight(), Qt::OddEvenFill) &&
           ring.containsPoint(beyond.bottomLeft(), Qt::OddEvenFill) &&
           ring.containsPoint(beyond.bottomRight(), Qt::OddEvenFill);
  };
  for (const PreparedPolygon& prepared : _polygons) {
    if (!prepared.bounds.intersects(seen)) continue;
    const MapPolygon& polygon = prepared.polygon;
    QPen border(Qt::NoPen);
    if (polygon.borderWidth > 0 && polygon.border.alpha() > 0) {
      border = QPen(polygon.border, polygon.borderWidth);
      border.setCosmetic(true);
    }
    const QPolygonF outer = t.map(prepared.outer);
    if (prepared.holes.isEmpty()) {
      p.setPen(border);
      p.setBrush(polygon.fill.alpha() > 0 ? QBrush(polygon.fill) : QBrush(Qt::NoBrush));
      fillRing(p, outer, prepared.outerConvex);
      continue;
    }
    // With holes: filled on a scratch picture, the holes taken out of it, then laid on.
    if (_scratch.size() != _polygonPicture.size()) {
      _scratch = pictureImage(_polygonPicture.size(), dpr);
    }
    QPainter s(&_scratch);
    s.setClipRect(region);
    s.setCompositionMode(QPainter::CompositionMode_Source);
    if (coversRegion(outer, prepared.outerConvex)) {
      s.fillRect(region, polygon.fill);
    } else {
      s.fillRect(region, Qt::transparent);
      s.setCompositionMode(QPainter::CompositionMode_SourceOver);
      s.setRenderHint(QPainter::Antialiasing);
      s.setPen(Qt::NoPen);
      s.setBrush(polygon.fill);
      fillRing(s, outer, prepared.outerConvex);
    }
    s.setRenderHint(QPainter::Antialiasing);
    s.setPen(Qt::NoPen);
    s.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    s.setBrush(Qt::black);
    for (qsizetype i = 0; i < prepared.holes.size(); ++i)
      if (prepared.holeBounds[i].intersects(seen))
        fillRing(s, t.map(prepared.holes[i]), prepared.holeConvex[i]);
    if (border.style() != Qt::NoPen) {
      s.setCompositionMode(QPainter::CompositionMode_SourceOver);
      s.setPen(border);
      s.setBrush(Qt::NoBrush);
      s.drawPolygon(outer);
      for (qsizetype i = 0; i < prepared.holes.size(); ++i)
        if (prepared.holeBounds[i].intersects(seen)) s.drawPolygon(t.map(prepared.holes[i]));
    }
    s.end();
    // A copy at whole pixels: with antialiasing on, the painter takes a slower path for it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawImage(QRectF(region), _scratch,
                QRectF(QPointF(region.topLeft()) * dpr, QSizeF(region.size()) * dpr));
    p.setRenderHint(QPainter::Antialiasing);
  }
}

void MapView::paintLinesAndCircles(QPainter& painter, const geo::Camera& cam) {
  if (_lines.isEmpty() && _segmented.isEmpty() && _circles.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF seen = QRectF(rect());
  const double scale = std::exp2(cam.zoom);
  const QPointF centre = cam.centerPixel();
  const double angle = cam.rotation * kMapPi / 180;
  const double c = std::cos(angle), s = std::sin(angle);
  const QPointF half(cam.size.width() / 2, cam.size.height() / 2);
  const auto toScreen = [&](QPointF world) {
    const QPointF d = world * scale - centre;
    return half + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
  };
  QPolygonF outline;
  for (qsizetype index = 0; index < _lines.size(); ++index) {
    const MapPolyline& line = _lines[index];
    if (line.points.size() < 2) continue;
    const QPolygonF& world = _lineWorld[index];
    if (world.size() == 2) {
      // A segment of its own (a trail coloured by speed is thousands of them): its round-capped
      // outline filled as one convex polygon, which the painter fills several times faster than
      // it strokes the segment; no list of its own made for its two points.
      const double r = line.width / 2;
      const QPointF a = toScreen(world[0]), b = toScreen(world[1]);
      if (!QRectF(a, b).normalized().adjusted(-r, -r, r, r).intersects(seen)) continue;
      painter.setPen(Qt::NoPen);
      painter.setBrush(line.color);
      capsule(a, b, r, outline);
      painter.drawConvexPolygon(outline);
      continue;
    }
    QPolygonF screen;
    screen.reserve(world.size());
    for (const QPointF& point : world) screen << toScreen(point);
    QPen pen(line.color, line.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(screen);
  }
  // Each segment filled as its round-capped outline, as a two-point polyline is; the brush changes
  // only where the colour does.
  for (qsizetype index = 0; index < _segmented.size(); ++index) {
    const MapSegmentedLine& line = _segmented[index];
    const QPolygonF& world = _segmentedWorld[index];
    const qsizetype segments = std::min(world.size() - 1, line.colors.size());
    if (segments < 1) continue;
    const double r = line.width / 2;
    painter.setPen(Qt::NoPen);
    std::optional<QColor> brush;
    QPointF a = toScreen(world[0]);
    for (qsizetype k = 0; k < segments; ++k) {
      const QPointF b = toScreen(world[k + 1]);
      if (QRectF(a, b).normalized().adjusted(-r, -r, r, r).intersects(seen)) {
        if (brush != line.colors[k]) {
          brush = line.colors[k];
          painter.setBrush(*brush);
        }
        capsule(a, b, r, outline);
        painter.drawConvexPolygon(outline);
      }
      a = b;
    }
  }
  for (const MapCircle& circle : _circles) {
    const QPointF at = cam.toScreen(circle.center);
    const double radius = circle.radiusMetres / geo::metresPerPixel(circle.center.lat, cam.zoom);
    if (!std::isfinite(radius) || radius <= 0) continue;
    painter.setPen(circle.borderWidth > 0 ? QPen(circle.border, circle.borderWidth)
                                          : QPen(Qt::NoPen));
    painter.setBrush(circle.fill.alpha() > 0 ? QBrush(circle.fill) : QBrush(Qt::NoBrush));
    painter.drawEllipse(at, radius, radius);
  }
  painter.restore();
}

// -- gestures --

void MapView::panBy(QPointF screenDelta, CameraChangeSource source) {
  // The map follows the pointer: the world moves with it, turned back by the rotation.
  const QPointF world = geo::project(_center, _zoom) - rotated(screenDelta, -_rotation);
  setCamera(geo::unproject(world, _zoom), _zoom, _rotation, source);
}

void MapView::zoomAt(QPointF screen, double zoom, CameraChangeSource source) {
  zoom = std::clamp(zoom, _minZoom, _maxZoom);
  const geo::LatLng under = camera().toGeo(screen);
  // The point under the cursor stays under it.
  const QPointF offset = rotated(screen - QPointF(width() / 2.0, height() / 2.0), -_rotation);
  const QPointF world = geo::project(under, zoom) - offset;
  setCamera(geo::unproject(world, zoom), zoom, _rotation, source);
}

QString MapView::markerAt(QPointF position) const {
  for (qsizetype i = _markers.size() - 1; i >= 0; --i) {
    const MarkerEntry& entry = _markers[i];
    if (!entry.host || !entry.host->isVisible() || !entry.marker.tappable) continue;
    const QSize hit = entry.marker.hitSize.isEmpty() ? entry.marker.size : entry.marker.hitSize;
    const QPointF middle = QRectF(entry.host->geometry()).center();
    const QRectF area(middle - QPointF(hit.width() / 2.0, hit.height() / 2.0), QSizeF(hit));
    if (area.contains(position)) return entry.marker.key;
  }
  return {};
}

void MapView::emitTap(QPointF position) {
  // The topmost marker under the point takes the tap.
  if (const QString key = markerAt(position); !key.isEmpty()) {
    emit markerTapped(key);
    return;
  }
  emit tapped(camera().toGeo(position));
}

void MapView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  stopFling();
  _pressPos = _lastPos = event->position();
  _samples = {{qint64(event->timestamp()), event->position()}};
  _swallowRelease = false;
  const bool rotateButton =
      event->button() == Qt::RightButton ||
      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
  if (rotateButton) {
    if (!(_gestures & MapGesture::rotate)) {
      _press = Press::none;
      return;
    }
    _press = Press::rotating;
    _pressRotation = _rotation;
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    _pressAngle = std::atan2(d.y(), d.x()) * 180.0 / kMapPi;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  _press = Press::pending;
  _longPressTimer.start();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (_press == Press::rotating) {
    const QPointF d = at - QPointF(width() / 2.0, height() / 2.0);
    if (std::hypot(d.x(), d.y()) < 8) return;  // too near the middle to read an angle
    const double angle = std::atan2(d.y(), d.x()) * 180.0 / kMapPi;
    rotateTo(_pressRotation + angle - _pressAngle, CameraChangeSource::rotation);
    return;
  }
  if (_press == Press::pending && QLineF(_pressPos, at).length() > kDragSlop) {
    _longPressTimer.stop();
    _tapTimer.stop();
    _press = (_gestures & MapGesture::drag) ? Press::dragging : Press::none;
  }
  if (_press != Press::dragging) return;
  panBy(at - _lastPos, CameraChangeSource::drag);
  _lastPos = at;
  _samples << Sample{qint64(event->timestamp()), at};
  while (_samples.size() > 2 && _samples.last().ms - _samples.first().ms > 100)
    _samples.removeFirst();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  _longPressTimer.stop();
  const Press was = _press;
  _press = Press::none;
  if (_swallowRelease) {
    _swallowRelease = false;
    return;
  }
  if (was == Press::pending && event->button() == Qt::LeftButton) {
    // A double click may follow: the tap waits for it when double clicks zoom.
    if (_gestures & MapGesture::doubleClickZoom) {
      _tapPos = event->position();
      _tapTimer.start(QApplication::doubleClickInterval());
    } else {
      emitTap(event->position());
    }
    return;
  }
  if (was == Press::dragging && (_gestures & MapGesture::fling) && _samples.size() >= 2) {
    _samples << Sample{qint64(event->timestamp()), event->position()};
    const Sample& first = _samples.first();
    const Sample& last = _samples.last();
    const double seconds = (last.ms - first.ms) / 1000.0;
    if (seconds > 0 && qint64(event->timestamp()) - _samples[_samples.size() - 2].ms < 100) {
      const QPointF velocity = (last.pos - first.pos) / seconds;
      if (std::hypot(velocity.x(), velocity.y()) >= kFlingMinSpeed) {
        _flingVelocity = velocity;
        _flingClock.start();
        _flingTimer.start();
      }
    }
  }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
  _tapTimer.stop();
  _longPressTimer.stop();
  _press = Press::none;
  _swallowRelease = true;
  if (event->button() != Qt::LeftButton || !(_gestures & MapGesture::doubleClickZoom)) return;
  zoomAt(event->position(), std::round(_zoom) + 1, CameraChangeSource::doubleClick);
}

void MapView::wheelEvent(QWheelEvent* event) {
  if (!(_gestures & MapGesture::wheelZoom)) {
    event->ignore();
    return;
  }
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  stopFling();
  zoomAt(event->position(), _zoom + notches * kWheelStep, CameraChangeSource::wheel);
  event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
  if (!(_gestures & MapGesture::keyboard)) {
    QWidget::keyPressEvent(event);
    return;
  }
  const QPointF middle(width() / 2.0, height() / 2.0);
  switch (event->key()) {
    case Qt::Key_Left:
      panBy({kKeyPan, 0}, CameraChangeSource::keyboard);
      return;
    case Qt::Key_Right:
      panBy({-kKeyPan, 0}, CameraChangeSource::keyboard);
      return;
    case Qt::Key_Up:
      panBy({0, kKeyPan}, CameraChangeSource::keyboard);
      return;
    case Qt::Key_Down:
      panBy({0, -kKeyPan}, CameraChangeSource::keyboard);
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomAt(middle, _zoom + 1, CameraChangeSource::keyboard);
      return;
    case Qt::Key_Minus:
      zoomAt(middle, _zoom - 1, CameraChangeSource::keyboard);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void MapView::stopFling() {
  _flingTimer.stop();
  _flingVelocity = {};
}

void MapView::flingStep() {
  const double seconds = std::max(0.001, _flingClock.restart() / 1000.0);
  const QPointF step = _flingVelocity * seconds;
  _flingVelocity *= std::exp(-seconds / kFlingDecay);
  if (std::hypot(_flingVelocity.x(), _flingVelocity.y()) < kFlingStopSpeed) {
    stopFling();
    return;
  }
  panBy(step, CameraChangeSource::fling);
}
