/*
 * Maps a point-of-interest category to its colour, icon name and Czech label, and paints the round
 * map marker from them. A marker stores only its category and looks the rest up at each paint, so
 * the table in `poiCategoryMeta` is the one place that decides its look. Painting goes from back
 * to front: shadow rings, shadow core, coloured disc, white icon.
 */
#include "screens/explorer/map_tools/poi_views.h"

#include <QPainter>

#include "widgets/common/icons.h"

namespace poi_views_detail {

// Two icons came late to the icon font; an older font draws their nearest neighbours.
QString iconOrFallback(const char* icon, const char* fallback) {
  const QString name = QString::fromLatin1(icon);
  return hasMaterialIcon(name) ? name : QString::fromLatin1(fallback);
}

}  // namespace poi_views_detail

using namespace poi_views_detail;

PoiCategoryMeta poiCategoryMeta(PoiCategory category) {
  switch (category) {
    case PoiCategory::water:
      return {QColor(0x1E, 0x88, 0xE5), iconOrFallback("water_drop", "opacity"),
              QStringLiteral("Zdroj vody")};
    case PoiCategory::peak:
      return {QColor(0x6D, 0x4C, 0x41), QStringLiteral("landscape"), QStringLiteral("Vrchol")};
    case PoiCategory::viewpoint:
      return {QColor(0x00, 0x89, 0x7B), QStringLiteral("visibility"), QStringLiteral("Vyhlídka")};
    case PoiCategory::shelter:
      return {QColor(0xF5, 0x7C, 0x00), QStringLiteral("home"), QStringLiteral("Přístřešek")};
    case PoiCategory::castle:
      return {QColor(0x7B, 0x1F, 0xA2), QStringLiteral("account_balance"),
              QStringLiteral("Hrad / zřícenina")};
    case PoiCategory::medical:
      return {QColor(0xE5, 0x39, 0x35), QStringLiteral("local_hospital"),
              QStringLiteral("Zdravotnictví")};
    case PoiCategory::rescue:
      return {QColor(0xE6, 0x4A, 0x19), iconOrFallback("emergency", "local_fire_department"),
              QStringLiteral("Záchranné složky")};
    case PoiCategory::fuel:
      return {QColor(0x38, 0x8E, 0x3C), QStringLiteral("local_gas_station"),
              QStringLiteral("Čerpací stanice")};
  }
  // Reached only by a value outside the cases above; the result has an invalid colour and an empty
  // icon name and label.
  return {};
}

PoiMarkerView::PoiMarkerView(PoiCategory category, QWidget* parent)
    : QWidget(parent), _category(category) {
  setFixedSize(36, 36);
  setAttribute(Qt::WA_TranslucentBackground);
  setObjectName(QStringLiteral("poiMarker"));
}

void PoiMarkerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const PoiCategoryMeta meta = poiCategoryMeta(_category);
  const QPointF centre(width() / 2.0, height() / 2.0);
  // 36 / 2 - 3 = 15: the 3 pixels left around the disc are the room for the shadow rings.
  const double radius = width() / 2.0 - 3;
  // The soft shadow (black at 38 %, one pixel down, blurred by 3): rings fading outwards.
  p.setPen(Qt::NoPen);
  // The largest ring comes first: radii 18, 17 and 16 with alphas 24, 32 and 48 (97 divided by 4,
  // 3 and 2 in whole numbers). The circles are filled and overlap, so the darkness adds up towards
  // the disc.
  for (int step = 3; step >= 1; --step) {
    p.setBrush(QColor(0, 0, 0, 97 / (step + 1)));
    p.drawEllipse(centre + QPointF(0, 1), radius + step, radius + step);
  }
  p.setBrush(QColor(0, 0, 0, 97));
  p.drawEllipse(centre + QPointF(0, 1), radius, radius);
  p.setBrush(meta.color);
  p.drawEllipse(centre, radius, radius);
  paintMaterialIcon(p, meta.icon, QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), Qt::white);
}
