#pragma once
// A web map of our own, painted with QPainter: raster tile layers (tile templates and WMS) with
// their opacity, geo-referenced pictures over them, filled polygons with holes, lines, circles
// sized in metres, and markers that hold any view; a camera (centre, zoom, rotation) moved by the
// program or by the user's gestures.
//
// Drawing order, bottom to top: the tile layers in their order, the pictures, the polygons, the
// lines, the circles, the markers. Tiles are asked up to each layer's native zoom (19 by default)
// and enlarged above it; a tile that failed stays blank and is not asked again while the layer
// lasts. The polygons (the explored cells and the fog with thousands of holes) are drawn into a
// picture of the window and a margin around it, made again only when they, the zoom, the
// rotation or the size change (the last two zoom levels' pictures are kept for a notch back) or
// a pan leaves the margin, when it moves with the pan; any part of it is drawn only once the
// window comes near it, so a new picture draws little more than the window and a pan draws what
// it uncovers a band at a time. On an unturned map with one
// tile layer and no pictures under the polygons, the layer's tiles are laid into that picture
// beneath the polygons as they arrive, so a pan frame or the frame after a notch lays one mostly
// opaque picture; otherwise a frame lays the tiles and then the translucent picture. Between whole
// zoom levels a tile is scaled once to the whole pixels it covers and kept so.
//
// Markers stay upright whatever the rotation (only their place turns with the map); each is a
// focusable child with an accessible name, reached by Tab and activated by Enter or Space, and
// hit by taps over its hit area (the topmost first).
//
// Gestures: drag and fling pan, the wheel zooms at the cursor, a double click zooms in at the
// point, the arrow keys pan and +/- zoom, Ctrl+drag or a right-button drag rotates; each can be
// switched off. A press held still for 500 ms is a long press. Every camera change says what made
// it, so a screen tells the user's gestures from its own moves.

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QPolygonF>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "game_logic/geo/web_mercator.h"
#include "services/explorer/tile_source.h"

enum class CameraChangeSource { api, drag, fling, wheel, doubleClick, keyboard, rotation };
inline bool isGesture(CameraChangeSource source) { return source != CameraChangeSource::api; }

enum class MapGesture : unsigned {
  drag = 1,
  fling = 2,
  wheelZoom = 4,
  doubleClickZoom = 8,
  keyboard = 16,
  rotate = 32,
};
Q_DECLARE_FLAGS(MapGestures, MapGesture)
Q_DECLARE_OPERATORS_FOR_FLAGS(MapGestures)
constexpr MapGestures kAllMapGestures = MapGestures(63);

struct MapTileLayer {
  QString key;  // a layer of another key is another layer: its loaded tiles go with it
  TileSource source;
  std::shared_ptr<TileProvider> provider;
  double opacity = 1.0;
  int maxNativeZoom = 19;
};

struct MapImageOverlay {
  QImage image;
  geo::GeoBox box;
  double opacity = 1.0;
};

struct MapPolygon {
  QList<geo::LatLng> points;
  QList<QList<geo::LatLng>> holes;  // cut out (even-odd: what lies inside a hole is not filled)
  QColor fill;
  QColor border;
  double borderWidth = 0;  // pixels; 0: no border
};

struct MapPolyline {
  QList<geo::LatLng> points;
  QColor color;
  double width = 1;  // pixels
};

// A line whose segments each take their own colour (a trail coloured by speed): the points once,
// `colors[i]` for the segment from points[i] to points[i + 1]. Drawn as the two-point polylines
// of the same segments would be, in the same order, after the polylines.
struct MapSegmentedLine {
  QList<geo::LatLng> points;
  QList<QColor> colors;  // one per segment; a segment without a colour is not drawn
  double width = 1;      // pixels
};

struct MapCircle {
  geo::LatLng center;
  double radiusMetres = 0;
  QColor fill;
  QColor border;
  double borderWidth = 0;
};

struct MapMarker {
  QString key;
  geo::LatLng point;
  QSize size;
  QPointF anchor{0.5, 0.5};  // the share of the size that sits on the point (0.5, 1: bottom middle)
  QWidget* view = nullptr;   // owned by the map from setMarkers on
  QString accessibleName;
  QSize hitSize;  // empty: the marker's size
  // A marker with nothing to do on a tap (the own position) leaves the tap to the map beneath.
  bool tappable = true;
};

class MapMarkerHost;

class MapView : public QWidget {
  Q_OBJECT
 public:
  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // Names the view in its tile requests: "OrvikMapView/<version>".
  static QString identifier();

  geo::Camera camera() const;
  void moveTo(geo::LatLng center, std::optional<double> zoom = std::nullopt,
              CameraChangeSource source = CameraChangeSource::api);
  void rotateTo(double degrees, CameraChangeSource source = CameraChangeSource::api);
  // Shows `box` whole inside the view less `insets`, at no zoom above `maxZoom`; a box of no size
  // (coinciding points) is centred at `maxZoom`.
  void fitBounds(const geo::GeoBox& box, QMargins insets = {}, double maxZoom = 17.0);
  void setZoomRange(double minZoom, double maxZoom);
  double minZoom() const { return _minZoom; }
  double maxZoom() const { return _maxZoom; }

  void setTileLayers(QList<MapTileLayer> layers);
  void setImageOverlays(QList<MapImageOverlay> overlays);
  void setPolygons(QList<MapPolygon> polygons);
  void setPolylines(QList<MapPolyline> lines);
  void setSegmentedLines(QList<MapSegmentedLine> lines);
  void setCircles(QList<MapCircle> circles);
  // Replaces every marker; the views are owned by the map from now on.
  void setMarkers(QList<MapMarker> markers);
  QWidget* markerWidget(const QString& key) const;
  // The key of the topmost tappable marker whose hit area holds `position`, empty when a tap
  // there goes to the map.
  QString markerAt(QPointF position) const;

  void setGestures(MapGestures gestures);
  MapGestures gestures() const { return _gestures; }

  // Tiles asked and not yet answered, over all layers.
  int pendingTiles() const { return _pending; }
  // Tiles asked of the providers since the view was made.
  int requestedTiles() const { return _requested; }

 signals:
  void cameraChanged(const geo::Camera& camera, CameraChangeSource source);
  void tapped(geo::LatLng point);
  void longPressed(geo::LatLng point);
  void markerTapped(const QString& key);
  void mapReady();
  // A tile arrived or failed.
  void tileSettled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct LoadedTile {
    QImage image;
    QImage scaled;  // the image at the size it was last shown between whole zoom levels
    bool loading = true;
    bool failed = false;
    quint64 lastFrame = 0;  // the last frame that drew or looked at it
  };
  struct LayerState {
    MapTileLayer layer;
    QHash<quint64, LoadedTile> tiles;
    quint64 generation = 0;
  };
  struct PreparedPolygon {
    MapPolygon polygon;
    QPolygonF outer;         // world pixels at zoom 0
    QList<QPolygonF> holes;  // the same
    QList<QRectF> holeBounds;
    bool outerConvex = false;
    QList<bool> holeConvex;
    QRectF bounds;
  };
  struct MarkerEntry {
    MapMarker marker;
    QPointer<MapMarkerHost> host;
  };

  void setCamera(geo::LatLng center, double zoom, double rotation, CameraChangeSource source);
  void panBy(QPointF screenDelta, CameraChangeSource source);
  void zoomAt(QPointF screen, double zoom, CameraChangeSource source);
  // Draws the tiles the polygons' picture does not hold; true when it holds every one in view.
  bool paintTiles(QPainter& painter, LayerState& state, const geo::Camera& camera, bool bake);
  void paintImageOverlays(QPainter& painter, const geo::Camera& camera);
  // `opaque`: the picture holds every tile in view, so it is copied rather than laid over.
  void paintPolygons(QPainter& painter, const geo::Camera& camera, bool opaque = false);
  // Makes, takes or moves the polygons' picture so that it covers the camera's window.
  void preparePolygonPicture(const geo::Camera& camera);
  // Whether the base layer's tiles are laid into the polygons' picture beneath them (one tile
  // layer, no pictures between it and the polygons, an unturned map): a frame then lays one
  // picture, mostly opaque, instead of the tiles and then a translucent picture over them.
  bool bakesTiles(const geo::Camera& camera) const;
  // One tile layer with a provider and no pictures between it and the polygons.
  bool hasBakeableLayer() const;
  // What the baked tiles were taken from (empty when none can be); a change makes every picture
  // again.
  QString bakedLayerIdentity() const;
  // Lays tile (x, y, z) of the base layer beneath what the picture holds; false when the tile is
  // not loaded.
  bool bakeTile(int x, int y, int z);
  // Tile (x, y, z)'s square in the picture's pixels.
  QRect tileSquare(int x, int y, int z) const;
  // The base layer's loaded tile (x, y, z), null when it is not.
  const QImage* bakedTileImage(int x, int y, int z) const;
  // Makes the picture anew around the camera's centre.
  void renderPolygonPicture(const geo::Camera& camera);
  // Draws the polygons into `region` of the picture (picture pixels), made for _pictureCenter.
  void renderPolygonRegion(QRect region);
  void paintLinesAndCircles(QPainter& painter, const geo::Camera& camera);
  void layoutMarkers();
  void requestTile(LayerState& state, int x, int y, int z);
  void trimTiles(LayerState& state);
  QCoro::Task<void> loadTile(QString key, quint64 generation, quint64 id, QUrl url,
                             std::shared_ptr<TileProvider> provider);
  void emitTap(QPointF position);
  void stopFling();
  void flingStep();

  geo::LatLng _center{49.8, 15.5};
  double _zoom = 15;
  double _rotation = 0;
  double _minZoom = 1;
  double _maxZoom = 21;
  MapGestures _gestures = kAllMapGestures;

  QList<LayerState> _layers;
  QList<MapImageOverlay> _imageOverlays;
  QList<PreparedPolygon> _polygons;
  QList<MapPolyline> _lines;
  QList<QPolygonF> _lineWorld;  // each line's points at zoom 0, in world pixels
  QList<MapSegmentedLine> _segmented;
  QList<QPolygonF> _segmentedWorld;  // the same for the segmented lines
  QList<MapCircle> _circles;
  QList<MarkerEntry> _markers;
  int _pending = 0;
  int _requested = 0;
  quint64 _frame = 0;

  struct BakedTile {
    int x = 0;  // unwrapped: the same tile east of the antimeridian is another place
    int y = 0;
    int z = 0;
  };
  using BakedTiles = QHash<quint64, BakedTile>;
  // The polygons' picture and what it was made for.
  QImage _polygonPicture;
  QImage _scratch;
  QImage _spare;
  quint64 _polygonsVersion = 0;
  quint64 _pictureVersion = ~quint64(0);
  double _pictureZoom = -1;
  double _pictureRotation = 0;
  QPointF _pictureCenter;  // world pixels at _pictureZoom
  QSize _pictureSize;
  // Whether the base layer's tiles go into the picture, and those it holds whole.
  bool _pictureBakes = false;
  BakedTiles _baked;
  // What of the picture is not drawn yet (picture pixels): drawn when the window comes near it.
  QRegion _stale;
  // Pictures of the same polygons made at other zoom levels or turns, newest first: a wheel notch
  // back to one lays it again (moved as a pan moves it) instead of drawing every polygon anew.
  struct KeptPicture {
    QImage image;
    double zoom = -1;
    double rotation = 0;
    QPointF center;
    QSize size;
    bool baking = false;
    BakedTiles baked;
    QRegion stale;
  };
  static constexpr int kKeptPictures = 2;
  QList<KeptPicture> _keptPictures;
  // Puts the current picture among the kept ones; the one it pushes out, if any, is handed back
  // for its memory.
  QImage keepPicture();
  // Takes the kept picture made for the camera as the current one; false when none was.
  bool takeKeptPicture(const geo::Camera& camera);

  // Pointer state.
  enum class Press { none, pending, dragging, rotating, longPressed };
  Press _press = Press::none;
  QPointF _pressPos;
  QPointF _lastPos;
  double _pressRotation = 0;
  double _pressAngle = 0;
  bool _swallowRelease = false;
  QTimer _longPressTimer;
  QTimer _tapTimer;
  QPointF _tapPos;
  struct Sample {
    qint64 ms;
    QPointF pos;
  };
  QList<Sample> _samples;
  QElapsedTimer _pointerClock;
  QTimer _flingTimer;
  QPointF _flingVelocity;  // pixels per second
  QElapsedTimer _flingClock;
  bool _readySent = false;
};
