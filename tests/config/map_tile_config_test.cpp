// The outside services' one list: with one outside origin every row is at that origin, each on its
// own path there, exactly where pointing them all at the stand-in puts them; without one, each row
// keeps its own setting. Over every row, so that a service added later is covered.

#include <gtest/gtest.h>

#include <QSet>

#include "config/map_tile_config.h"

namespace {

using map_tile_config::OutsideService;

TEST(OutsideServices, OneOriginPutsEveryRowWhereTheStandInServesIt) {
  const QString origin = QStringLiteral("http://127.0.0.1:8765");
  for (OutsideService service : map_tile_config::outsideServices()) {
    SCOPED_TRACE(map_tile_config::serviceName(service).toStdString());
    const QString built = map_tile_config::builtBaseFor(service, origin + u'/');
    EXPECT_TRUE(built == origin || built.startsWith(origin + u'/')) << built.toStdString();
    map_tile_config::pointAllAt(origin);
    EXPECT_EQ(map_tile_config::baseFor(service), built);
    map_tile_config::pointAllAt(QString());
    // Without an origin the row's own setting stands, never a local one.
    EXPECT_FALSE(map_tile_config::builtBaseFor(service, QString()).startsWith(origin));
    EXPECT_EQ(map_tile_config::builtBaseFor(service, QString()), map_tile_config::baseFor(service));
  }
  // The four points-of-interest services ask the same paths: each has a base of its own, or the
  // stand-in could not tell which of them was asked.
  QSet<QString> overpass;
  for (OutsideService service : {OutsideService::overpass, OutsideService::overpassSecond,
                                 OutsideService::overpassThird, OutsideService::overpassFourth})
    overpass.insert(map_tile_config::builtBaseFor(service, origin));
  EXPECT_EQ(overpass.size(), 4);
}

}  // namespace
