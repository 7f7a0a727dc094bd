#pragma once
// Whether a widget is still shown after a wait. The navigator marks a page as it leaves its stack
// (the page may exist until its deferred deletion) and unmarks it when it comes back; code
// resuming into a widget asks first. A widget that lies on no navigator counts as mounted while it
// exists.

#include <QPointer>

class QWidget;

// Whether `widget` and every widget that holds it are unmarked.
bool isMounted(const QWidget* widget);

// "Still shown" after a wait: the widget exists and is not on a page that left.
template <class T>
bool isMounted(const QPointer<T>& widget) {
  return widget && isMounted(static_cast<const QWidget*>(widget.data()));
}

// The navigator's marks: `page` leaves the stack (false) or comes onto it (true).
void setMounted(QWidget* page, bool mounted);
