/*
 * Draws pictures as a centred grid of rounded cards and turns a press into the index of the card
 * under it. Painting and hit testing both take their geometry from cellRect, so what is seen and
 * what can be tapped agree at any widget size. setCells stores the file names and requests their
 * pictures; each load that ends schedules a repaint, which draws whatever has arrived by then.
 */
#include "screens/games/pictures/picture_grid_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

void drawFittedPicture(QPainter& painter, const QRectF& box, const QImage& image,
                       int quarterTurns) {
  // C++ keeps the sign in %, hence the second modulo: -1 becomes -1 + 4 = 3 turns, and 5 becomes
  // 1.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  const QSizeF upright = turns % 2 ? QSizeF(image.height(), image.width()) : QSizeF(image.size());
  const QSizeF fitted = upright.scaled(box.size(), Qt::KeepAspectRatio);
  painter.save();
  painter.translate(box.center());
  painter.rotate(90.0 * turns);
  // In the turned frame an odd turn swaps the picture's width and height.
  const QSizeF drawn = turns % 2 ? fitted.transposed() : fitted;
  painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), image);
  painter.restore();
}

PictureGridView::PictureGridView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _loads(this, [this] { update(); }) {
  setMinimumSize(56, 56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Tints, marks and turns are keyed by cell index and are not cleared here, so they carry over to
// whichever pictures now hold those indexes.
void PictureGridView::setCells(const QStringList& files, int columns, int rows) {
  _files = files;
  _columns = std::max(1, columns);
  // Rounds up so that a part-filled last row counts: 7 files in 3 columns give (7 + 2) / 3 = 3
  // rows.
  _rows = rows > 0 ? rows : std::max<int>(1, int((files.size() + _columns - 1) / _columns));
  for (const QString& file : _files) _loads.request(file);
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

void PictureGridView::setQuarterTurns(const QHash<int, int>& turns) {
  _turns = turns;
  update();
}

bool PictureGridView::isSettled(const QString& file) const { return _loads.isSettled(file); }

QRectF PictureGridView::cellRect(int cell) const {
  if (cell < 0 || cell >= _files.size()) return {};
  const qreal aspect = qreal(_columns) / _rows;
  QRectF area = rect();
  QSizeF size = area.size();
  // Shrinks the side that is too long: 3 × 3 cells in a 300 × 200 widget give 1.5 > 1, so the
  // width becomes 200 and the grid starts at x = 50.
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
    if (const QImage* image = _loads.image(_files[cell])) {
      p.save();
      p.setClipPath(path);
      drawFittedPicture(p, box.adjusted(3, 3, -3, -3), *image, _turns.value(cell));
      p.restore();
    }
    // Painted after the picture and before the veil, so a cell both tinted and marked shows its
    // tint faded.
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
  // A press in a gap or margin matches no card and does nothing. The return right after the
  // callback ends the loop, since the callback may replace the cells.
  for (int cell = 0; cell < _files.size(); ++cell) {
    if (cellRect(cell).contains(event->position())) {
      _onTap(cell);
      return;
    }
  }
}
