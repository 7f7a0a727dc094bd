/*
 * Shows one downloaded picture and lets the user zoom and pan it. A hidden NetworkImageView
 * fetches and holds the image, and its state decides whether the ring, the picture or the
 * broken-image icon is seen. Wheel, pinch, keys and double click end in setZoom and drags in
 * panBy, which change _zoom or _pan, clamp the pan and ask for a repaint. The picture's rectangle
 * is computed from these two whenever it is needed, so a resize calls for no more than another
 * clamp.
 */
#include "widgets/common/fullscreen_image_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"

ZoomableImageView::ZoomableImageView(const MediaRequest& request, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("zoomableImage"));
  // The picture is the server's, the same in every language and scheme.
  setProperty("showsPicture", true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(AppLocalizations::pair(QStringLiteral("Obrázek"), QStringLiteral("Picture")));
  setAttribute(Qt::WA_AcceptTouchEvents);
  _loader = new NetworkImageView(this);
  _loader->hide();
  auto* layout = new QVBoxLayout(this);
  _ring = new ProgressRing(40, this);
  _ring->setColor(QColor(Qt::white));
  layout->addWidget(_ring, 0, Qt::AlignCenter);
  // Connected before setSource, so a state change made during that call is not missed.
  connect(_loader, &NetworkImageView::stateChanged, this, [this] { _sync(); });
  _loader->setSource(request.url, request.headers);
  // A refused address (another host's) loads nothing: shown as a picture that failed.
  _sync();
}

QString ZoomableImageView::state() const {
  switch (_loader->state()) {
    case NetworkImageView::State::Loaded:
      return QStringLiteral("loaded");
    case NetworkImageView::State::Loading:
      return QStringLiteral("loading");
    case NetworkImageView::State::Empty:
    case NetworkImageView::State::Failed:
      break;
  }
  return QStringLiteral("failed");
}

const QImage& ZoomableImageView::image() const { return _loader->image(); }

void ZoomableImageView::_sync() {
  _ring->setVisible(_loader->state() == NetworkImageView::State::Loading);
  _clampPan();
  update();
}

// At zoom 1 a 2000x1000 picture in an 800x600 view gives 800x400, at zoom 2 1600x800. A small
// picture is enlarged to fit too.
QSizeF ZoomableImageView::_fitted() const {
  const QImage& picture = _loader->image();
  if (picture.isNull() || width() <= 0 || height() <= 0) return {};
  return QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
}

QRectF ZoomableImageView::imageRect() const {
  const QSizeF fitted = _fitted();
  if (fitted.isEmpty()) return {};
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + _pan;
  return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ZoomableImageView::setZoom(double zoom) {
  _zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // A smaller zoom leaves less room to pan, so the old pan may now lie too far out; at 1 or less
  // the room is zero and the pan with it.
  _clampPan();
  update();
}

void ZoomableImageView::panBy(QPointF delta) {
  _pan += delta;
  _clampPan();
  update();
}

void ZoomableImageView::_clampPan() {
  // A picture smaller than the view stays centred; a larger one moves at most until its edge
  // meets the view's.
  const QSizeF fitted = _fitted();
  // Half of what sticks out on each axis: 1600x800 in an 800x600 view may move 400 sideways and
  // 100 up or down. The floor of 0 keeps std::clamp's low bound from passing its high one, also
  // when there is no picture and _fitted is empty.
  const double spareX = std::max(0.0, (fitted.width() - width()) / 2);
  const double spareY = std::max(0.0, (fitted.height() - height()) / 2);
  _pan.setX(std::clamp(_pan.x(), -spareX, spareX));
  _pan.setY(std::clamp(_pan.y(), -spareY, spareY));
}

bool ZoomableImageView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture's value is the change since its last event: 0.1 enlarges by a tenth.
      setZoom(_zoom * (1.0 + gesture->value()));
      return true;
    }
  }
  return QWidget::event(event);
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const NetworkImageView::State loading = _loader->state();
  if (loading == NetworkImageView::State::Loaded) {
    painter.drawImage(imageRect(), _loader->image());
    return;
  }
  if (loading == NetworkImageView::State::Loading) return;  // the ring shows
  // Half the shorter side, at most 96: a 120x300 view gets an icon of 60.
  const double side = std::min(96.0, std::min(width(), height()) * 0.5);
  const QRectF icon(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
  paintMaterialIcon(painter, u"broken_image", icon, QColor(255, 255, 255, 138));
}

void ZoomableImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _clampPan();
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
  if (_loader->state() != NetworkImageView::State::Loaded) return QWidget::wheelEvent(event);
  // A usual wheel notch of 120 units multiplies the zoom by about 1.2. As a power, a notch back
  // undoes a notch forward, unless a limit cut one short.
  setZoom(_zoom * std::pow(1.0015, event->angleDelta().y()));
  event->accept();
}

void ZoomableImageView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      // The result is clamped, so from 4.5 this gives 5, and "-" then leads to 4.
      setZoom(_zoom * 1.25);
      return;
    case Qt::Key_Minus:
      setZoom(_zoom / 1.25);
      return;
    case Qt::Key_0:
      setZoom(1.0);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) {
  _dragFrom = event->position();
  QWidget::mousePressEvent(event);
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  // Measured from the last move, not from the press: once an edge has stopped the picture, turning
  // back moves it at once.
  panBy(event->position() - _dragFrom);
  _dragFrom = event->position();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent*) { setZoom(1.0); }

FullScreenImagePage::FullScreenImagePage(MediaRequest request, QWidget* parent)
    : QWidget(parent), _request(std::move(request)) {
  setObjectName(QStringLiteral("FullScreenImagePage"));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 8);
  _back = new BackButton(this);
  _back->setIconColor(QColor(Qt::white));
  bar->addWidget(_back);
  bar->addStretch(1);
  layout->addLayout(bar);
  // Built from the member, since the parameter was moved from in the initializer list.
  _view = new ZoomableImageView(_request, this);
  layout->addWidget(_view, 1);
  // Gives the zoom keys their target without a click first.
  _view->setFocus(Qt::OtherFocusReason);
}

void FullScreenImagePage::paintEvent(QPaintEvent*) {
  // Black in either scheme: the page is the picture's frame, not part of the themed surface.
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}
