/*
 * Shows one image, fetched from a URL through an image cache or read from a picked file. Either
 * way the old picture is cleared, a ticket is taken from _loads and a coroutine awaits the bytes;
 * showBytes() then decodes them and setState() repaints and signals. A load whose ticket is no
 * longer the latest is dropped, so a slow earlier one cannot replace a newer one. paintEvent()
 * works purely from the state and image left behind.
 */
#include "widgets/common/network_image_view.h"

#include <QPainter>
#include <QPainterPath>

#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

NetworkImageView::NetworkImageView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void NetworkImageView::setSource(const QUrl& url, HttpHeaders headers) {
  spawn(load(url, std::move(headers)), QStringLiteral("NetworkImageView"), ErrorKind::caught);
}

QCoro::Task<void> NetworkImageView::load(QUrl url, HttpHeaders headers) {
  QPointer<NetworkImageView> self(this);
  _url = url;
  _image = QImage();
  _error.clear();
  // Taken before the empty check, so clearing the source also outdates a load still under way.
  const LatestRequest::Ticket mine = _loads.start();
  if (url.isEmpty()) {
    setState(State::Empty);
    co_return;
  }
  setState(State::Loading);
  ImageCache* cache = _cache ? _cache.data() : &ImageCache::shared();
  QByteArray bytes;
  QString error;
  try {
    bytes = co_await cache->fetch(url, std::move(headers));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The order matters: _loads is a member and may be read only once the widget is known to exist.
  if (!self || !_loads.isLatest(mine)) co_return;
  showBytes(std::move(bytes), std::move(error));
}

void NetworkImageView::setPickedFile(const QString& path) {
  _url = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
  _image = QImage();
  _error.clear();
  const LatestRequest::Ticket mine = _loads.start();
  if (path.isEmpty()) {
    setState(State::Empty);
    return;
  }
  setState(State::Loading);
  spawn(loadPicked(path, mine), QStringLiteral("NetworkImageView.picked"), ErrorKind::caught);
}

QCoro::Task<void> NetworkImageView::loadPicked(QString path, LatestRequest::Ticket ticket) {
  QPointer<NetworkImageView> self(this);
  QByteArray bytes;
  QString error;
  try {
    bytes = co_await ImageCache::readPickedFile(path);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self || !_loads.isLatest(ticket)) co_return;
  showBytes(std::move(bytes), std::move(error));
}

// Bytes that do not decode, an empty array included, end in Failed just as a load error does.
void NetworkImageView::showBytes(QByteArray bytes, QString error) {
  if (error.isEmpty()) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
      error = QStringLiteral("Image data could not be decoded");
    } else {
      // Stored before setState(), whose signal may lead a listener to read the image.
      _image = std::move(image);
      setState(State::Loaded);
      return;
    }
  }
  _error = error;
  setState(State::Failed);
}

void NetworkImageView::setState(State state) {
  const bool changed = state != _state;
  _state = state;
  // Repaints even when the state stays the same, while the signal needs a change: a new URL set
  // during Loading emits nothing.
  update();
  if (changed) emit stateChanged(state);
}

void NetworkImageView::setFit(Fit fit) {
  _fit = fit;
  update();
}

void NetworkImageView::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
}

void NetworkImageView::setPreferredSize(QSize size) {
  _preferred = size;
  updateGeometry();
}

QSize NetworkImageView::sizeHint() const { return _preferred; }

void NetworkImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto& c = Theme::instance().colors();
  const QRectF r = rect();
  QPainterPath clip;
  clip.addRoundedRect(r, _radius, _radius);
  p.setClipPath(clip);

  if (_state == State::Loaded && !_image.isNull()) {
    QSizeF size = _image.size();
    // A 200x100 image in a 100x100 view becomes 200x100 with Cover, its sides cut by the clip, and
    // 100x50 otherwise.
    size.scale(r.size(), _fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                        size.width(), size.height());
    p.drawImage(target, _image);
    return;
  }
  const bool failed = _state == State::Failed;
  p.fillRect(r, failed ? c.surfaceContainerHigh : c.surfaceContainerHighest);
  // The icon takes 35% of the shorter side, held between 16 and 48: a side of 100 gives 35, 40
  // gives 16 and 200 gives 48.
  const qreal side = std::clamp(std::min(r.width(), r.height()) * 0.35, 16.0, 48.0);
  const QRectF iconRect(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  paintMaterialIcon(p, failed ? QStringLiteral("broken_image") : QStringLiteral("image"), iconRect,
                    Theme::withOpacity(failed ? c.error : c.onSurfaceVariant, failed ? 0.8 : 0.45));
}
