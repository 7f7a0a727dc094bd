/*
 * Turns stored waypoint and travel values into the labels, icons, colours and dates that the
 * sheets show. The icon lookup searches the table that waypointIcons builds on its first call; the
 * other functions keep no state and depend on their arguments and, for the date, on the local time
 * zone.
 */
#include "screens/explorer/map_tools/sheets_format.h"

#include <cstdlib>

namespace map_sheets {

const QList<WaypointIcon>& waypointIcons() {
  // Built once and kept for the program's life, so a returned reference stays valid. The pin has
  // to stay the first row, because waypointIcon falls back to first().
  static const QList<WaypointIcon> icons = {
      {QStringLiteral("pin"), QStringLiteral("location_on"), QColor(0xF4, 0x43, 0x36),
       QStringLiteral("Špendlík")},
      {QStringLiteral("flag"), QStringLiteral("flag"), QColor(0x21, 0x96, 0xF3),
       QStringLiteral("Vlajka")},
      {QStringLiteral("star"), QStringLiteral("star"), QColor(0xFF, 0xC1, 0x07),
       QStringLiteral("Hvězda")},
      {QStringLiteral("warning"), QStringLiteral("warning_amber"), QColor(0xFF, 0x98, 0x00),
       QStringLiteral("Pozor")},
      {QStringLiteral("camp"), QStringLiteral("fireplace"), QColor(0x4C, 0xAF, 0x50),
       QStringLiteral("Táborák")},
  };
  return icons;
}

const WaypointIcon& waypointIcon(const QString& key) {
  for (const WaypointIcon& icon : waypointIcons())
    if (icon.key == key) return icon;
  return waypointIcons().first();
}

TravelModeLook travelModeLook(const QString& mode) {
  if (mode == QLatin1String("walk")) return {QStringLiteral("Pěšky"), QColor(0x4C, 0xAF, 0x50)};
  if (mode == QLatin1String("run")) return {QStringLiteral("Běh"), QColor(0xFF, 0xB3, 0x00)};
  if (mode == QLatin1String("vehicle"))
    return {QStringLiteral("Vozidlem"), QColor(0x5C, 0x6B, 0xC0)};
  return {mode, QColor(0x9E, 0x9E, 0x9E)};
}

QString shortDate(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  return QStringLiteral("%1.%2.%3 %4:%5")
      .arg(local.date().day())
      .arg(local.date().month())
      .arg(local.date().year())
      .arg(local.time().hour())
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

bool showsLastVisit(const QDateTime& exploredAt, const QDateTime& lastVisitedAt) {
  if (!exploredAt.isValid() || !lastVisitedAt.isValid()) return false;
  // The integer division drops a started minute: 119,999 ms gives 1 and returns false, 120,000 ms
  // gives 2 and returns true.
  return std::llabs(exploredAt.msecsTo(lastVisitedAt)) / 60000 > 1;
}

}  // namespace map_sheets
