/*
 * Paints the element tiles and finds the tapped one by arithmetic alone, with no child widgets.
 * The metrics, the width and the number of elements decide the layout. tileRect serves both
 * painting and hit testing, so a tile answers where it is drawn. heightForWidth repeats the same
 * sums for a width the widget does not have yet, so the two must be changed together.
 */
#include "screens/games/logic/alchemy_grid_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "widgets/common/theme.h"

AlchemyGridView::AlchemyGridView(std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("alchemyGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

// The values follow the member order of Metrics. Only landscape looks at shortSide: from 600 up a
// tile is 92 wide, below that 78.
AlchemyGridView::Metrics AlchemyGridView::metricsFor(bool landscape, int shortSide) {
  if (!landscape) return {12, 12, 8, 84, 4, 6, 0.85, 26, 4, 12};
  return {12, 10, 6, shortSide >= 600 ? 92 : 78, 4, 14, 1.05, 24, 2, 11};
}

int AlchemyGridView::columnsFor(const Metrics& m, int width) {
  // The 24 is the two side insets, and one spacing is added because n tiles have n − 1 gaps. In
  // portrait a width of 500 gives 484 / 92, so 5 columns; 360 gives 3, which is raised to 4.
  const int fit = int(std::floor(double(width - 24 + m.spacing) / double(m.tileWidth + m.spacing)));
  return std::clamp(fit, m.minColumns, m.maxColumns);
}

void AlchemyGridView::setElements(const QList<AlchemyElement>& elements,
                                  const std::optional<QString>& selected) {
  _elements = elements;
  _selected = selected;
  updateGeometry();
  update();
}

void AlchemyGridView::setLandscape(bool landscape, int shortSide) {
  _metrics = metricsFor(landscape, shortSide);
  updateGeometry();
  update();
}

QRectF AlchemyGridView::tileRect(int index) const {
  const int columns = std::max(1, this->columns());
  const double inner = width() - 2.0 * _metrics.insetX;
  // The tiles share out the whole inner width: 360 in portrait leaves 336, less three gaps of 8,
  // so four tiles of 78, each about 91.8 high.
  const double tileW = (inner - _metrics.spacing * (columns - 1)) / columns;
  const double tileH = tileW / _metrics.aspect;
  const int row = index / columns;
  const int col = index % columns;
  return {_metrics.insetX + col * (tileW + _metrics.spacing),
          _metrics.insetY + row * (tileH + _metrics.spacing), tileW, tileH};
}

int AlchemyGridView::heightForWidth(int width) const {
  const int columns = std::max(1, columnsFor(_metrics, width));
  const double inner = width - 2.0 * _metrics.insetX;
  const double tileH = (inner - _metrics.spacing * (columns - 1)) / columns / _metrics.aspect;
  // Rounds up: 9 elements in 4 columns are (9 + 3) / 4 = 3 rows. No elements give 0 rows and a
  // height of just the two insets.
  const int rows = (int(_elements.size()) + columns - 1) / columns;
  return int(
      std::ceil(2 * _metrics.insetY + rows * tileH + std::max(0, rows - 1) * _metrics.spacing));
}

void AlchemyGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  QFont emoji = font();
  emoji.setPixelSize(_metrics.emojiSize);
  QFont name = font();
  name.setPixelSize(_metrics.nameSize);
  const QFontMetricsF nameMetrics(name);
  for (int i = 0; i < _elements.size(); ++i) {
    const AlchemyElement& e = _elements[i];
    const QRectF tile = tileRect(i);
    const bool selected = _selected == e.id;
    const QColor frame = colors.dark ? colors.outlineVariant : QColor(0xE0, 0xE0, 0xE0);
    p.setPen(selected ? QPen(colors.primary, 2) : QPen(frame, 1));
    p.setBrush(selected ? colors.primaryContainer : colors.surfaceContainerLowest);
    // Drawn one pixel in, so the selected tile's frame of width 2 stays inside the tile.
    p.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 10, 10);
    // The emoji and up to two lines of the name, centred together.
    const double lineHeight = nameMetrics.height() * 1.05;
    const QRectF textArea = tile.adjusted(3, 0, -3, 0);
    QStringList lines;
    QTextLayout layout(e.name, name);
    layout.beginLayout();
    while (lines.size() < 2) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(textArea.width());
      lines << e.name.mid(line.textStart(), line.textLength()).trimmed();
    }
    // A third valid line means some of the name is left over, so the second line gets the
    // ellipsis.
    const bool cut = layout.createLine().isValid();
    layout.endLayout();
    if (cut && !lines.isEmpty())
      lines.last() = nameMetrics.elidedText(lines.last() + QStringLiteral("…"), Qt::ElideRight,
                                            textArea.width());
    const double block = _metrics.emojiSize * 1.2 + _metrics.gap + lines.size() * lineHeight;
    double y = tile.center().y() - block / 2;
    p.setFont(emoji);
    p.setPen(colors.onSurface);
    p.drawText(QRectF(tile.left(), y, tile.width(), _metrics.emojiSize * 1.2), Qt::AlignCenter,
               e.emoji);
    y += _metrics.emojiSize * 1.2 + _metrics.gap;
    p.setFont(name);
    p.setPen(selected ? colors.onPrimaryContainer
                      : (colors.dark ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x61, 0x61, 0x61)));
    for (const QString& line : lines) {
      p.drawText(QRectF(textArea.left(), y, textArea.width(), lineHeight), Qt::AlignCenter, line);
      y += lineHeight;
    }
  }
}

void AlchemyGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < _elements.size(); ++i) {
    if (tileRect(i).contains(event->position())) {
      if (_onTap) _onTap(_elements[i].id);
      // The callback can lead back to setElements, which replaces the list being walked, so the
      // loop must end here.
      return;
    }
  }
}
