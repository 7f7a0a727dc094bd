/*
 * Keeps the mark as a dynamic property on the page alone; descendants find it by walking up their
 * parents.
 */
#include "widgets/common/mounted.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kUnmounted[] = "_orvikUnmounted";
}  // namespace

bool isMounted(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(kUnmounted).toBool()) return false;
  }
  // Null skips the loop and counts as not mounted.
  return widget != nullptr;
}

void setMounted(QWidget* page, bool mounted) { page->setProperty(kUnmounted, !mounted); }
