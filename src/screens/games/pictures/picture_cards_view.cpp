/*
 * Lays pictures out as a centred grid of square bordered cards, or shows one picture as a black
 * shape, and turns a press into a card index. Each widget has its own store, asked on setting a
 * file and again at every paint; a null answer just leaves that picture out. The store gives its
 * loader a callback that repaints the widget, so a later paint can find the picture. Painting and
 * hit testing share one geometry function, so they cannot drift apart.
 */
#include "screens/games/pictures/picture_cards_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/common/theme.h"

QImage pictureSilhouette(const QImage& picture) {
  // The blend below needs an alpha channel to work against; a picture with no transparency becomes
  // a solid black rectangle.
  QImage shape = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&shape);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(shape.rect(), Qt::black);
  return shape;
}

QImage GamePictureStore::get(const QString& file) {
  if (file.isEmpty()) return {};
  _loads.request(file);
  const QImage* image = _loads.image(file);
  return image ? *image : QImage();
}

PictureCardsView::PictureCardsView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setMinimumSize(48, 48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setProperty("showsPicture", true);
}

void PictureCardsView::setCards(const QStringList& files, int columns) {
  _files = files;
  // `cardRect` divides by the column count, so 0 or less becomes 1.
  _columns = std::max(1, columns);
  // The returned images are dropped; the calls only get the fetches going before the first paint.
  for (const QString& file : _files) _store.get(file);
  update();
}

// Borders go by cell index and `setCards` leaves them alone, so new cards wear the old ones until
// this replaces the whole map.
void PictureCardsView::setBorders(const QHash<int, Border>& borders) {
  _borders = borders;
  update();
}

QRectF PictureCardsView::cardRect(int cell) const {
  if (cell < 0 || cell >= _files.size()) return {};
  // Rounds up so that a part-filled last row counts: 7 files in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const int rows = std::max<int>(1, int((_files.size() + _columns - 1) / _columns));
  // The tighter direction decides. With those 3 rows, a 320 by 200 view and a gap of 8, width
  // allows 101.3 and height 61.3, so the grid is 200 wide and starts at x = 60. A view smaller
  // than its gaps gives 0, not a negative side.
  const qreal side = std::max(0.0, std::min((width() - (_columns - 1) * _gap) / _columns,
                                            (height() - (rows - 1) * _gap) / rows));
  const qreal total = _columns * side + (_columns - 1) * _gap;
  const qreal tall = rows * side + (rows - 1) * _gap;
  const QPointF origin((width() - total) / 2, (height() - tall) / 2);
  const int row = cell / _columns, column = cell % _columns;
  return {origin.x() + column * (side + _gap), origin.y() + row * (side + _gap), side, side};
}

void PictureCardsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int cell = 0; cell < _files.size(); ++cell) {
    const QRectF box = cardRect(cell);
    const Border border = borderOf(cell);
    const qreal w = border.width;
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(w, w, -w, -w), _pictureRadius, _pictureRadius);
    // White shows through transparent pixels, beside a contained picture, and alone while the
    // image is null.
    p.fillPath(inner, Qt::white);
    const QImage image = _store.get(_files[cell]);
    if (!image.isNull()) {
      p.save();
      p.setClipPath(inner);
      const QRectF area = inner.boundingRect();
      // For a 400x200 picture in a 100x100 area, cover gives 200x100, its sides cut by the clip,
      // and contain gives 100x50.
      const QSizeF fitted =
          QSizeF(image.size())
              .scaled(area.size(), _cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
      p.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                  image);
      // Lifts the clip, which would otherwise cut off the border drawn outside `inner`.
      p.restore();
    }
    QPainterPath edge;
    // A pen straddles its path, so half the width is taken off: at width 4 the stroke covers 0 to
    // 4 from the card's edge and ends where `inner` begins.
    edge.addRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), _cardRadius, _cardRadius);
    p.setPen(QPen(border.color, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
  }
}

void PictureCardsView::mousePressEvent(QMouseEvent* event) {
  for (int cell = 0; cell < _files.size(); ++cell) {
    if (cardRect(cell).contains(event->position())) {
      _onTap(cell);
      // Leaves at once because the callback may have replaced the files this loop walks.
      return;
    }
  }
}

PictureSilhouetteView::PictureSilhouetteView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(64, 64);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setProperty("showsPicture", true);
}

void PictureSilhouetteView::setFile(const QString& file) {
  if (file == _file) return;
  _file = file;
  _store.get(file);
  update();
}

QImage PictureSilhouetteView::silhouette() {
  // The file name is checked as well as the image, so after `setFile` the previous shape is never
  // returned for the new file; the answer is null until its picture is there.
  if (_silhouetteOf != _file || _silhouette.isNull()) {
    const QImage picture = _store.get(_file);
    if (picture.isNull()) return {};
    // Once per picture, not at every paint of the round's clock.
    _silhouette = pictureSilhouette(picture);
    _silhouetteOf = _file;
  }
  return _silhouette;
}

QRectF PictureSilhouetteView::shapeRect() {
  const QImage shape = silhouette();
  const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
  if (shape.isNull() || area.isEmpty()) return {};
  const QSizeF fitted = QSizeF(shape.size()).scaled(area.size(), Qt::KeepAspectRatio);
  // In a 64x64 view the area is 40x40, so a 200x100 shape becomes 40x20 at (12, 22).
  return {area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted};
}

void PictureSilhouetteView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()), 12, 12);
  p.fillPath(panel, QColor(0xF5, 0xF5, 0xF5));
  const QImage shape = silhouette();
  if (!shape.isNull()) p.drawImage(shapeRect(), shape);
}
