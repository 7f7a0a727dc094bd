/*
 * Loads equipment pictures through the shared image cache and paints them, for lists and for the
 * item card. Painting a row asks state(), which starts a thumbnail's load; the coroutine hands its
 * answer to deliver(), which files it under the request's full URL and repaints the view. The main
 * photo awaits its own load and passes through its states in _setState, which also sets ring,
 * focus, cursor and height. In both, setToken opens the way to loading, and a QPointer tells after
 * an await whether the object still lives.
 */
#include "widgets/equipment/equipment_pictures.h"

#include <QAbstractItemView>
#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

// Free coroutines: their parameters live in their frames, unlike a lambda's captures.
QCoro::Task<std::optional<QImage>> fetchEquipmentPicture(MediaRequest request) {
  // Bytes that don't decode leave this empty, and a std::exception from the fetch ends here too,
  // so callers see a single kind of failure, nullopt.
  std::optional<QImage> image;
  try {
    const QByteArray bytes = co_await ImageCache::shared().fetch(request.url, request.headers);
    QImage decoded;
    if (decoded.loadFromData(bytes)) image = std::move(decoded);
  } catch (const std::exception&) {
    image.reset();  // shown as a picture that failed
  }
  co_return image;
}

// The list can be closed while its picture is on the way; the QPointer is null then and the answer
// is dropped.
QCoro::Task<void> loadEquipmentThumbnail(QPointer<EquipmentThumbnails> self, QString key,
                                         MediaRequest request) {
  std::optional<QImage> image = co_await fetchEquipmentPicture(std::move(request));
  if (self) self->deliver(key, std::move(image));
}

}  // namespace

// ---- The lists' thumbnails ----

EquipmentThumbnails::EquipmentThumbnails(QAbstractItemView* view) : QObject(view), _view(view) {
  // Each tick moves the arc on by 30 degrees (see paintEquipmentSpinner), so a full turn takes 12
  // ticks, or 960 ms.
  _spin.setInterval(80);
  connect(&_spin, &QTimer::timeout, this, [this] {
    ++_phase;
    if (_view) _view->viewport()->update();
  });
}

void EquipmentThumbnails::setToken(std::optional<QString> token) {
  // The first call doesn't count as a change, even when it brings a token: state() starts no load
  // before it, so nothing needs a second try. Loaded pictures are kept across tokens, as their key
  // is the URL alone, without the headers.
  const bool again = _tokenKnown && token != _token;
  _token = std::move(token);
  _tokenKnown = true;
  if (again) _failed.clear();  // a picture refused to the old token may come for the new one
  if (_view) _view->viewport()->update();
}

MediaRequest EquipmentThumbnails::requestFor(const QString& path) const {
  return outside_address::equipmentPhoto.read(path, _token);
}

EquipmentThumbnails::State EquipmentThumbnails::state(const QString& path) const {
  if (!_tokenKnown) return State::waiting;
  MediaRequest request = requestFor(path);
  // An empty URL is failed at once, without a load and without an entry in _failed; it is worked
  // out anew at each call.
  if (request.url.isEmpty()) return State::failed;
  const QString key = request.url.toString(QUrl::FullyEncoded);
  if (_images.contains(key)) return State::loaded;
  if (_failed.contains(key)) return State::failed;
  if (!_loading.contains(key)) {
    // Entered before the load starts, so that repaints asking for the same path meanwhile don't
    // start a second one, and so that deliver() finds the key to remove however early it runs.
    _loading.insert(key);
    // A delegate asks while painting, through a const method, yet the load must start the timer
    // and later call deliver(), neither of which is const.
    auto* self = const_cast<EquipmentThumbnails*>(this);
    if (!self->_spin.isActive()) self->_spin.start();
    spawn(loadEquipmentThumbnail(QPointer<EquipmentThumbnails>(self), key, std::move(request)),
          QStringLiteral("EquipmentThumbnails.load"), ErrorKind::caught);
  }
  return State::loading;
}

QImage EquipmentThumbnails::image(const QString& path) const {
  const MediaRequest request = requestFor(path);
  return _images.value(request.url.toString(QUrl::FullyEncoded));
}

void EquipmentThumbnails::deliver(const QString& key, std::optional<QImage> image) {
  // Taken out first, because the timer below stops once no load is left, and this one must no
  // longer count.
  _loading.remove(key);
  if (image) {
    _images.insert(key, std::move(*image));
  } else {
    _failed.insert(key);
  }
  if (_loading.isEmpty()) _spin.stop();
  if (_view) _view->viewport()->update();
  emit changed();
}

void paintEquipmentThumbnail(QPainter& painter, const QRectF& box, const QImage& image,
                             qreal radius) {
  if (image.isNull() || box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  painter.setClipPath(clip);
  // Cropped to fill: the picture scaled to cover the box, its middle shown.
  QSizeF cover = image.size();
  // A picture of 200 x 100 in a box of 52 x 52 is scaled to 104 x 52, so the clip cuts 26 off at
  // either side.
  cover.scale(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - cover.width() / 2, box.center().y() - cover.height() / 2,
                      cover.width(), cover.height());
  painter.drawImage(target, image);
  painter.restore();
}

void paintEquipmentSpinner(QPainter& painter, const QRectF& box, const QColor& color, int phase) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // 45 % of the shorter side, at most 20: a box of 40 gives 18, one of 52 gives 20 instead of
  // 23.4.
  const qreal side = std::min<qreal>(20, std::min(box.width(), box.height()) * 0.45);
  const QRectF ring(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  QPen pen(color, 2.5);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree, counterclockwise when positive, so the minus
  // makes the arc turn clockwise. Phase 14 gives 14 % 12 = 2, a start at -60 degrees.
  painter.drawArc(ring, -(phase % 12) * 30 * 16, 270 * 16);
  painter.restore();
}

// ---- The item card's main photo ----

EquipmentMainPhoto::EquipmentMainPhoto(QString path, QWidget* parent)
    : QWidget(parent), _path(std::move(path)) {
  setObjectName(QStringLiteral("equipmentMainPhoto"));
  setProperty("showsPicture", true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Hlavní fotografie"), QStringLiteral("Main photo")));
  // The ring must exist before the first _setState, which shows and moves it.
  _ring = new ProgressRing(32, this);
  _setState(0);
}

void EquipmentMainPhoto::setToken(std::optional<QString> token) {
  // Each call starts a fresh load, also for an unchanged token; the ticket taken in load() lets
  // just the latest one show its result.
  spawn(load(outside_address::equipmentPhoto.read(_path, token)),
        QStringLiteral("EquipmentMainPhoto.load"), ErrorKind::caught);
}

QCoro::Task<void> EquipmentMainPhoto::load(MediaRequest request) {
  // Taken before the await, since the widget may be gone after it; it is tested ahead of _loads,
  // which is itself a member.
  QPointer<EquipmentMainPhoto> self(this);
  _request = std::move(request);
  // The ticket is taken before the exit for an empty URL, so that a refused request also outdates
  // a load still running.
  const LatestRequest::Ticket ticket = _loads.start();
  _image = QImage();
  if (_request.url.isEmpty()) {
    _setState(3);  // a path naming another host is never requested
    co_return;
  }
  _setState(1);
  const MediaRequest asked = _request;
  std::optional<QImage> image = co_await fetchEquipmentPicture(asked);
  // The picture asked for an earlier token: the newer request's answer is the one shown.
  if (!self || !_loads.isLatest(ticket)) co_return;
  if (image) _image = std::move(*image);
  _setState(image ? 2 : 3);
}

QString EquipmentMainPhoto::state() const {
  static const char* const names[] = {"waiting", "loading", "loaded", "failed"};
  return QString::fromLatin1(names[_state]);
}

void EquipmentMainPhoto::_setState(int state) {
  _state = state;
  _ring->setVisible(state < 2);
  // The picture opens full size only once its address is known.
  setFocusPolicy(state >= 1 ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(state >= 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The height depends on the state and on _image, so the layout has to measure again. load()
  // therefore sets or clears _image before it calls this method.
  updateGeometry();
  update();
  _ring->move((width() - _ring->width()) / 2, (height() - _ring->height()) / 2);
}

int EquipmentMainPhoto::heightForWidth(int width) const {
  if (_state < 2) return kLoadingHeight;
  if (_state == 3 || _image.isNull()) return kFailedHeight;
  // At a width of 320 a picture of 1600 x 900 gives 180; one of 600 x 800 gives 426.7, rounded up
  // to 427 and then held to 300.
  const double fitted = double(width) * _image.height() / std::max(1, _image.width());
  return std::clamp(int(std::ceil(fitted)), 1, kMaxHeight);
}

QSize EquipmentMainPhoto::sizeHint() const {
  const int width = 320;
  return {width, heightForWidth(width)};
}

// The width may shrink to nothing, while the least height follows the present width, so the layout
// leaves room for the picture at that width.
QSize EquipmentMainPhoto::minimumSizeHint() const { return {0, heightForWidth(width())}; }

QRectF EquipmentMainPhoto::_pictureRect() const {
  if (_image.isNull()) return {};
  QSizeF fitted = _image.size();
  // Where the height was held to the maximum, the picture gets narrower than the widget: 600 x 800
  // in 320 x 300 becomes 225 x 300, with 47.5 free on either side.
  fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
  return QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                fitted.height());
}

void EquipmentMainPhoto::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const ColorScheme& colors = Theme::instance().colors();
  if (_state == 2) {
    const QRectF target = _pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(target, 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(target, _image);
    // Without this the focus frame, drawn around the whole widget, would be cut off at the
    // picture's edge.
    painter.setClipping(false);
  } else if (_state == 3) {
    const QRectF icon(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
    paintMaterialIcon(painter, u"broken_image", icon, colors.outline);
  }
  if (hasFocus()) {
    painter.setPen(QPen(colors.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // Moved in by 1, half the pen's width, so the whole line lies inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
}

void EquipmentMainPhoto::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _ring->move((width() - _ring->width()) / 2, (height() - _ring->height()) / 2);
}

void EquipmentMainPhoto::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the widget, so a press can be taken back by moving off before
  // letting go.
  if (_state >= 1 && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
    emit opened();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void EquipmentMainPhoto::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (_state >= 1 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    emit opened();
    return;
  }
  QWidget::keyPressEvent(event);
}
