#pragma once
// What the territory competition puts on the map: each unit with a leader for the metric in the
// leader's colour (half opaque, a thin dark border), the points a tap is matched against, the box
// the camera is fitted to, and the text of a unit's ranking sheet.

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "game_logic/geo/web_mercator.h"
#include "models/explorer/competition_models.h"
#include "widgets/map/map_view.h"

struct CompetitionTapTarget {
  geo::LatLng centre;
  qsizetype unit = 0;  // index into the reply's units
};

struct CompetitionShapes {
  QList<MapPolygon> polygons;
  QList<MapCircle> circles;
  QList<CompetitionTapTarget> targets;
};

// A leader's fill: their colour at 50 %; every border is black at alpha 0x8A, 1 px wide.
QColor competitionFill(quint32 rgb);
QColor competitionBorder();

// Units without a leader are left out (neither drawn nor tappable); rings are separate polygons;
// a hex whose index is missing or names no cell is skipped whole.
CompetitionShapes competitionShapes(const QList<CompUnit>& units, const QString& metric,
                                    const QList<CompetitionLeader>& leaders);

// The unit nearest to a tap by squared degrees (latitude² + longitude²), when that is below 1;
// the first of equally near ones.
std::optional<qsizetype> competitionTargetAt(const QList<CompetitionTapTarget>& targets,
                                             geo::LatLng tap);

// Everything the units cover: centres, ring points, each hex's outline and each circle's extent
// (a lone hex or circle thus still has a size); none without units.
std::optional<geo::GeoBox> competitionFitBox(const QList<CompUnit>& units);

// The ranking sheet's lines after its title: "Žádná data", or "Celkem: <total>" and
// "<position>. <name> — <n>" per competitor.
QStringList competitionUnitLines(const CompUnit& unit, const QString& metric);
// The sheet's title: the unit's name, "Buňka" without one.
QString competitionUnitTitle(const CompUnit& unit);
