/*
 * Sorts render entries into groups by the path of their location, and picks entries by name,
 * location or group.
 */
#include "tools/screens/render_groups.h"

#include "app/app_render_entries.h"
#include "app/router_routes.h"

QString renderGroupOf(const RenderEntry& entry) {
  // The path alone: a location's query ("?code=…") names no group.
  const QStringList parts = entry.location.section(u'?', 0, 0).split(u'/', Qt::SkipEmptyParts);
  // "/" has no segments and gives "start"; "/home/a-b/c" gives "a_b".
  if (parts.isEmpty()) return QStringLiteral("start");
  if (parts.first() != QLatin1String("home")) return QStringLiteral("auth");
  if (parts.size() == 1) return QStringLiteral("dashboard");
  QString group = parts.at(1);
  group.replace(u'-', u'_');
  return group;
}

QList<RenderEntry> selectRenderEntries(const QStringList& wanted) {
  QList<RenderEntry> chosen;
  for (const RenderEntry& entry : appRenderEntries()) {
    // An entry matching in several ways is still added once, in the application's order.
    if (wanted.isEmpty() || wanted.contains(entry.name) || wanted.contains(entry.location) ||
        wanted.contains(renderGroupOf(entry))) {
      chosen << entry;
    }
  }
  return chosen;
}
