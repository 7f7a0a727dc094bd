#include "widgets/common/app_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "widgets/common/check_indicator.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kAppStyleIndicator = 20;

// The scheme's colours as a disabled control shows them: everything at the disabled opacity.
ColorScheme disabledColours(ColorScheme colors) {
  colors.primary = Theme::withOpacity(colors.onSurface, 0.38);
  colors.onSurfaceVariant = Theme::withOpacity(colors.onSurface, 0.38);
  colors.onPrimary = colors.surface;
  return colors;
}

void paintRadioIndicator(QPainter* painter, const QRect& rect, bool checked,
                         const ColorScheme& colors) {
  constexpr qreal kDiameter = 18;
  constexpr qreal kStroke = 2;
  const QPointF centre(rect.center().x() + 0.5, rect.center().y() + 0.5);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor ink = checked ? colors.primary : colors.onSurfaceVariant;
  painter->setPen(QPen(ink, kStroke));
  painter->setBrush(Qt::NoBrush);
  const qreal outer = (kDiameter - kStroke) / 2;
  painter->drawEllipse(centre, outer, outer);
  if (checked) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawEllipse(centre, 5.0, 5.0);
  }
  painter->restore();
}

}  // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
    const bool enabled = option->state & State_Enabled;
    const ColorScheme colors =
        enabled ? Theme::instance().colors() : disabledColours(Theme::instance().colors());
    const bool checked = option->state & (State_On | State_NoChange);
    if (element == PE_IndicatorCheckBox) {
      paintCheckIndicator(painter, option->rect, checked, colors);
    } else {
      paintRadioIndicator(painter, option->rect, checked, colors);
    }
    if (enabled && (option->state & State_HasFocus)) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(colors.primary, 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      painter->restore();
    }
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                          const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kAppStyleIndicator;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}
