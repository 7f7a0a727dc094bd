#include "widgets/common/app_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>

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

namespace {

// Follows the size of the rounded buttons it watches and keeps their `radiusFit` right.
class RadiusFitWatcher : public QObject {
 public:
  static RadiusFitWatcher& instance() {
    static RadiusFitWatcher watcher;
    return watcher;
  }
  // `repolish`: the button was polished already and takes the new rounding only from a new polish;
  // during its polish the property alone is enough, the sheet reading it right after.
  void update(QAbstractButton* button, bool repolish) {
    const int fit = AppStyle::radiusFit(qobject_cast<QToolButton*>(button) != nullptr,
                                        button->property("variant").toString(), button->size());
    const QVariant wanted = fit > 0 ? QVariant(fit) : QVariant();
    if (button->property("radiusFit") == wanted) return;
    button->setProperty("radiusFit", wanted);
    if (!repolish || _repolishing) return;
    _repolishing = true;
    // The sheet's new polish puts back the font of the first polish; one set since is kept.
    const QFont font = button->font();
    QStyle* style = button->style();
    style->unpolish(button);
    style->polish(button);
    if (button->font() != font) button->setFont(font);
    _repolishing = false;
    button->update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) update(button, true);
    }
    return false;
  }

 private:
  bool _repolishing = false;
};

}  // namespace

int AppStyle::radiusFit(bool toolButton, const QString& variant, QSize size) {
  // The kinds with a rounding of their own that is smaller than a pill's keep it.
  const bool ownRounding =
      variant == u"fab" || (!toolButton && (variant == u"chip" || variant == u"card"));
  if (ownRounding) return 0;
  const int side = std::min(size.width(), size.height());
  if (side <= 0 || side >= 2 * kPillRadius) return 0;
  return std::max(kMinRadiusFit, side / 2);
}

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (auto* button = qobject_cast<QAbstractButton*>(widget);
      button && (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
    button->installEventFilter(&RadiusFitWatcher::instance());
    RadiusFitWatcher::instance().update(button, false);
  }
}

void AppStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QAbstractButton*>(widget))
    widget->removeEventFilter(&RadiusFitWatcher::instance());
  QProxyStyle::unpolish(widget);
}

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
