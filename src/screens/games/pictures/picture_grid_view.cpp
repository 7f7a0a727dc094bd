#include "screens/games/pictures/picture_grid_view.h"

#include <QCoro/QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

#include "platform/image_cache/image_cache.h"
#include "services/arcade/label_image_service.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

QCoro::Task<void> pictureGridFetch(QPointer<PictureGridView> view, QString file,
                                   std::function<void(PictureGridView*, QImage)> done) {
  QImage image;
  try {
    const QByteArray bytes =
        co_await LabelImageCacheManager::instance().fetch(QUrl(LabelImageService::imageUrl(file)));
    image = QImage::fromData(bytes);
  } catch (const std::exception&) {
    image = QImage();
  }
  if (view) done(view.data(), image);
}

}  // namespace

PictureGridView::PictureGridView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setMinimumSize(56, 56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureGridView::setCells(const QStringList& files, int columns, int rows) {
  _files = files;
  _columns = std::max(1, columns);
  _rows = rows > 0 ? rows : std::max<int>(1, int((files.size() + _columns - 1) / _columns));
  for (const QString& file : _files)
    if (!_images.contains(file) && !_failed.contains(file)) _fetch(file);
  update();
}

void PictureGridView::setMarked(const QSet<int>& marked) {
  _marked = marked;
  update();
}

void PictureGridView::setTints(const QHash<int, QColor>& tints) {
  _tints = tints;
  update();
}

bool PictureGridView::isSettled(const QString& file) const {
  return _images.contains(file) || _failed.contains(file);
}

void PictureGridView::_fetch(const QString& file) {
  if (_loading.contains(file)) return;
  _loading.insert(file);
  spawn(pictureGridFetch(this, file,
                         [file](PictureGridView* view, QImage image) {
                           view->_loading.remove(file);
                           if (image.isNull())
                             view->_failed.insert(file);
                           else
                             view->_images.insert(file, image);
                           view->update();
                         }),
        QStringLiteral("PictureGridView.fetch"), ErrorKind::caught);
}

QRectF PictureGridView::cellRect(int cell) const {
  if (cell < 0 || cell >= _files.size()) return {};
  const qreal aspect = qreal(_columns) / _rows;
  QRectF area = rect();
  QSizeF size = area.size();
  if (size.width() / size.height() > aspect)
    size.setWidth(size.height() * aspect);
  else
    size.setHeight(size.width() / aspect);
  const QPointF origin(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2);
  const qreal w = (size.width() - (_columns - 1) * _gap) / _columns;
  const qreal h = (size.height() - (_rows - 1) * _gap) / _rows;
  const int row = cell / _columns, column = cell % _columns;
  return {origin.x() + column * (w + _gap), origin.y() + row * (h + _gap), w, h};
}

void PictureGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const ColorScheme& colors = Theme::instance().colors();
  for (int cell = 0; cell < _files.size(); ++cell) {
    const QRectF box = cellRect(cell);
    QPainterPath path;
    path.addRoundedRect(box, _radius, _radius);
    p.fillPath(path, Qt::white);
    const auto image = _images.constFind(_files[cell]);
    if (image != _images.constEnd()) {
      p.save();
      p.setClipPath(path);
      const QRectF inner = box.adjusted(3, 3, -3, -3);
      const QSizeF fitted = QSizeF(image->size()).scaled(inner.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                  *image);
      p.restore();
    }
    if (const auto tint = _tints.constFind(cell); tint != _tints.constEnd())
      p.fillPath(path, *tint);
    if (_marked.contains(cell)) {
      const QColor green(0x4C, 0xAF, 0x50);
      QColor veil(Qt::white);
      veil.setAlphaF(0.6f);
      p.fillPath(path, veil);
      const QPixmap check = materialIconPixmap(u"check_circle", 32, green, devicePixelRatioF());
      p.drawPixmap(QRectF(box.center() - QPointF(16, 16), QSizeF(32, 32)), check,
                   QRectF(check.rect()));
      p.setPen(QPen(green, 2));
    } else {
      p.setPen(QPen(colors.outlineVariant, 1));
    }
    p.drawPath(path);
  }
}

void PictureGridView::mousePressEvent(QMouseEvent* event) {
  for (int cell = 0; cell < _files.size(); ++cell) {
    if (cellRect(cell).contains(event->position())) {
      _onTap(cell);
      return;
    }
  }
}
