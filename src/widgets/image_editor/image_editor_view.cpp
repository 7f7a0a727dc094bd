/*
 * Lets the user edit a picture or a blank canvas with a set of tools and hands the result out as
 * JPEG bytes. The canvas draws the document and turns mouse and key input into strokes, layer
 * moves and a crop frame; finished strokes and layers go back to the view, which applies them and
 * calls _changed. Tune, filter, blur and crop first work on pending values: _previewWith applies
 * them to a copy, shown in the document's place until applyTool writes them down or closeTool
 * drops the copy. Opening a tool closes the one before it.
 */
#include "widgets/image_editor/image_editor_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/image_editor/emoji_catalog.h"

namespace image_editor {

namespace {

// Page 0 is the empty page, so a tool's page is its enum value plus one: paint (0) is page 1,
// stickers (7) is page 8. The constructor must add the pages in EditorTool's order for this to
// hold.
constexpr int kNoToolPage = 0;
// The Material icon a button of the editor shows, kept to draw it again in another scheme.
constexpr const char* kEditorIconProperty = "imageEditorIcon";

QString paintModeIcon(PaintMode mode) {
  switch (mode) {
    case PaintMode::moveAndZoom:
      return QStringLiteral("zoom_in");
    case PaintMode::freeStyle:
      return QStringLiteral("edit");
    case PaintMode::arrow:
      return QStringLiteral("arrow_right_alt");
    case PaintMode::line:
      return QStringLiteral("horizontal_rule");
    case PaintMode::rectangle:
      return QStringLiteral("crop_square");
    case PaintMode::circle:
      return QStringLiteral("circle");
    case PaintMode::dashLine:
      return QStringLiteral("power_input");
    case PaintMode::dashDotLine:
      return QStringLiteral("more_horiz");
    case PaintMode::hexagon:
      return QStringLiteral("hexagon");
    case PaintMode::polygon:
      return QStringLiteral("pentagon");
    case PaintMode::pixelate:
      return QStringLiteral("grid_on");
    case PaintMode::blur:
      return QStringLiteral("blur_on");
    case PaintMode::eraser:
      return QStringLiteral("auto_fix_normal");
  }
  // The switch has no default, so a compiler can warn when a new mode lacks an icon. This line is
  // reached only by a value outside the enum.
  return {};
}

QString paintModeName(PaintMode mode, const ImageEditorI18n& t) {
  switch (mode) {
    case PaintMode::moveAndZoom:
      return t.paintZoom;
    case PaintMode::freeStyle:
      return t.paintFreestyle;
    case PaintMode::arrow:
      return t.paintArrow;
    case PaintMode::line:
      return t.paintLine;
    case PaintMode::rectangle:
      return t.paintRectangle;
    case PaintMode::circle:
      return t.paintCircle;
    case PaintMode::dashLine:
      return t.paintDashLine;
    case PaintMode::dashDotLine:
      return t.paintDashDotLine;
    case PaintMode::hexagon:
      return t.paintHexagon;
    case PaintMode::polygon:
      return t.paintPolygon;
    case PaintMode::pixelate:
      return t.paintPixelate;
    case PaintMode::blur:
      return t.paintBlur;
    case PaintMode::eraser:
      return t.paintEraser;
  }
  return {};
}

// The name is a pointer to a member of ImageEditorI18n rather than a string, so the table needs no
// texts itself; _buildMainBar reads the text out of the view's own _i18n.
struct ToolLook {
  const char* icon;
  QString ImageEditorI18n::*name;
};

ToolLook toolLook(EditorTool tool) {
  switch (tool) {
    case EditorTool::paint:
      return {"brush", &ImageEditorI18n::paintTool};
    case EditorTool::text:
      return {"text_fields", &ImageEditorI18n::textTool};
    case EditorTool::cropRotate:
      return {"crop_rotate", &ImageEditorI18n::cropTool};
    case EditorTool::tune:
      return {"tune", &ImageEditorI18n::tuneTool};
    case EditorTool::filter:
      return {"filter", &ImageEditorI18n::filterTool};
    case EditorTool::blur:
      return {"blur_on", &ImageEditorI18n::blurTool};
    case EditorTool::emoji:
      return {"sentiment_satisfied", &ImageEditorI18n::emojiTool};
    case EditorTool::stickers:
      return {"layers", &ImageEditorI18n::stickersTool};
  }
  return {"", &ImageEditorI18n::paintTool};
}

// The page of `_options` that holds each tool's controls.
int optionsPage(EditorTool tool) { return static_cast<int>(tool) + 1; }

// The first colour equals Stroke's default colour. The colour box selects its first item when it
// is filled, so changing the order here makes the box and a default pen disagree until the user
// picks a colour.
const QList<QColor>& paintColours() {
  static const QList<QColor> colours{QColor(0xE5, 0x39, 0x35),
                                     Qt::black,
                                     Qt::white,
                                     QColor(0x1E, 0x88, 0xE5),
                                     QColor(0x43, 0xA0, 0x47),
                                     QColor(0xFD, 0xD8, 0x35)};
  return colours;
}

// Lays its items out left to right and starts a new row where the next one would pass the right
// edge, so a row of tools fits any width down to that of its widest item and never widens the
// window.
class EditorFlowLayout : public QLayout {
 public:
  explicit EditorFlowLayout(QWidget* parent = nullptr, int gap = 4) : QLayout(parent), _gap(gap) {
    setContentsMargins(0, 0, 0, 0);
  }
  // A layout owns its items but not the widgets in them. The loop ends because takeAt answers null
  // once index 0 is out of range.
  ~EditorFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override { _items << item; }
  int count() const override { return int(_items.size()); }
  // QList::value gives null for an index out of range, which Qt relies on to end its walk over a
  // layout's items.
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // Runs the same arrangement as setGeometry without moving anything, so the height promised to
  // the parent layout and the rows really made cannot differ.
  int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
  // Asks for the widest single item, not for the sum, since items can wrap down to one per row.
  // This is what lets the window become narrower than the row of tools.
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : _items) {
      if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  // All items in one row.
  QSize sizeHint() const override {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : _items) {
      if (item->isEmpty()) continue;
      width += (width > 0 ? _gap : 0) + item->sizeHint().width();
      height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    _arrange(rect, true);
  }

 private:
  // Places the items in `rect` (when `place`) and answers the height they take.
  int _arrange(const QRect& rect, bool place) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : _items) {
      // Hidden widgets count as empty and take neither room nor a gap.
      if (item->isEmpty()) continue;
      // An item wants its size hint, is cut to the row's width when wider, but keeps at least its
      // minimum size. The lower bound of 1 keeps the width usable when the margins leave nothing.
      const QSize size = item->sizeHint()
                             .boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX))
                             .expandedTo(item->minimumSize());
      // The first item of a row is placed even when it is too wide; without the test on x it would
      // wrap again and leave an empty row above itself.
      if (x > area.x() && x + size.width() > area.x() + area.width()) {
        x = area.x();
        y += rowHeight + _gap;
        rowHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + _gap;
      rowHeight = std::max(rowHeight, size.height());
    }
    // y already includes the top margin through the area, so only the bottom margin is added here.
    return y + rowHeight - rect.y() + m.bottom();
  }

  QList<QLayoutItem*> _items;
  int _gap;
};

}  // namespace

// The open tool's controls, one page per tool and an empty one for none. Unlike a stacked widget
// it takes the size of the page shown alone: a hidden page's long row must not widen the window.
class EditorToolPages : public QWidget {
 public:
  explicit EditorToolPages(QWidget* parent) : QWidget(parent) {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
  }
  void addWidget(QWidget* page) {
    page->setParent(this);
    _pages << page;
    _column->addWidget(page);
    // Only the page at the current index is shown. As _current starts at 0, the first page added
    // is the visible one and the later ones start hidden.
    page->setVisible(_pages.size() - 1 == _current);
  }
  int currentIndex() const { return _current; }
  void setCurrentIndex(int index) {
    _current = index;
    for (int i = 0; i < _pages.size(); ++i) _pages[i]->setVisible(i == index);
    // The empty page takes no room at all.
    setVisible(index != kNoToolPage);
  }

 private:
  QVBoxLayout* _column;
  QList<QWidget*> _pages;
  int _current = 0;
};

// The picture at the screen's size, with the stroke being drawn, the selected layer's frame and the
// crop frame. Move and zoom magnify and shift what is shown here only: the document never changes.
class EditorCanvas : public QWidget {
 public:
  static constexpr double kMaxZoom = 8.0;
  // Room on each side in screen pixels. The crop handles are circles of radius 7 centred on the
  // frame's edge, so 12 keeps them whole when the frame covers the entire picture.
  static constexpr double kCropHandleRoom = 12.0;

  explicit EditorCanvas(ImageEditorView* view) : QWidget(view), _view(view) {
    setObjectName(QStringLiteral("imageEditorCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture keeps its own colours in either scheme.
    setProperty("showsPicture", true);
    // The open polygon follows the pointer between its clicks.
    setMouseTracking(true);
  }

  // The document or the open tool's pending change changed: what is shown is rendered anew.
  void invalidate() {
    // Both kept renderings carry the generation they were made of, so raising the counter makes
    // them stale at once without freeing them. A worker still busy with the older generation has
    // its result dropped when it ends.
    ++_generation;
    update();
  }

  // The picture drawn now: the full one at the scale shown when it is ready, otherwise the one at
  // the screen's size (stretched when zoomed in). Null before the first paint.
  const QImage& shownPicture() const { return fullIsCurrent() ? _full.image : _quick.image; }

  // A pending change takes the place of the document for everything measured or drawn here, so
  // after a turn in the crop tool the sizes and fractions already refer to the turned picture.
  const ImageDocument* shown() const {
    return _view->_preview ? &*_view->_preview : _view->document();
  }

  // The scale at which the whole picture fits, never above 1, so a small picture is not enlarged.
  // On a canvas of 800 × 600 a picture of 4000 × 2000 gets min(1, 0.2, 0.3) = 0.2; in the crop
  // tool the width counts as 776 and the scale becomes 0.194. The lower bound of 1 pixel keeps the
  // scale positive on a tiny canvas.
  double fitScale() const {
    const ImageDocument* doc = shown();
    if (!doc) return 1.0;
    const QSize size = doc->canvasSize();
    // While cropping the picture leaves room around it for the handles on its edges.
    const double room = _view->_activeTool == EditorTool::cropRotate ? 2 * kCropHandleRoom : 0;
    return std::min({1.0, std::max(1.0, width() - room) / size.width(),
                     std::max(1.0, height() - room) / size.height()});
  }

  // Screen pixels per pixel of the picture at full size.
  double displayScale() const { return fitScale() * _zoom; }
  double zoom() const { return _zoom; }

  // Zooms keeping the picture's point under `anchor` (the centre when none) where it is.
  void setZoom(double zoom, std::optional<QPointF> anchor = std::nullopt) {
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    const QPointF at = anchor.value_or(QRectF(rect()).center());
    // Must be read before _zoom changes, since toFraction measures against the rectangle shown
    // now. For a picture filling a canvas of 800 × 600, zooming from 1 to 2 at (200, 150) gives
    // the fraction (0.25, 0.25); at 1600 × 1200 the top left corner then goes to (-200, -150),
    // which is a pan of (200, 150).
    const QPointF fraction = toFraction(at);
    _zoom = zoom;
    const QSizeF size = shownSize();
    const QPointF topLeft(at.x() - fraction.x() * size.width(),
                          at.y() - fraction.y() * size.height());
    // The pan is measured between centres, so half the new size is added to the corner and the
    // canvas's centre taken away. Clamping wins over the anchor: near the picture's edge the point
    // under the pointer may shift rather than leave a gap.
    _pan = clampedPan(topLeft + QPointF(size.width() / 2, size.height() / 2) -
                      QRectF(rect()).center());
    update();
  }

  void resetZoom() {
    _zoom = 1.0;
    _pan = {};
    update();
  }

  // The pan is clamped again on every use, so a resize or a change of the picture's size needs no
  // correction of _pan itself.
  QRectF pictureRect() const {
    if (!shown()) return {};
    const QSizeF size = shownSize();
    const QPointF centre = QRectF(rect()).center() + clampedPan(_pan);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
  }

  // The result is not limited to 0…1: a point beside the picture gives a fraction below 0 or above
  // 1. Callers that need a point inside the picture clamp it themselves, as dragCrop does. Without
  // a picture it answers (0, 0).
  QPointF toFraction(const QPointF& at) const {
    const QRectF r = pictureRect();
    if (r.isEmpty()) return {};
    return {(at.x() - r.x()) / r.width(), (at.y() - r.y()) / r.height()};
  }

  QPointF toCanvas(const QPointF& fraction) const {
    const QRectF r = pictureRect();
    return {r.x() + fraction.x() * r.width(), r.y() + fraction.y() * r.height()};
  }

  // An upright box that serves both for finding the layer under a click and for drawing the
  // selection frame. A text's size is an estimate, not a font measurement: 0.6 of the font size
  // per character and 1.3 for the height, so 5 characters at 64 give 192 × 83.2 before scaling. An
  // empty text counts as one character.
  QRectF layerBox(const Layer& layer) const {
    const double s = displayScale() * layer.scale;
    double w = layer.width > 0 ? layer.width : layer.fontSize;
    double h = w;
    if (layer.kind == LayerKind::text) {
      w = layer.fontSize * std::max<qsizetype>(1, layer.text.size()) * 0.6;
      h = layer.fontSize * 1.3;
    }
    const QPointF centre = toCanvas(layer.center);
    return QRectF(centre.x() - w * s / 2, centre.y() - h * s / 2, w * s, h * s);
  }

  bool polygonOpen() const { return !_polygon.isEmpty(); }

  // Makes the open polygon a stroke when it has at least three corners; fewer make none.
  void finishPolygon() {
    // The corners are taken out first, so the polygon no longer counts as open in whatever the
    // commit below sets off.
    const QVector<QPointF> corners = std::exchange(_polygon, {});
    update();
    if (corners.size() < 3) return;
    Stroke stroke = _view->_style;
    stroke.mode = PaintMode::polygon;
    stroke.points = corners;
    _view->_commitStroke(std::move(stroke));
  }

  // Keys the canvas answers itself: the open polygon's, move and zoom's, the crop frame's.
  bool handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (polygonOpen()) {
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        finishPolygon();
        return true;
      }
      if (key == Qt::Key_Escape) {
        _polygon.clear();
        update();
        return true;
      }
      if (key == Qt::Key_Backspace) {
        // Taking away the last remaining corner leaves the list empty, and that by itself closes
        // the polygon.
        _polygon.removeLast();
        update();
        return true;
      }
    }
    if (_view->_activeTool == EditorTool::cropRotate) return cropKey(event);
    if (!movingAndZooming()) return false;
    const double step = 40;
    switch (key) {
      case Qt::Key_Plus:
      case Qt::Key_Equal:
        setZoom(_zoom * 1.25);
        return true;
      case Qt::Key_Minus:
        setZoom(_zoom / 1.25);
        return true;
      case Qt::Key_0:
        resetZoom();
        return true;
      case Qt::Key_Left:
        // The arrows move the view, not the picture: Left shifts the picture to the right by 40
        // screen pixels, so more of its left side comes into sight.
        panBy({step, 0});
        return true;
      case Qt::Key_Right:
        panBy({-step, 0});
        return true;
      case Qt::Key_Up:
        panBy({0, step});
        return true;
      case Qt::Key_Down:
        panBy({0, -step});
        return true;
      default:
        return false;
    }
  }

 protected:
  // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which then
  // reaches handleKey through the view's keyPressEvent.
  bool event(QEvent* event) override {
    // Enter and Escape belong to an open polygon before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && polygonOpen()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return true;
      }
    }
    if (event->type() == QEvent::NativeGesture) {
      const auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() == Qt::ZoomNativeGesture) {
        // The gesture reports a change, not a total: a value of 0.1 multiplies the current zoom by
        // 1.1, around the point between the fingers.
        setZoom(_zoom * (1.0 + gesture->value()), gesture->position());
        return true;
      }
    }
    return QWidget::event(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ImageDocument* doc = shown();
    if (!doc) return;
    // Rendered at the scale shown, up to full size; beyond that the full picture is magnified.
    // At the screen's size the picture is rendered here and now, which a slider's step fits in a
    // frame; the larger one of a zoomed picture comes from a worker, and until it is there (and
    // while a slider is held, whose every step would start it again) the screen's size is
    // stretched over it.
    const double scale = std::min(1.0, displayScale());
    // The scale of the picture made right here. With a fit of 0.25 and a zoom of 2, the scale
    // wanted is 0.5 and the quick one stays 0.25, so zooming does not by itself make this picture
    // again.
    const double quick = std::min(scale, fitScale());
    if (!fullIsCurrent()) {
      if (_quick.image.isNull() || _quick.generation != _generation || _quick.scale != quick)
        _quick = {doc->render(quick), _generation, quick};
      if (scale > quick && !_view->_sliderHeld) renderFull(*doc, scale);
    }
    const QImage& picture = shownPicture();
    const QRectF r = pictureRect();
    // Up to full size the picture is smoothed. Beyond it smoothing is off, so enlarged pixels show
    // as sharp squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, _zoom * fitScale() <= 1.0);
    painter.drawImage(r, picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_drawing && !_points.isEmpty()) paintLiveStroke(painter);
    if (polygonOpen()) paintOpenPolygon(painter);
    if (_view->_activeTool == EditorTool::cropRotate) paintCropFrame(painter);
    if (_view->_selected) {
      if (const std::optional<Layer> layer = doc->layer(*_view->_selected)) {
        Layer shownLayer = *layer;
        // While a layer is dragged only its frame follows the pointer. The picture below still
        // shows the layer in its old place, as the document changes on release.
        if (_moved) shownLayer = _dragLayer;
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(layerBox(shownLayer));
      }
    }
  }

  void resizeEvent(QResizeEvent*) override { update(); }

  void wheelEvent(QWheelEvent* event) override {
    // Without move and zoom or the Ctrl key the event is ignored, so it passes on to the parent
    // widget.
    if (!shown() || !(movingAndZooming() || (event->modifiers() & Qt::ControlModifier))) {
      event->ignore();
      return;
    }
    // Qt reports 120 for one notch of a usual wheel, and finer devices report fractions of it. The
    // power makes the steps even: two notches give 1.25² = 1.5625, and two back undo them exactly
    // unless a zoom limit was met.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
      event->ignore();
      return;
    }
    setZoom(_zoom * std::pow(1.25, notches), event->position());
    event->accept();
  }

  // Qt sends press, release, double click, release. The last release belongs to the double click
  // and must not act again: with the polygon mode it would place the first corner of a new
  // polygon, so _releaseIgnored swallows it.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (polygonOpen()) {
      // The first click of the two placed the last corner already.
      finishPolygon();
      _releaseIgnored = true;
      return;
    }
    if (movingAndZooming()) {
      resetZoom();
      _releaseIgnored = true;
      return;
    }
    // Otherwise the second of two quick clicks counts as a normal press, so fast short strokes are
    // not lost.
    mousePressEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    ImageDocument* doc = _view->document();
    if (!doc || event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    _press = event->position();
    _releaseIgnored = false;
    if (_view->_activeTool == EditorTool::cropRotate) {
      startCropDrag(event->position());
      return;
    }
    if (movingAndZooming()) {
      _panning = true;
      // Starts from the clamped pan, the one really shown, so the picture follows the pointer at
      // once even if the stored value lies outside the present limits.
      _panStart = clampedPan(_pan);
      return;
    }
    const bool painting = _view->_activeTool == EditorTool::paint;
    if (!painting) {
      const std::vector<Layer> layers = doc->layers();
      // Searched from the last layer back, so where boxes overlap the layer later in the list is
      // picked.
      for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (layerBox(*it).contains(event->position())) {
          _view->selectLayer(it->id);
          // Both copies start equal. _dragStart stays as pressed while _dragLayer is worked out
          // anew from it on each move.
          _dragLayer = *it;
          _dragStart = *it;
          return;
        }
      }
      _view->selectLayer(std::nullopt);
      return;
    }
    // A polygon's corners are placed by clicks, on release.
    if (_view->_paintMode == PaintMode::polygon) return;
    _drawing = true;
    _points = {event->position()};
  }

  // The checks follow the state that the press set: the crop frame, the pan, the stroke, then the
  // selected layer. _pointer is kept even with no button down, for the dashed line from the last
  // polygon corner.
  void mouseMoveEvent(QMouseEvent* event) override {
    _pointer = event->position();
    if (polygonOpen()) update();
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (_crop) {
      dragCrop(event->position());
      return;
    }
    if (_panning) {
      _pan = clampedPan(_panStart + (event->position() - _press));
      update();
      return;
    }
    if (_drawing) {
      _points << event->position();
      update();
      return;
    }
    if (!_view->_selected) return;
    const QRectF r = pictureRect();
    const QPointF delta = event->position() - _press;
    // Each move begins again from the layer as pressed and the whole distance since the press, so
    // no rounding adds up and dragging back returns it to where it was.
    _dragLayer = _dragStart;
    if (_view->_rotateScale) {
      // Two pixels sideways make one degree, so 90 pixels to the right turn the layer by 45. Going
      // up 200 pixels doubles the size and going down 200 halves it, kept between 0.1 and 10.
      _dragLayer.rotation = _dragStart.rotation + delta.x() / 2;
      _dragLayer.scale = std::clamp(_dragStart.scale * std::pow(2.0, -delta.y() / 200), 0.1, 10.0);
    } else if (!r.isEmpty()) {
      // The distance is divided by the size shown, since a layer's centre is a fraction of the
      // picture: 80 pixels on a picture shown 800 wide move it by 0.1.
      _dragLayer.center =
          _dragStart.center + QPointF(delta.x() / r.width(), delta.y() / r.height());
    }
    _moved = true;
    update();
  }

  // The order matters: the swallowed release of a double click comes first, then a crop drag, a
  // pan and a polygon's corner, and last the stroke and the moved layer, which are the two that
  // commit a finished drag to the document.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (std::exchange(_releaseIgnored, false)) return;
    if (_crop) {
      dragCrop(event->position());
      _crop.reset();
      return;
    }
    if (std::exchange(_panning, false)) return;
    if (_view->_activeTool == EditorTool::paint && _view->_paintMode == PaintMode::polygon) {
      placePolygonCorner(event->position());
      return;
    }
    if (_drawing) {
      _drawing = false;
      // The release point is added as well, so a plain click gives a stroke of two points in the
      // same place.
      _points << event->position();
      Stroke stroke = _view->_style;
      stroke.mode = _view->_paintMode;
      stroke.points.clear();
      // Points are gathered in canvas pixels for quick drawing and become fractions of the picture
      // only here, the form the document keeps.
      for (const QPointF& p : std::as_const(_points)) stroke.points << toFraction(p);
      _points.clear();
      _view->_commitStroke(std::move(stroke));
      return;
    }
    if (_moved) {
      _moved = false;
      _view->_commitLayer(_dragLayer);
    }
  }

 private:
  // Which edges of the crop frame a drag moves; none of them: the whole frame.
  struct CropGrab {
    bool left = false, top = false, right = false, bottom = false;
    // The frame and the pointer's place in the picture at the moment of the press. dragCrop works
    // from these rather than from the frame of the previous move.
    QRectF start;
    QPointF pressFraction;
    bool moves() const { return !left && !top && !right && !bottom; }
  };

  bool movingAndZooming() const {
    return _view->_activeTool == EditorTool::paint && _view->_paintMode == PaintMode::moveAndZoom;
  }

  QSizeF shownSize() const {
    const ImageDocument* doc = shown();
    return doc ? QSizeF(doc->canvasSize()) * displayScale() : QSizeF();
  }

  // A shift of the picture that keeps it covering the canvas where it is larger, centred where not.
  QPointF clampedPan(QPointF pan) const {
    const QSizeF size = shownSize();
    const double roomX = std::max(0.0, (size.width() - width()) / 2);
    const double roomY = std::max(0.0, (size.height() - height()) / 2);
    return {std::clamp(pan.x(), -roomX, roomX), std::clamp(pan.y(), -roomY, roomY)};
  }

  void panBy(QPointF delta) {
    // The stored pan is clamped before the step is added. Otherwise, after a resize, the first
    // steps could be used up in coming back into range and seem to do nothing.
    _pan = clampedPan(clampedPan(_pan) + delta);
    update();
  }

  void placePolygonCorner(const QPointF& at) {
    const double closeDistance = 10;
    // A click within 10 screen pixels of the first corner closes the shape, but only from three
    // corners on; before that it adds another corner. The first corner is converted back to the
    // canvas so that the distance is the same at any zoom.
    if (_polygon.size() >= 3 && QLineF(toCanvas(_polygon.first()), at).length() <= closeDistance) {
      finishPolygon();
      return;
    }
    _polygon << toFraction(at);
    update();
  }

  // A quick outline while the button is held, drawn with the pen's width in screen pixels. It
  // leaves out dashes, arrow heads, fill and the six sides of a hexagon, which is shown as its
  // box; the finished look comes from the document's rendering after release.
  void paintLiveStroke(QPainter& painter) {
    const Stroke& style = _view->_style;
    QColor colour = style.color;
    colour.setAlphaF(std::clamp(style.opacity, 0.0, 1.0));
    painter.setPen(
        QPen(colour, std::max(1.0, style.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF first = _points.first(), last = _points.last();
    const QRectF box = QRectF(first, last).normalized();
    switch (_view->_paintMode) {
      case PaintMode::line:
      case PaintMode::dashLine:
      case PaintMode::dashDotLine:
      case PaintMode::arrow:
        painter.drawLine(first, last);
        break;
      case PaintMode::rectangle:
      case PaintMode::pixelate:
      case PaintMode::blur:
      case PaintMode::hexagon:
        painter.drawRect(box);
        break;
      case PaintMode::circle:
        painter.drawEllipse(box);
        break;
      // Free-hand and eraser strokes come here and show their whole path. Polygon and move and
      // zoom set no _drawing, so they do not reach this switch.
      default:
        painter.drawPolyline(QPolygonF(_points));
        break;
    }
  }

  void paintOpenPolygon(QPainter& painter) {
    const Stroke& style = _view->_style;
    QPolygonF corners;
    for (const QPointF& p : std::as_const(_polygon)) corners << toCanvas(p);
    painter.setPen(
        QPen(style.color, std::max(1.0, style.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(corners);
    painter.setPen(QPen(style.color, 1, Qt::DashLine));
    // Needs at least one corner, which paintEvent ensures by checking polygonOpen first.
    painter.drawLine(corners.last(), _pointer);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(style.color);
    for (const QPointF& p : std::as_const(corners)) painter.drawEllipse(p, 4, 4);
  }

  // The pending crop is a fraction of the turned picture. The preview shows that picture
  // uncropped, so the frame maps straight onto what is visible.
  QRectF cropFrame() const {
    const QRectF c = _view->_pendingCrop;
    return QRectF(toCanvas(c.topLeft()), toCanvas(c.bottomRight()));
  }

  // A handle: the edges it moves and where it lies on the canvas.
  struct CropHandle {
    CropGrab grab;
    QPointF at;
  };
  static CropHandle cropHandle(bool left, bool top, bool right, bool bottom, QPointF at) {
    CropHandle handle;
    handle.grab.left = left;
    handle.grab.top = top;
    handle.grab.right = right;
    handle.grab.bottom = bottom;
    handle.at = at;
    return handle;
  }

  // The handles: the corners always, the edges' middles only for a free crop.
  QList<CropHandle> cropHandles() const {
    const QRectF f = cropFrame();
    QList<CropHandle> handles{
        cropHandle(true, true, false, false, f.topLeft()),
        cropHandle(false, true, true, false, f.topRight()),
        cropHandle(true, false, false, true, f.bottomLeft()),
        cropHandle(false, false, true, true, f.bottomRight()),
    };
    // With a ratio locked, moving a single edge would break the proportions, so only the corners
    // are offered.
    if (!_view->_lockedRatio()) {
      handles << cropHandle(true, false, false, false, {f.left(), f.center().y()})
              << cropHandle(false, false, true, false, {f.right(), f.center().y()})
              << cropHandle(false, true, false, false, {f.center().x(), f.top()})
              << cropHandle(false, false, false, true, {f.center().x(), f.bottom()});
    }
    return handles;
  }

  void paintCropFrame(QPainter& painter) {
    const QRectF r = pictureRect();
    const QRectF f = cropFrame();
    // A QPainterPath fills by the odd-even rule by default. The frame lies inside the picture and
    // is covered twice, so it stays clear while the area around it is darkened.
    QPainterPath outside;
    outside.addRect(r);
    outside.addRect(f);
    painter.fillPath(outside, QColor(0, 0, 0, 140));
    // A dark edge under the white line: the frame shows on a light picture too.
    painter.setPen(QPen(QColor(0, 0, 0, 110), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
    painter.setBrush(Qt::white);
    for (const CropHandle& handle : cropHandles()) painter.drawEllipse(handle.at, 7, 7);
  }

  void startCropDrag(const QPointF& at) {
    const double reach = 18;
    CropGrab grab;
    double nearest = reach;
    bool found = false;
    // Takes the nearest handle within 18 pixels, which is more than its drawn radius of 7, so it
    // is easy to hit. As nearest shrinks with each match, on a small frame where several are in
    // reach the closest wins.
    for (const CropHandle& handle : cropHandles()) {
      const double distance = QLineF(handle.at, at).length();
      if (distance <= nearest) {
        nearest = distance;
        grab = handle.grab;
        found = true;
      }
    }
    // A press inside the frame but away from the handles leaves all four edges unset, which means
    // moving the whole frame. A press outside starts no drag.
    if (!found && !cropFrame().contains(at)) return;
    grab.start = _view->_pendingCrop;
    grab.pressFraction = toFraction(at);
    _crop = grab;
  }

  void dragCrop(const QPointF& at) {
    const QRectF r = pictureRect();
    if (!_crop || r.isEmpty()) return;
    const CropGrab& grab = *_crop;
    const QPointF p(std::clamp(toFraction(at).x(), 0.0, 1.0),
                    std::clamp(toFraction(at).y(), 0.0, 1.0));
    // Never smaller than a finger's width on the screen.
    const double minW = std::min(1.0, 24 / r.width());
    const double minH = std::min(1.0, 24 / r.height());
    QRectF c = grab.start;
    if (grab.moves()) {
      // Uses the unclamped pointer, and limits the frame instead. A frame at x 0.2 with width 0.5
      // dragged by 0.6 stops at 0.5, where its right edge meets the picture's edge, and keeps its
      // size.
      const QPointF delta = toFraction(at) - grab.pressFraction;
      c.moveTo(std::clamp(c.x() + delta.x(), 0.0, 1.0 - c.width()),
               std::clamp(c.y() + delta.y(), 0.0, 1.0 - c.height()));
    } else if (const std::optional<double> ratio = _view->_lockedRatio()) {
      // A corner with a ratio: the opposite corner stays, the frame keeps its proportions and fits
      // both inside the pointer's reach and inside the picture.
      const QSizeF pixels = QSizeF(shown()->canvasSize());
      const QPointF anchor(grab.left ? c.right() : c.left(), grab.top ? c.bottom() : c.top());
      const double dirX = grab.left ? -1 : 1, dirY = grab.top ? -1 : 1;
      const double roomW = (dirX > 0 ? 1 - anchor.x() : anchor.x()) * pixels.width();
      const double roomH = (dirY > 0 ? 1 - anchor.y() : anchor.y()) * pixels.height();
      // The distance turns negative once the pointer passes the fixed corner; the minimum then
      // applies, so the frame stops there and does not flip over.
      double w = std::max(minW, dirX * (p.x() - anchor.x())) * pixels.width();
      double h = std::max(minH, dirY * (p.y() - anchor.y())) * pixels.height();
      // The width is the smallest of four limits, with the heights turned into widths by the
      // ratio. On 1000 × 500 at ratio 1, from the top left corner with the pointer at (0.5, 0.8),
      // it is min(500, 400, 1000, 500) = 400, so the frame becomes 0.4 by 0.8 of the picture.
      w = std::min({w, h * *ratio, roomW, roomH * *ratio});
      h = w / *ratio;
      const double fw = w / pixels.width(), fh = h / pixels.height();
      c = QRectF(dirX > 0 ? anchor.x() : anchor.x() - fw, dirY > 0 ? anchor.y() : anchor.y() - fh,
                 fw, fh);
    } else {
      double left = c.left(), top = c.top(), right = c.right(), bottom = c.bottom();
      // An edge stops at the minimum distance from the one opposite. If that pushes it past the
      // picture, the limits below cut it off at the border.
      if (grab.left) left = std::min(p.x(), right - minW);
      if (grab.right) right = std::max(p.x(), left + minW);
      if (grab.top) top = std::min(p.y(), bottom - minH);
      if (grab.bottom) bottom = std::max(p.y(), top + minH);
      c = QRectF(QPointF(std::max(0.0, left), std::max(0.0, top)),
                 QPointF(std::min(1.0, right), std::min(1.0, bottom)));
    }
    _view->_pendingCrop = c;
    update();
  }

  // Arrows move the frame by a hundredth of the picture, with Shift they move its right or bottom
  // edge.
  bool cropKey(QKeyEvent* event) {
    QPointF delta;
    switch (event->key()) {
      case Qt::Key_Left:
        delta = {-0.01, 0};
        break;
      case Qt::Key_Right:
        delta = {0.01, 0};
        break;
      case Qt::Key_Up:
        delta = {0, -0.01};
        break;
      case Qt::Key_Down:
        delta = {0, 0.01};
        break;
      default:
        return false;
    }
    QRectF c = _view->_pendingCrop;
    // Only one part of delta is not 0, so one arrow changes one edge although both are set. The
    // frame keeps at least 0.02 of the picture. With a ratio locked, Shift has no effect and the
    // frame is moved.
    if ((event->modifiers() & Qt::ShiftModifier) && !_view->_lockedRatio()) {
      c.setRight(std::clamp(c.right() + delta.x(), c.left() + 0.02, 1.0));
      c.setBottom(std::clamp(c.bottom() + delta.y(), c.top() + 0.02, 1.0));
    } else {
      c.moveTo(std::clamp(c.x() + delta.x(), 0.0, 1.0 - c.width()),
               std::clamp(c.y() + delta.y(), 0.0, 1.0 - c.height()));
    }
    _view->_pendingCrop = c;
    update();
    return true;
  }

  // A picture with what it was made from. It can be used again only while both the generation and
  // the scale still match.
  struct Rendered {
    QImage image;
    quint64 generation = 0;
    double scale = 0;
  };

  bool fullIsCurrent() const {
    // The scale is compared exactly, which works because it comes from the same calculation as the
    // one asked for. It must also be above the fitting scale: back at zoom 1 the quick picture is
    // the right one. With a fit of 0.25, zoom 2 wants 0.5 and zoom 8 wants 2, cut to 1.
    return !_full.image.isNull() && _full.generation == _generation &&
           _full.scale == std::min(1.0, displayScale()) && _full.scale > fitScale();
  }

  // Renders `doc` at `scale` on a worker, one render at a time: when it ends, a paint asks again
  // for what is wanted by then.
  void renderFull(const ImageDocument& doc, double scale) {
    // A request during a render is dropped, not queued, so moving the wheel quickly cannot pile up
    // work. The update at the end of the running render repeats the request with the values valid
    // by then.
    if (_rendering) return;
    if (_full.generation == _generation && _full.scale == scale && !_full.image.isNull()) return;
    _rendering = true;
    // Remembered at the start, as _generation may move on while the worker runs. The result is
    // kept only if the two still agree; an outdated scale is stored too, but fullIsCurrent turns
    // it down.
    const quint64 generation = _generation;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, scale] {
      watcher->deleteLater();
      _rendering = false;
      if (generation == _generation) _full = {watcher->result(), generation, scale};
      update();
    });
    // The worker renders its own copy: the pictures in it are shared, never written.
    watcher->setFuture(QtConcurrent::run([copy = doc, scale] { return copy.render(scale); }));
  }

  ImageEditorView* _view;
  // What the document looked like when last rendered at the screen's size, and at the larger
  // scale of a zoomed picture; each belongs to the generation of the document it was made of.
  Rendered _quick, _full;
  // Starts at 1 while an empty Rendered holds 0, so a picture not yet made cannot pass as current.
  quint64 _generation = 1;
  bool _rendering = false;
  double _zoom = 1.0;
  // The picture's centre from the canvas's centre, in screen pixels.
  QPointF _pan;
  bool _panning = false;
  QPointF _panStart;
  bool _drawing = false;
  // The points of the stroke being drawn, in canvas pixels, unlike the polygon's corners below: a
  // stroke ends with one press and release, while a polygon stays open across clicks and resizes.
  QVector<QPointF> _points;
  // The open polygon's corners (fractions of the picture).
  QVector<QPointF> _polygon;
  QPointF _pointer;
  // Set by a double click that has already done its work, cleared by the release that follows or
  // by the next press.
  bool _releaseIgnored = false;
  std::optional<CropGrab> _crop;
  QPointF _press;
  // Whether the layer was really moved since the press. A click that only selects leaves it false,
  // so it adds no undo step.
  bool _moved = false;
  Layer _dragLayer;
  Layer _dragStart;
};

// The pages and bars are built even when the picture cannot be opened. The document is then empty,
// the error stands in the status line, and the tools and their options are disabled while Cancel
// still works.
ImageEditorView::ImageEditorView(std::optional<QString> imagePath, QSize canvasSize,
                                 ImageEditorConfigs configs, ImageEditorI18n i18n, QWidget* parent)
    : QWidget(parent), _configs(std::move(configs)), _i18n(std::move(i18n)) {
  setObjectName(QStringLiteral("imageEditorView"));
  _paintMode = _configs.initialPaintMode;
  if (imagePath) {
    QString error;
    _document = ImageDocument::open(*imagePath, &error);
    if (!_document)
      _openError = QStringLiteral("Obrázek „%1“ nelze otevřít: %2").arg(*imagePath, error);
  } else {
    // A QSize left at its default is -1 × -1 and not valid, so the size passed in counts only when
    // the configuration sets none.
    const QSize size = _configs.blankOutput.isValid() ? _configs.blankOutput : canvasSize;
    _document = ImageDocument::blank(size);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  auto* top = new QHBoxLayout;
  auto* cancel = _button(QStringLiteral("close"), _i18n.cancel, this);
  cancel->setObjectName(QStringLiteral("imageEditorCancel"));
  connect(cancel, &QToolButton::clicked, this, &ImageEditorView::closeRequested);
  top->addWidget(cancel);
  top->addStretch(1);
  _undoButton = _button(QStringLiteral("undo"), _i18n.undo, this);
  _undoButton->setObjectName(QStringLiteral("imageEditorUndo"));
  connect(_undoButton, &QToolButton::clicked, this, &ImageEditorView::undo);
  _redoButton = _button(QStringLiteral("redo"), _i18n.redo, this);
  _redoButton->setObjectName(QStringLiteral("imageEditorRedo"));
  connect(_redoButton, &QToolButton::clicked, this, &ImageEditorView::redo);
  _doneButton = _button(QStringLiteral("done"), _i18n.done, this);
  _doneButton->setObjectName(QStringLiteral("imageEditorDone"));
  connect(_doneButton, &QToolButton::clicked, this, &ImageEditorView::complete);
  top->addWidget(_undoButton);
  top->addWidget(_redoButton);
  top->addWidget(_doneButton);
  column->addLayout(top);

  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("imageEditorStatus"));
  _status->setTextFormat(Qt::PlainText);
  _status->setWordWrap(true);
  _status->setAlignment(Qt::AlignCenter);
  _status->setVisible(!_openError.isEmpty());
  _status->setText(_openError);
  column->addWidget(_status);

  _canvas = new EditorCanvas(this);
  _canvas->setAccessibleName(_i18n.paintTool);
  column->addWidget(_canvas, 1);

  _layerBar = new QWidget(this);
  auto* layerRow = new QHBoxLayout(_layerBar);
  auto* removeLayer = _button(QStringLiteral("delete"), _i18n.layerRemove, _layerBar);
  removeLayer->setObjectName(QStringLiteral("imageEditorLayerRemove"));
  connect(removeLayer, &QToolButton::clicked, this, &ImageEditorView::removeSelectedLayer);
  auto* editLayer = _button(QStringLiteral("edit"), _i18n.layerEdit, _layerBar);
  editLayer->setObjectName(QStringLiteral("imageEditorLayerEdit"));
  connect(editLayer, &QToolButton::clicked, this, [this] {
    const std::optional<Layer> layer =
        _selected && _document ? _document->layer(*_selected) : std::nullopt;
    if (!layer || layer->kind != LayerKind::text) return;
    // Set before the tool is opened, because openTool carries it over the close of the previous
    // tool and leaves the input uncleared when it is set. The text goes in afterwards. Layers that
    // are not text have nothing to edit here.
    _editingText = layer->id;
    openTool(EditorTool::text);
    _textInput->setText(layer->text);
  });
  auto* rotateScale = _button(QStringLiteral("open_with"), _i18n.layerRotateScale, _layerBar);
  rotateScale->setObjectName(QStringLiteral("imageEditorLayerRotateScale"));
  rotateScale->setCheckable(true);
  connect(rotateScale, &QToolButton::toggled, this, [this](bool on) { _rotateScale = on; });
  layerRow->addWidget(removeLayer);
  layerRow->addWidget(editLayer);
  layerRow->addWidget(rotateScale);
  layerRow->addStretch(1);
  _layerBar->hide();
  column->addWidget(_layerBar);

  _options = new EditorToolPages(this);
  // The order of these calls is EditorTool's order, behind the empty page. Stickers get an empty
  // page too, so that page numbers and tools stay in step.
  _options->addWidget(new QWidget);  // no tool open
  _options->addWidget(_buildPaintOptions());
  _options->addWidget(_buildTextOptions());
  _options->addWidget(_buildCropOptions());
  _options->addWidget(_buildTuneOptions());
  _options->addWidget(_buildFilterOptions());
  _options->addWidget(_buildBlurOptions());
  _options->addWidget(_buildEmojiOptions());
  _options->addWidget(new QWidget(_options));  // stickers open their own panel
  _options->setCurrentIndex(kNoToolPage);
  column->addWidget(_options);
  _options->setEnabled(_document.has_value());
  _buildMainBar();
  column->addWidget(_mainBar);
  _mainBar->setEnabled(_document.has_value());
  // The icons are drawn in the scheme's colour: a switch of the scheme draws them again.
  connect(&Theme::instance(), &Theme::changed, this, &ImageEditorView::_tintIcons);
  // Last, since it sets the layer bar, the undo, redo and done buttons and the canvas, all of
  // which must exist by now.
  _changed();
}

ImageEditorView::~ImageEditorView() = default;

void ImageEditorView::_tintIcons() {
  const QColor colour = Theme::instance().colors().onSurface;
  // Finds the tool buttons of the whole view and redraws those that _button marked with an icon
  // name. A button without the property keeps its icon.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    const QString icon = button->property(kEditorIconProperty).toString();
    if (!icon.isEmpty()) button->setIcon(makeMaterialIcon(icon, colour));
  }
}

QWidget* ImageEditorView::canvas() const { return _canvas; }

QImage ImageEditorView::shownPicture() const { return _canvas->shownPicture(); }

QRectF ImageEditorView::pictureOnCanvas() const { return _canvas->pictureRect(); }

double ImageEditorView::zoom() const { return _canvas->zoom(); }

QToolButton* ImageEditorView::_button(const QString& icon, const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  // The name is kept on the button because a finished icon no longer tells which one it is;
  // _tintIcons needs it to draw the icon in another colour.
  button->setProperty(kEditorIconProperty, icon);
  button->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onSurface));
  button->setText(name);
  button->setToolTip(name);
  button->setAccessibleName(name);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

QToolButton* ImageEditorView::_backButton(QWidget* page) {
  auto* back = _button(QStringLiteral("arrow_back"), _i18n.back, page);
  connect(back, &QToolButton::clicked, this, &ImageEditorView::closeTool);
  return back;
}

QToolButton* ImageEditorView::_applyButton(QWidget* page, const QString& name) {
  auto* done = _button(QStringLiteral("done"), _i18n.done, page);
  done->setObjectName(name);
  connect(done, &QToolButton::clicked, this, &ImageEditorView::applyTool);
  return done;
}

// While the handle is held, paintEvent asks for no larger render, as each step would make it
// stale. The update on release is what then requests it once for the final value.
void ImageEditorView::_previewWhileHeld(QSlider* slider) {
  connect(slider, &QSlider::sliderPressed, this, [this] { _sliderHeld = true; });
  connect(slider, &QSlider::sliderReleased, this, [this] {
    _sliderHeld = false;
    if (_canvas) _canvas->update();
  });
}

void ImageEditorView::_previewWith(Operation pending) {
  // Starts from the document each time, not from the last preview, so moving a slider replaces the
  // pending value and does not stack one change on another. The document and its undo steps stay
  // untouched.
  _preview = _document;
  if (_preview) _preview->apply(std::move(pending));
  _refreshPreview();
}

void ImageEditorView::_buildMainBar() {
  _mainBar = new QWidget(this);
  _mainBar->setObjectName(QStringLiteral("imageEditorTools"));
  auto* row = new EditorFlowLayout(_mainBar);
  row->setContentsMargins(4, 4, 4, 4);
  // The open tool shows as the checked one; the stickers open a panel of their own and stay
  // unchecked.
  _tools = new QButtonGroup(_mainBar);
  _tools->setExclusive(true);
  for (const EditorTool tool : _configs.tools) {
    // The button appears only when the tool is both listed and enabled.
    if (tool == EditorTool::stickers && !_configs.stickersEnabled) continue;
    const ToolLook look = toolLook(tool);
    auto* button = _button(QString::fromLatin1(look.icon), _i18n.*look.name, _mainBar);
    button->setObjectName(QStringLiteral("imageEditorTool%1").arg(static_cast<int>(tool)));
    button->setCheckable(tool != EditorTool::stickers);
    // The id is the tool's enum value, by which _showActiveTool finds the button again. A tool
    // that is not offered has no button there.
    _tools->addButton(button, static_cast<int>(tool));
    connect(button, &QToolButton::clicked, this, [this, tool] { openTool(tool); });
    row->addWidget(button);
  }
}

void ImageEditorView::_showActiveTool() {
  if (!_tools) return;
  QAbstractButton* open = _activeTool ? _tools->button(static_cast<int>(*_activeTool)) : nullptr;
  if (open) {
    open->setChecked(true);
    return;
  }
  // An exclusive group keeps its checked button; it lets go of it only while not exclusive.
  if (QAbstractButton* checked = _tools->checkedButton()) {
    _tools->setExclusive(false);
    checked->setChecked(false);
    _tools->setExclusive(true);
  }
}

// A tool's row: back, its controls (wrapping onto more rows where the width runs out), then done.
// Answers the layout that takes the controls.
static QLayout* toolRow(QWidget* page, QToolButton* back) {
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(4, 4, 4, 4);
  if (back) row->addWidget(back, 0, Qt::AlignTop);
  auto* controls = new EditorFlowLayout;
  row->addLayout(controls, 1);
  return controls;
}

// Puts `done` at the right end of the row that `toolRow` made on `page`.
static void endToolRow(QWidget* page, QToolButton* done) {
  // The cast relies on toolRow having made the page's layout, so this must not be called for a
  // page laid out in another way.
  static_cast<QHBoxLayout*>(page->layout())->addWidget(done, 0, Qt::AlignTop);
}

QWidget* ImageEditorView::_buildPaintOptions() {
  auto* page = new QWidget(_options);
  QLayout* row = toolRow(page, nullptr);
  _modes = new QButtonGroup(page);
  for (const PaintMode mode : _configs.paintModes) {
    auto* button = _button(paintModeIcon(mode), paintModeName(mode, _i18n), page);
    button->setCheckable(true);
    button->setChecked(mode == _paintMode);
    button->setObjectName(QStringLiteral("imageEditorPaintMode%1").arg(static_cast<int>(mode)));
    // The mode serves as the button's id, so idClicked below can turn it back into a mode and
    // setPaintMode can find the button to check.
    _modes->addButton(button, static_cast<int>(mode));
    row->addWidget(button);
  }
  connect(_modes, &QButtonGroup::idClicked, this,
          [this](int id) { setPaintMode(static_cast<PaintMode>(id)); });
  auto* colour = _penColour = new QComboBox(page);
  colour->setAccessibleName(_i18n.paintColor);
  colour->setToolTip(_i18n.paintColor);
  for (const QColor& c : paintColours()) {
    QPixmap swatch(16, 16);
    swatch.fill(c);
    colour->addItem(QIcon(swatch), c.name(), c);
  }
  connect(colour, &QComboBox::currentIndexChanged, this,
          [this, colour](int) { _style.color = colour->currentData().value<QColor>(); });
  row->addWidget(colour);
  auto* width = _penWidth = new QSlider(Qt::Horizontal, page);
  width->setRange(1, 80);
  width->setValue(static_cast<int>(_style.width));
  width->setAccessibleName(_i18n.paintLineWidth);
  width->setToolTip(_i18n.paintStrokeWidth);
  connect(width, &QSlider::valueChanged, this, [this](int v) { _style.width = v; });
  row->addWidget(width);
  auto* fill = _penFill = _button(QStringLiteral("format_color_fill"), _i18n.paintToggleFill, page);
  fill->setCheckable(true);
  connect(fill, &QToolButton::toggled, this, [this](bool on) { _style.fill = on; });
  row->addWidget(fill);
  auto* opacity = _penOpacity = new QSlider(Qt::Horizontal, page);
  // Starts at 5 percent, so a pen cannot be set to draw nothing visible; the value 45 becomes an
  // opacity of 0.45.
  opacity->setRange(5, 100);
  opacity->setValue(100);
  opacity->setAccessibleName(_i18n.paintChangeOpacity);
  opacity->setToolTip(_i18n.paintOpacity);
  connect(opacity, &QSlider::valueChanged, this, [this](int v) { _style.opacity = v / 100.0; });
  row->addWidget(opacity);
  // More: the tool's own pens, each a free-hand pen ready to draw with.
  auto* more = _button(QStringLiteral("more_horiz"), _i18n.more, page);
  more->setObjectName(QStringLiteral("imageEditorPaintMore"));
  more->setPopupMode(QToolButton::InstantPopup);
  auto* pens = new QMenu(more);
  for (int i = 0; i < _i18n.paintCustom.size(); ++i) {
    QAction* pen = pens->addAction(_i18n.paintCustom[i]);
    connect(pen, &QAction::triggered, this, [this, i] { _useCustomPen(i); });
  }
  more->setMenu(pens);
  row->addWidget(more);
  auto* done = _button(QStringLiteral("done"), _i18n.done, page);
  // Closes the tool rather than applying it: strokes went into the document as each was finished,
  // and closeTool keeps an open polygon of three or more corners.
  connect(done, &QToolButton::clicked, this, &ImageEditorView::closeTool);
  endToolRow(page, done);
  return page;
}

namespace {

struct EditorCustomPen {
  QColor colour;
  double width;
  double opacity;
};

// A see-through marker, a fine pen and a broad brush.
const EditorCustomPen kEditorCustomPens[] = {
    {QColor(0xFD, 0xD8, 0x35), 28, 0.45},
    {QColor(Qt::black), 2, 1.0},
    {QColor(0x1E, 0x88, 0xE5), 48, 1.0},
};

}  // namespace

void ImageEditorView::_useCustomPen(int index) {
  // The menu has one entry for each text in paintCustom, while the pens are a fixed table. An
  // entry beyond the table's end does nothing.
  if (index < 0 || index >= int(std::size(kEditorCustomPens))) return;
  const EditorCustomPen& pen = kEditorCustomPens[index];
  _style.color = pen.colour;
  _style.width = pen.width;
  _style.opacity = pen.opacity;
  _style.fill = false;
  setPaintMode(PaintMode::freeStyle);
  _showPenControls();
}

// Brings the controls in line with _style after a change made elsewhere. The signals are blocked
// so that the controls do not write back into the pen: the sliders hold whole numbers, and a width
// of 2.5 would come back rounded.
void ImageEditorView::_showPenControls() {
  if (_penColour) {
    const QSignalBlocker quiet(_penColour);
    int found = _penColour->findData(_style.color);
    // A colour the box does not offer is added as a further entry and selected, so the box can
    // show the pen's real colour.
    if (found < 0) {
      QPixmap swatch(16, 16);
      swatch.fill(_style.color);
      _penColour->addItem(QIcon(swatch), _style.color.name(), _style.color);
      found = _penColour->count() - 1;
    }
    _penColour->setCurrentIndex(found);
  }
  if (_penWidth) {
    const QSignalBlocker quiet(_penWidth);
    _penWidth->setValue(static_cast<int>(std::lround(_style.width)));
  }
  if (_penOpacity) {
    const QSignalBlocker quiet(_penOpacity);
    _penOpacity->setValue(static_cast<int>(std::lround(_style.opacity * 100)));
  }
  if (_penFill) {
    const QSignalBlocker quiet(_penFill);
    _penFill->setChecked(_style.fill);
  }
}

QWidget* ImageEditorView::_buildTextOptions() {
  auto* page = new QWidget(_options);
  QLayout* row = toolRow(page, _backButton(page));
  _textInput = new QLineEdit(page);
  _textInput->setObjectName(QStringLiteral("imageEditorTextInput"));
  _textInput->setPlaceholderText(_i18n.textHint);
  _textInput->setAccessibleName(_i18n.textTool);
  connect(_textInput, &QLineEdit::returnPressed, this, &ImageEditorView::applyTool);
  _textInput->setMinimumWidth(160);
  row->addWidget(_textInput);
  _textAlign = new QComboBox(page);
  _textAlign->setAccessibleName(_i18n.textAlign);
  _textAlign->setToolTip(_i18n.textAlign);
  _textAlign->addItem(QStringLiteral("⟸"), int(Qt::AlignLeft));
  _textAlign->addItem(QStringLiteral("≡"), int(Qt::AlignHCenter));
  _textAlign->addItem(QStringLiteral("⟹"), int(Qt::AlignRight));
  _textAlign->setCurrentIndex(1);
  row->addWidget(_textAlign);
  _textSize = new QSlider(Qt::Horizontal, page);
  // Pixels of the picture at full size, not screen pixels: applyTool stores the value as the
  // layer's font size unchanged.
  _textSize->setRange(12, 400);
  _textSize->setValue(96);
  _textSize->setAccessibleName(_i18n.textSize);
  _textSize->setToolTip(_i18n.textSize);
  row->addWidget(_textSize);
  _textBackground = _button(QStringLiteral("format_color_fill"), _i18n.textBackground, page);
  _textBackground->setCheckable(true);
  row->addWidget(_textBackground);
  endToolRow(page, _applyButton(page, QStringLiteral("imageEditorTextDone")));
  return page;
}

// The buttons change only the pending transform, ratio and frame, and refresh the preview. A
// single Transform reaches the document when applyTool runs, so any number of turns and flips is
// one undo step.
QWidget* ImageEditorView::_buildCropOptions() {
  auto* page = new QWidget(_options);
  QLayout* row = toolRow(page, _backButton(page));
  // A turn starts the frame again (at the ratio chosen); a flip mirrors it with the picture.
  auto preview = [this] { _previewCrop(); };
  if (_configs.cropRotate) {
    auto* rotate = _button(QStringLiteral("rotate_left"), _i18n.cropRotate, page);
    rotate->setObjectName(QStringLiteral("imageEditorRotate"));
    connect(rotate, &QToolButton::clicked, this, [this, preview] {
      // Simply counts up; the readers take it modulo 4. The new frame is computed after the count,
      // because _cropFor swaps the sides for an odd number of turns.
      ++_pendingTransform.quarterTurnsLeft;
      _pendingCrop = _cropFor(_pendingRatio);
      preview();
    });
    row->addWidget(rotate);
  }
  if (_configs.cropFlip) {
    auto* flip = _button(QStringLiteral("flip"), _i18n.cropFlip, page);
    flip->setObjectName(QStringLiteral("imageEditorFlip"));
    connect(flip, &QToolButton::clicked, this, [this, preview] {
      _pendingTransform.flip = !_pendingTransform.flip;
      // Mirrors the frame within 0…1 at the same width: one from 0.1 to 0.4 moves to 0.6 to 0.9,
      // so it still frames the same part of the flipped picture.
      _pendingCrop.moveLeft(1 - _pendingCrop.right());
      preview();
    });
    row->addWidget(flip);
  }
  if (_configs.cropRatios) {
    _ratio = new QComboBox(page);
    _ratio->setObjectName(QStringLiteral("imageEditorRatio"));
    _ratio->setAccessibleName(_i18n.cropRatio);
    _ratio->setToolTip(_i18n.cropRatio);
    for (const AspectRatio& ratio : _configs.aspectRatios) _ratio->addItem(ratio.label);
    connect(_ratio, &QComboBox::currentIndexChanged, this, [this, preview](int index) {
      // The index comes from the labels added above in the same order, so it can be used in
      // aspectRatios directly; -1 stands for no selection.
      if (index < 0 || index >= int(_configs.aspectRatios.size())) return;
      _pendingRatio = _configs.aspectRatios[index].ratio;
      _pendingCrop = _cropFor(_pendingRatio);
      preview();
    });
    row->addWidget(_ratio);
  }
  if (_configs.cropReset) {
    auto* reset = _button(QStringLiteral("restart_alt"), _i18n.cropReset, page);
    connect(reset, &QToolButton::clicked, this, [this, preview] {
      _pendingTransform = {};
      _pendingRatio.reset();
      _pendingCrop = QRectF(0, 0, 1, 1);
      if (_ratio) {
        // Without the blocker the box would run its own handler and set the pending ratio again
        // right after it was cleared.
        const QSignalBlocker quiet(_ratio);
        _ratio->setCurrentIndex(0);
      }
      preview();
    });
    row->addWidget(reset);
  }
  endToolRow(page, _applyButton(page, QStringLiteral("imageEditorCropDone")));
  return page;
}

QWidget* ImageEditorView::_buildTuneOptions() {
  auto* page = new QWidget(_options);
  auto* outer = new QVBoxLayout(page);
  auto* grid = new EditorFlowLayout(nullptr, 8);
  for (int i = 0; i < kTuneSliderCount; ++i) {
    // A slider and its name move to the next row together.
    auto* cellWidget = new QWidget(page);
    auto* cell = new QVBoxLayout(cellWidget);
    cell->setContentsMargins(0, 0, 0, 0);
    // QStringList::value gives an empty text when there are fewer names than sliders.
    auto* label = new QLabel(_i18n.tuneSliders.value(i), cellWidget);
    auto* slider = new QSlider(Qt::Vertical, cellWidget);
    slider->setRange(-100, 100);
    slider->setAccessibleName(_i18n.tuneSliders.value(i));
    slider->setObjectName(QStringLiteral("imageEditorTune%1").arg(i));
    label->setBuddy(slider);
    connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
      // The slider's -100…100 becomes the document's -1…1. The whole set is sent each time, so the
      // sliders not touched keep their pending values in the preview.
      _pendingTune[i] = v / 100.0;
      _previewWith(SetTune{_pendingTune});
    });
    _previewWhileHeld(slider);
    _tuneSliders.push_back(slider);
    cell->addWidget(slider, 0, Qt::AlignHCenter);
    cell->addWidget(label, 0, Qt::AlignHCenter);
    grid->addWidget(cellWidget);
  }
  outer->addLayout(grid);
  auto* row = new QHBoxLayout;
  QToolButton* back = _backButton(page);
  QToolButton* done = _applyButton(page, QStringLiteral("imageEditorTuneDone"));
  row->addWidget(back);
  row->addStretch(1);
  row->addWidget(done);
  outer->addLayout(row);
  return page;
}

QWidget* ImageEditorView::_buildFilterOptions() {
  auto* page = new QWidget(_options);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(4, 4, 4, 4);
  QToolButton* back = _backButton(page);
  row->addWidget(back);
  _filters = new QListWidget(page);
  _filters->setObjectName(QStringLiteral("imageEditorFilters"));
  _filters->setAccessibleName(_i18n.filterTool);
  _filters->setFlow(QListView::LeftToRight);
  _filters->setMaximumHeight(64);
  _filters->addItem(_i18n.filterNone);
  _filters->addItems(_i18n.filterNames);
  connect(_filters, &QListWidget::currentRowChanged, this, [this](int index) {
    // The rows match the document's numbering: row 0 is no filter and row n the preset n, so
    // filterNames must keep the document's order. Qt reports -1 when no row is current, which
    // counts as no filter.
    _pendingFilter = std::max(0, index);
    _previewWith(SetFilter{_pendingFilter});
  });
  row->addWidget(_filters, 1);
  QToolButton* done = _applyButton(page, QStringLiteral("imageEditorFilterDone"));
  row->addWidget(done);
  return page;
}

QWidget* ImageEditorView::_buildBlurOptions() {
  auto* page = new QWidget(_options);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(4, 4, 4, 4);
  QToolButton* back = _backButton(page);
  row->addWidget(back);
  _blurSlider = new QSlider(Qt::Horizontal, page);
  _blurSlider->setObjectName(QStringLiteral("imageEditorBlur"));
  _blurSlider->setRange(0, 100);
  _blurSlider->setAccessibleName(_i18n.blurTool);
  connect(_blurSlider, &QSlider::valueChanged, this, [this](int v) {
    // Radius in full-size pixels: a picture's blur looks alike at any size.
    const QSize size = _document ? _document->canvasSize() : QSize(1, 1);
    // The full slider gives a fortieth of the longer side. For a picture 4000 wide, the middle
    // position gives 0.5 × 4000 / 40 = 50 pixels.
    _pendingBlur = v / 100.0 * std::max(size.width(), size.height()) / 40.0;
    _previewWith(SetBlur{_pendingBlur});
  });
  _previewWhileHeld(_blurSlider);
  row->addWidget(_blurSlider, 1);
  QToolButton* done = _applyButton(page, QStringLiteral("imageEditorBlurDone"));
  row->addWidget(done);
  return page;
}

QWidget* ImageEditorView::_buildEmojiOptions() {
  auto* page = new QWidget(_options);
  auto* column = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  QToolButton* back = _backButton(page);
  top->addWidget(back);
  _emojiSearch = new QLineEdit(page);
  _emojiSearch->setObjectName(QStringLiteral("imageEditorEmojiSearch"));
  _emojiSearch->setPlaceholderText(_i18n.emojiSearch);
  _emojiSearch->setAccessibleName(_i18n.emojiSearch);
  connect(_emojiSearch, &QLineEdit::textChanged, this, &ImageEditorView::_fillEmoji);
  top->addWidget(_emojiSearch, 1);
  _emojiCategory = new QComboBox(page);
  _emojiCategory->setObjectName(QStringLiteral("imageEditorEmojiCategory"));
  _emojiCategory->setAccessibleName(_i18n.emojiTool);
  _emojiCategory->addItem(_i18n.emojiRecent);
  _emojiCategory->addItems(_i18n.emojiCategories);
  _emojiCategory->setCurrentIndex(1);
  connect(_emojiCategory, &QComboBox::currentIndexChanged, this, &ImageEditorView::_fillEmoji);
  top->addWidget(_emojiCategory);
  column->addLayout(top);
  _emojiList = new QListWidget(page);
  _emojiList->setObjectName(QStringLiteral("imageEditorEmojiList"));
  _emojiList->setAccessibleName(_i18n.emojiTool);
  _emojiList->setViewMode(QListView::IconMode);
  _emojiList->setMaximumHeight(160);
  QFont emojiFont = _emojiList->font();
  emojiFont.setFamily(QStringLiteral("Noto Color Emoji"));
  emojiFont.setPointSize(20);
  _emojiList->setFont(emojiFont);
  connect(_emojiList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString emoji = item->text();
    // Removed before it is put in front, so an emoji used again moves to the top of the recent
    // ones and does not appear twice.
    _recentEmoji.removeAll(emoji);
    _recentEmoji.prepend(emoji);
    Layer layer;
    layer.kind = LayerKind::emoji;
    layer.text = emoji;
    const QSize size = _document ? _document->canvasSize() : QSize(1, 1);
    // A sixth of the shorter side and at least 32: on 3000 × 2000 the emoji is 333 pixels high, on
    // 120 × 120 it is 32.
    layer.fontSize = std::max(32, std::min(size.width(), size.height()) / 6);
    addLayer(layer);
    closeTool();
  });
  column->addWidget(_emojiList);
  return page;
}

void ImageEditorView::_fillEmoji() {
  if (!_emojiList) return;
  _emojiList->clear();
  const QString query = _emojiSearch->text();
  const int category = _emojiCategory->currentIndex();
  // Entry 0 of the box is the recent list, which is not part of the catalogue. The catalogue's
  // categories therefore start at entry 1, hence the minus one in the comparison below.
  if (query.trimmed().isEmpty() && category == 0) {
    for (const QString& emoji : std::as_const(_recentEmoji)) _emojiList->addItem(emoji);
    return;
  }
  const std::vector<EmojiEntry> found = searchEmoji(emojiCatalog(), query);
  for (const EmojiEntry& entry : found) {
    // A search looks through every category.
    if (!query.trimmed().isEmpty() || static_cast<int>(entry.category) == category - 1) {
      auto* item = new QListWidgetItem(entry.text, _emojiList);
      item->setToolTip(entry.name);
    }
  }
}

void ImageEditorView::openTool(EditorTool tool) {
  if (!_document) return;
  // The text layer being edited survives the close of the tool open before.
  const std::optional<int> editing = tool == EditorTool::text ? _editingText : std::nullopt;
  // Clears the state of the tool before, including _editingText, which is why that was read first
  // and is set again below.
  closeTool();
  if (tool == EditorTool::stickers) {
    _openStickers();
    return;
  }
  _activeTool = tool;
  _editingText = editing;
  // The pending values begin at what the document holds now, so applying a tool without touching
  // it keeps its settings. The transform is different: it starts empty and comes on top of earlier
  // crops.
  _pendingTune = _document->tune();
  _pendingFilter = _document->filter();
  _pendingBlur = _document->blur();
  _pendingTransform = {};
  _pendingRatio.reset();
  _pendingCrop = QRectF(0, 0, 1, 1);
  if (tool == EditorTool::cropRotate) {
    // The frame goes over the whole picture, fitted to the canvas.
    _canvas->resetZoom();
    if (_ratio) {
      const QSignalBlocker quiet(_ratio);
      _ratio->setCurrentIndex(0);
    }
    _previewCrop();
  }
  if (tool == EditorTool::tune) {
    for (int i = 0; i < kTuneSliderCount; ++i) {
      // Setting the slider would otherwise run its handler and build a preview for each one that
      // changes.
      const QSignalBlocker quiet(_tuneSliders[i]);
      _tuneSliders[i]->setValue(static_cast<int>(std::lround(_pendingTune[i] * 100)));
    }
  }
  if (tool == EditorTool::filter) {
    const QSignalBlocker quiet(_filters);
    _filters->setCurrentRow(_pendingFilter);
  }
  if (tool == EditorTool::text && !_editingText) _textInput->clear();
  if (tool == EditorTool::emoji) _fillEmoji();
  _options->setCurrentIndex(optionsPage(tool));
  _showActiveTool();
}

void ImageEditorView::closeTool() {
  // An open polygon is kept as far as it was drawn.
  if (_canvas) _canvas->finishPolygon();
  _activeTool.reset();
  _editingText.reset();
  _preview.reset();
  // A tool can be closed with a slider still held. If this stayed set, paintEvent would keep
  // holding back the sharp render of a zoomed picture.
  _sliderHeld = false;
  if (_options) _options->setCurrentIndex(kNoToolPage);
  _showActiveTool();
  _refreshPreview();
}

// The largest centred frame of the given proportions, in fractions of the turned picture. For 3000
// × 2000, ratio 1 gives a width of 1 / 1.5 = 0.667 starting at 0.167; ratio 2 gives a height of
// 0.75 starting at 0.125. No ratio, or 0 for the picture's own, gives the whole picture.
QRectF ImageEditorView::_cropFor(const std::optional<double>& ratio) const {
  if (!ratio || *ratio <= 0 || !_document) return QRectF(0, 0, 1, 1);
  QSize size = _document->canvasSize();
  // An odd number of quarter turns swaps width and height. Adding 4 keeps the remainder positive
  // for a negative count as well.
  if (((_pendingTransform.quarterTurnsLeft % 4) + 4) % 2) size.transpose();
  const double own = double(size.width()) / size.height();
  if (own > *ratio) {
    const double w = *ratio / own;
    return QRectF((1 - w) / 2, 0, w, 1);
  }
  const double h = own / *ratio;
  return QRectF(0, (1 - h) / 2, 1, h);
}

// The ratio a drag has to keep, or none for a free frame. Unlike _cropFor, it turns the special
// value 0 into a number, because dragCrop divides by the result.
std::optional<double> ImageEditorView::_lockedRatio() const {
  if (!_pendingRatio || !_document) return std::nullopt;
  if (*_pendingRatio > 0) return *_pendingRatio;
  // The picture's own proportions, as turned.
  QSize size = _document->canvasSize();
  if (((_pendingTransform.quarterTurnsLeft % 4) + 4) % 2) size.transpose();
  return double(size.width()) / size.height();
}

void ImageEditorView::_previewCrop() {
  Transform whole = _pendingTransform;
  // The preview turns and flips but does not crop, so the parts outside the frame stay visible and
  // the frame can be enlarged again.
  whole.crop = QRectF(0, 0, 1, 1);
  _previewWith(whole);
}

// Writes the open tool's pending values to the document as one step, then closes the tool. The
// step must come before closeTool, which clears _editingText.
void ImageEditorView::applyTool() {
  if (!_document || !_activeTool) return;
  switch (*_activeTool) {
    case EditorTool::tune:
      _document->apply(SetTune{_pendingTune});
      break;
    case EditorTool::filter:
      _document->apply(SetFilter{_pendingFilter});
      break;
    case EditorTool::blur:
      _document->apply(SetBlur{_pendingBlur});
      break;
    case EditorTool::cropRotate: {
      Transform t = _pendingTransform;
      t.crop = _pendingCrop;
      // Four quarter turns, no flip and a full frame change nothing, so no empty step enters the
      // history.
      if (t.quarterTurnsLeft % 4 != 0 || t.flip || t.crop != QRectF(0, 0, 1, 1))
        _document->apply(t);
      break;
    }
    case EditorTool::text: {
      const QString text = _textInput->text();
      // A blank text adds or changes nothing; the tool just closes.
      if (text.trimmed().isEmpty()) break;
      Layer layer;
      if (_editingText) {
        // Starting from the old layer keeps its id, centre, rotation and scale. The id is what
        // ChangeLayer finds it by.
        if (const std::optional<Layer> old = _document->layer(*_editingText)) layer = *old;
      }
      layer.kind = LayerKind::text;
      layer.text = text;
      layer.color = _style.color;
      layer.fontSize = _textSize->value();
      layer.align = static_cast<Qt::Alignment>(_textAlign->currentData().toInt());
      layer.background =
          _textBackground->isChecked() ? QColor(0, 0, 0, 160) : QColor(Qt::transparent);
      if (_editingText)
        _document->apply(ChangeLayer{layer});
      else
        _selected = _document->apply(AddLayer{layer});
      break;
    }
    default:
      break;
  }
  closeTool();
  _changed();
}

void ImageEditorView::_openStickers() {
  if (!_configs.stickerPanel) return;
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  // The panel receives the callback and may keep it longer than the view lives. The QPointer turns
  // null when the view is destroyed, and a late call then does nothing.
  QPointer<ImageEditorView> self(this);
  AddLayerCallback add = [self](Layer layer) {
    if (self) self->addLayer(std::move(layer));
  };
  QWidget* content = _configs.stickerPanel(add, scroll);
  scroll->setWidget(content);
  _stickerPanel = content;
  BottomSheetOptions options;
  options.initialFraction = _configs.stickerSheetInitial;
  options.minFraction = _configs.stickerSheetMin;
  options.maxFraction = _configs.stickerSheetMax;
  auto* sheet = new BottomSheet(this, scroll, options);
  sheet->setObjectName(QStringLiteral("imageEditorStickerSheet"));
  sheet->setAccessibleName(_i18n.stickersTool);
}

void ImageEditorView::setPaintMode(PaintMode mode) {
  // Finished before the mode changes. Choosing the polygon mode again while it is active leaves
  // the open polygon as it is.
  if (_canvas && mode != _paintMode) _canvas->finishPolygon();
  _paintMode = mode;
  if (_modes) {
    // setChecked does not emit idClicked, so this does not call setPaintMode again.
    if (QAbstractButton* button = _modes->button(static_cast<int>(mode))) button->setChecked(true);
  }
}

void ImageEditorView::addLayer(Layer layer) {
  if (!_document) return;
  if (layer.kind == LayerKind::sticker && layer.width <= 0) layer.width = _configs.stickerLayerSize;
  // apply answers the id it gave the new layer, so the layer is selected at once and its bar
  // appears through _changed.
  _selected = _document->apply(AddLayer{std::move(layer)});
  _changed();
}

void ImageEditorView::_commitStroke(Stroke stroke) {
  if (!_document || stroke.points.isEmpty()) return;
  // Strokes are drawn in full-size pixels; the pen was chosen at the screen's size, as zoomed.
  stroke.width /= _canvas->displayScale();
  _document->apply(AddStroke{std::move(stroke)});
  _changed();
}

void ImageEditorView::_commitLayer(const Layer& layer) {
  if (!_document) return;
  _document->apply(ChangeLayer{layer});
  _changed();
}

void ImageEditorView::selectLayer(std::optional<int> id) {
  _selected = id;
  _layerBar->setVisible(id.has_value());
  // A selection is drawn over the picture and is not part of the document, so a repaint is enough
  // and the renderings stay valid.
  _canvas->update();
}

void ImageEditorView::removeSelectedLayer() {
  if (!_document || !_selected) return;
  _document->apply(RemoveLayer{*_selected});
  _selected.reset();
  _changed();
}

void ImageEditorView::undo() {
  if (!_document || !_document->canUndo()) return;
  _document->undo();
  _changed();
}

void ImageEditorView::redo() {
  if (!_document || !_document->canRedo()) return;
  _document->redo();
  _changed();
}

void ImageEditorView::complete() {
  if (!_document) return;
  // Turns an open polygon into a stroke so that the export contains it. A pending change that was
  // not applied lives only in the preview and does not go into the export.
  closeTool();
  _status->setText(_i18n.applying);
  _status->show();
  // repaint draws at once. With update the text would wait for the event loop, which does not run
  // again until the export below has ended.
  _status->repaint();
  const QByteArray bytes = _document->exportJpeg();
  _status->hide();
  if (bytes.isEmpty()) return;
  emit completed(bytes);
}

void ImageEditorView::_refreshPreview() {
  if (_canvas) _canvas->invalidate();
}

void ImageEditorView::_changed() {
  // Undo, redo or a removal can take the selected layer away; the selection is then dropped so
  // that the frame and the layer bar do not refer to a missing id.
  if (_document && _selected && !_document->layer(*_selected)) _selected.reset();
  _layerBar->setVisible(_selected.has_value());
  _undoButton->setEnabled(_document && _document->canUndo());
  _redoButton->setEnabled(_document && _document->canRedo());
  _doneButton->setEnabled(_document.has_value());
  _refreshPreview();
  emit documentChanged();
}

// The canvas is asked first, so its polygon, crop and zoom keys win over moving a layer. Undo and
// redo work from anywhere in the view, the layer keys only with the focus on the canvas.
void ImageEditorView::keyPressEvent(QKeyEvent* event) {
  if (_canvas->hasFocus() && _canvas->handleKey(event)) return;
  if (event->matches(QKeySequence::Undo)) {
    undo();
    return;
  }
  if (event->matches(QKeySequence::Redo)) {
    redo();
    return;
  }
  if (_document && _selected && _canvas->hasFocus()) {
    if (const std::optional<Layer> current = _document->layer(*_selected)) {
      Layer layer = *current;
      switch (event->key()) {
        case Qt::Key_Left:
          // One press moves the layer by a hundredth of the picture's width or height, scales it
          // by a tenth or turns it by 15 degrees. Each press is committed as its own undo step.
          layer.center.rx() -= 0.01;
          break;
        case Qt::Key_Right:
          layer.center.rx() += 0.01;
          break;
        case Qt::Key_Up:
          layer.center.ry() -= 0.01;
          break;
        case Qt::Key_Down:
          layer.center.ry() += 0.01;
          break;
        case Qt::Key_Plus:
          layer.scale *= 1.1;
          break;
        case Qt::Key_Minus:
          layer.scale /= 1.1;
          break;
        case Qt::Key_BracketLeft:
          layer.rotation -= 15;
          break;
        case Qt::Key_BracketRight:
          layer.rotation += 15;
          break;
        case Qt::Key_Delete:
          removeSelectedLayer();
          return;
        default:
          QWidget::keyPressEvent(event);
          // Returns before the commit, so a key without a meaning here adds no step to the
          // history.
          return;
      }
      _commitLayer(layer);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace image_editor
