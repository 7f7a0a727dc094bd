#pragma once
// Showing a child without styling and laying it out ahead of its window.
//
// A child that nobody hid, under a parent not yet visible, is shown with that parent. Asking for
// it again (QWidget::show) styles the child and lays it out at once, before the parent's own
// properties, style and size are known, and the window's first showing does that work again.
// These ask only where the child would otherwise stay hidden: it was hidden, or it was put under
// a parent that is visible already.

#include <QWidget>

inline void showChild(QWidget* child) {
  if (child->isHidden()) child->show();
}

inline void setChildShown(QWidget* child, bool shown) {
  if (shown)
    showChild(child);
  else
    child->hide();
}
