#include "widgets/common/app_style.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "widgets/common/check_indicator.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kAppStyleIndicator = 20;
constexpr int kSwitchWidth = 40;

bool isSwitch(const QWidget* widget) {
  return widget && widget->property("variant").toString() == u"switch";
}

// A check box of the `switch` variant: a track with its knob at the end that is on, filled with
// primary when on and outlined when off, as the pages' on/off settings look everywhere else.
void paintSwitchIndicator(QPainter* painter, const QRect& rect, bool checked,
                          const ColorScheme& colors) {
  constexpr qreal kTrackHeight = 20;
  constexpr qreal kStroke = 2;
  const QRectF track(rect.center().x() + 0.5 - kSwitchWidth / 2.0,
                     rect.center().y() + 0.5 - kTrackHeight / 2, kSwitchWidth, kTrackHeight);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const qreal radius = kTrackHeight / 2;
  if (checked) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.primary);
    painter->drawRoundedRect(track, radius, radius);
    painter->setBrush(colors.onPrimary);
    painter->drawEllipse(QPointF(track.right() - radius, track.center().y()), radius - 4,
                         radius - 4);
  } else {
    const qreal inset = kStroke / 2;
    painter->setPen(QPen(colors.onSurfaceVariant, kStroke));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset,
                             radius - inset);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.onSurfaceVariant);
    painter->drawEllipse(QPointF(track.left() + radius, track.center().y()), radius - 5,
                         radius - 5);
  }
  painter->restore();
}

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

// A value field (a choice, a number, a date, a slider) takes the wheel only once it has the focus:
// a page scrolled with the wheel passes over its fields, and one that took each step (the camp
// year reloads the data on every change) would change under the pointer. Unfocused, the wheel
// goes on to the page, which scrolls.
class WheelNeedsFocus : public QObject {
 public:
  static WheelNeedsFocus& instance() {
    static WheelNeedsFocus guard;
    return guard;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || field->hasFocus()) return false;
    // Handed on to the field's parents as an unclaimed wheel would be, until one takes it.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QPointF position = wheel->position() + field->pos();
    for (QWidget* parent = field->isWindow() ? nullptr : field->parentWidget(); parent;
         parent = parent->isWindow() ? nullptr : parent->parentWidget()) {
      QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(),
                         wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                         wheel->inverted(), wheel->source(), wheel->pointingDevice());
      QCoreApplication::sendEvent(parent, &passed);
      if (passed.isAccepted()) break;
      position += parent->pos();
    }
    return true;
  }
};

// A drop-down menu opens inside the window of the button it drops from: the toolkit keeps it on
// the screen only, so the "⋮" at a narrow window's right edge opened past the window's side.
class MenuInsideWindow : public QObject {
 public:
  static MenuInsideWindow& instance() {
    static MenuInsideWindow keeper;
    return keeper;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    QWidget* anchor = menu ? menu->parentWidget() : nullptr;
    // A submenu places itself beside its parent menu.
    if (!anchor || qobject_cast<QMenu*>(anchor)) return false;
    const QWidget* window = anchor->window();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect placed = menu->geometry();
    if (placed.width() > inside.width() || placed.height() > inside.height()) return false;
    if (placed.right() > inside.right()) placed.moveRight(inside.right());
    if (placed.left() < inside.left()) placed.moveLeft(inside.left());
    if (placed.bottom() > inside.bottom()) {
      // Up from the button when there is no room below it.
      const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - placed.height();
      placed.moveTop(above >= inside.top() ? above : inside.bottom() - placed.height() + 1);
    }
    if (placed.topLeft() != menu->pos()) menu->move(placed.topLeft());
    return false;
  }
};

}  // namespace

bool AppStyle::isValueField(const QWidget* widget) {
  if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
    return true;
  // A scroll bar is how the wheel scrolls, never a value of the page.
  return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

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
  if (qobject_cast<QMenu*>(widget)) widget->installEventFilter(&MenuInsideWindow::instance());
  if (isValueField(widget)) {
    // A field that took the focus from the wheel would take the next steps too.
    if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(&WheelNeedsFocus::instance());
  }
}

void AppStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QAbstractButton*>(widget))
    widget->removeEventFilter(&RadiusFitWatcher::instance());
  if (isValueField(widget)) widget->removeEventFilter(&WheelNeedsFocus::instance());
  if (qobject_cast<QMenu*>(widget)) widget->removeEventFilter(&MenuInsideWindow::instance());
  QProxyStyle::unpolish(widget);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
    const bool enabled = option->state & State_Enabled;
    const ColorScheme colors =
        enabled ? Theme::instance().colors() : disabledColours(Theme::instance().colors());
    const bool checked = option->state & (State_On | State_NoChange);
    if (element == PE_IndicatorCheckBox && isSwitch(widget)) {
      paintSwitchIndicator(painter, option->rect, checked, colors);
    } else if (element == PE_IndicatorCheckBox) {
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
      return isSwitch(widget) ? kSwitchWidth : kAppStyleIndicator;
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kAppStyleIndicator;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}
