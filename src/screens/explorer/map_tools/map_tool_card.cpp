/*
 * Paints a rounded, partly or fully opaque card over a soft shadow, as a base for the tool panels
 * that add their own layouts.
 */
#include "screens/explorer/map_tools/map_tool_card.h"

#include <QPainter>

#include "widgets/common/theme.h"

MapToolCard::MapToolCard(QWidget* parent, int alpha, double radius)
    : QFrame(parent), _alpha(alpha), _radius(radius) {
  setProperty("role", QStringLiteral("card"));
  setProperty("overlay", true);
  // Lets what lies behind show through the margin and the rounded corners.
  setAttribute(Qt::WA_TranslucentBackground);
  setContentsMargins(kShadow, kShadow - 1, kShadow, kShadow + 1);
}

void MapToolCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The outermost ring, i = 3, ends exactly at the widget's edges: top 2 - 3 + 1 = 0, bottom 4 - 3
  // - 1 = 0.
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 1, -kShadow, -kShadow - 1);
  // A soft shadow: rings fading outwards, a little lower than the card.
  for (int i = kShadow; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), _radius + i, _radius + i);
  }
  QColor surface = Theme::instance().colors().surface;
  surface.setAlpha(_alpha);
  p.setBrush(surface);
  p.setPen(QPen(Theme::instance().colors().outlineVariant, 0.8));
  p.drawRoundedRect(card, _radius, _radius);
}
