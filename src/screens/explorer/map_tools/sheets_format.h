#pragma once
// What the explorer map's cell, parcel and waypoint sheets show, apart from the views: the waypoint
// icon table, the travel modes' labels and colours, the sheets' short date and the rule for the
// cell's last visit.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

namespace map_sheets {

struct WaypointIcon {
  QString key;   // what a waypoint stores: "pin", "flag", "star", "warning", "camp"
  QString icon;  // the Material icon
  QColor color;
  QString name;  // what the add dialog's button is called
};

// The five icons in the order the add dialog offers them.
const QList<WaypointIcon>& waypointIcons();
// The icon of `key`; a key not in the table is the red pin.
const WaypointIcon& waypointIcon(const QString& key);

struct TravelModeLook {
  QString label;
  QColor color;
};
// "walk", "run" and "vehicle" by name and colour; any other mode its own text in grey.
TravelModeLook travelModeLook(const QString& mode);

// Local time as "1.7.2024 9:05": day, month and hour without leading zeros, minutes always two.
QString shortDate(const QDateTime& time);

// Whether the cell sheet names the last visit: more than one whole minute (truncated) lies
// between discovery and the last visit, whichever comes first.
bool showsLastVisit(const QDateTime& exploredAt, const QDateTime& lastVisitedAt);

}  // namespace map_sheets
