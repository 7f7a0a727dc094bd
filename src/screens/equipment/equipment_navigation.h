#pragma once
// The navigator that shows an equipment page: the nearest one above it, else the application's.

#include <QWidget>

#include "navigation/app_navigator.h"

inline AppNavigator* equipmentNavigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return appNavigatorKey();
}
