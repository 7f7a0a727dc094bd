/*
 * Turns the explorer's numbers and place label into short texts, without any state.
 */
#include "widgets/explorer/world_explorer_stats_format.h"

#include <cmath>

QString formatWorldExplorerArea(double km2) {
  // NaN is tested by name because it fails `>= 1` and would reach the integer cast below, which is
  // undefined for it.
  if (std::isnan(km2) || km2 >= 1) return QString::number(km2, 'f', 2) + QStringLiteral(" km²");
  return QString::number(static_cast<qint64>(std::round(km2 * 1000000))) + QStringLiteral(" m²");
}

QString formatWorldExplorerSteps(int steps) { return QString::number(steps); }

QString worldExplorerShortRegion(const QString& regionValue) {
  const qsizetype cut = regionValue.indexOf(QStringLiteral(" · "));
  return cut < 0 ? regionValue : regionValue.left(cut);
}
