/*
 * Measures the whole window around a widget, not the widget itself.
 */
#include "widgets/common/adaptive_breakpoints.h"

#include <QWidget>

AdaptiveBreakpoints AdaptiveBreakpoints::of(const QWidget* context) {
  return AdaptiveBreakpoints(QSizeF(context->window()->size()));
}
