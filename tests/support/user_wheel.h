#pragma once
// A wheel notch as the window system delivers it: spontaneous, so that a widget which leaves it
// unaccepted hands it on to its parents (a sent event stays with its receiver).

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace testing_support {

// `notch`: +120 one step up, -120 one step down, over the widget's middle.
inline void userWheel(QWidget* widget, int notch) {
  const QPointF local = QRectF(widget->rect()).center();
  QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, notch), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::sendEvent(widget, &wheel);
}

}  // namespace testing_support
