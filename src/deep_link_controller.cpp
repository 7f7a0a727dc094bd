/*
 * Holds the single waiting link; callers read, replace or clear it through the reference.
 */
#include "deep_link_controller.h"

std::optional<QString>& pendingDeepLink() {
  static std::optional<QString> link;
  return link;
}
