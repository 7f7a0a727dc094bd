// The competition reply's readers (what a missing member becomes, what must be there) and the
// ranking of the leading persons that hands out the map's colours.

#include <gtest/gtest.h>

#include "models/explorer/competition_models.h"
#include "models/record_fields.h"

namespace competition_models_test {

// The centre is the one member a unit cannot lack. Members of extra are laid over it, so a test
// can add to the unit or replace the centre itself.
Json unitJson(Json extra) {
  Json unit = {{"center", {49.5, 15.25}}};
  for (const auto& item : extra.items()) unit[item.key()] = item.value();
  return unit;
}

// A unit led by `pid` under "steps" (and nobody under "cells").
Json ledBy(qint64 pid, const char* name) {
  return unitJson(
      {{"steps",
        {{"total", 9}, {"top", Json::array({{{"pid", pid}, {"name", name}, {"n", 9}}})}}}});
}

TEST(CompetitionReaders, MissingMembersTakeTheirDefaults) {
  const CompetitionResponse response = CompetitionResponse::fromJson(
      {{"units",
        {unitJson({{"rings", {{{49, 15}, {49.5, 15.5}, {49, 16}}, Json::array()}},
                   {"cells",
                    {{"total", 12.0},
                     {"top",
                      {{{"pid", 4.0}, {"n", 3.0}}, {{"pid", 5}, {"name", nullptr}, {"n", 2}}}}}}}),
         unitJson({{"shape", "circle"}, {"sName", "Tábor"}, {"level", "kraj"}}),
         unitJson({{"shape", "hex"}, {"h3", "8a1e32a5a6a7fff"}, {"radiusM", 120.5}})}}});
  // The reply sends no level of its own, so the default stands. The "kraj" inside the second unit
  // belongs to that unit and does not change it.
  EXPECT_EQ(response.level, QStringLiteral("okres"));
  ASSERT_EQ(response.units.size(), 3);

  const CompUnit& polygon = response.units[0];
  // The first unit sends no shape and becomes a polygon.
  EXPECT_EQ(polygon.shape, QStringLiteral("polygon"));
  EXPECT_FALSE(polygon.sName.has_value());
  // The second ring is empty and still counts: rings are kept as sent.
  ASSERT_EQ(polygon.rings.size(), 2);
  EXPECT_EQ(polygon.rings[0][1], (CompLatLng{49.5, 15.5}));
  EXPECT_EQ(polygon.center, (CompLatLng{49.5, 15.25}));
  // A metric that was not sent has no block at all, rather than a block with a total of 0.
  ASSERT_TRUE(polygon.metrics.contains(QStringLiteral("cells")));
  EXPECT_FALSE(polygon.metrics.contains(QStringLiteral("steps")));
  const MetricBlock& cells = polygon.metrics[QStringLiteral("cells")];
  EXPECT_EQ(cells.total, 12);
  ASSERT_EQ(cells.top.size(), 2);
  EXPECT_EQ(cells.top[0].pid, 4);
  EXPECT_EQ(cells.top[0].n, 3);
  // The first entry has no name and the second has null; both give an empty text, so a name can be
  // shown without a check for a missing value.
  EXPECT_EQ(cells.top[0].name, QString());
  EXPECT_EQ(cells.top[1].name, QString());
  // pid 4 stands first in the list and also has the higher n, 3 against 2. Asking for the winner
  // of a metric the unit lacks gives nothing and does not throw.
  EXPECT_EQ(polygon.winner(QStringLiteral("cells"))->pid, 4);
  EXPECT_FALSE(polygon.winner(QStringLiteral("steps")).has_value());

  const CompUnit& circle = response.units[1];
  EXPECT_EQ(circle.shape, QStringLiteral("circle"));
  EXPECT_EQ(circle.sName, QStringLiteral("Tábor"));
  EXPECT_TRUE(circle.rings.isEmpty());
  // Without radiusM the radius falls back to 50 metres; the third unit sends 120.5 and keeps it.
  EXPECT_DOUBLE_EQ(circle.circleRadiusMetres(), 50);
  EXPECT_TRUE(circle.metrics.isEmpty());

  EXPECT_EQ(response.units[2].h3, QStringLiteral("8a1e32a5a6a7fff"));
  EXPECT_DOUBLE_EQ(response.units[2].circleRadiusMetres(), 120.5);

  EXPECT_EQ(CompetitionResponse::fromJson({{"level", "cell"}, {"units", Json::array()}}).level,
            QStringLiteral("cell"));
  // A null level is treated like a missing one.
  EXPECT_EQ(CompetitionResponse::fromJson({{"level", nullptr}, {"units", Json::array()}}).level,
            QStringLiteral("okres"));
}

TEST(CompetitionReaders, UnitsAndCentresAreRequired) {
  // In order: no units, null units, a unit without a centre, a centre with one number, a metric
  // without its top list, and a ranked person without a pid. One bad unit or entry fails the whole
  // reply; none is skipped.
  const Json bad[] = {
      Json::object(),
      {{"units", nullptr}},
      {{"units", Json::array({Json{{"shape", "circle"}}})}},
      {{"units", Json::array({Json{{"center", Json::array({49})}}})}},
      {{"units", Json::array({unitJson({{"steps", {{"total", 1}}}})})}},
      {{"units",
        Json::array({unitJson(
            {{"cells", {{"total", 1}, {"top", Json::array({{{"name", "x"}, {"n", 1}}})}}}})})}},
  };
  for (const Json& json : bad) {
    EXPECT_THROW(CompetitionResponse::fromJson(json), RecordTypeError) << json.dump();
  }
}

TEST(CompetitionColours, LeadersRankedByWinsThenByFirstLead) {
  // Petr leads first, Jana later; both lead 3 units, Eva 4, Adam 1.
  QList<CompUnit> units;
  // Petr and Jana tie at 3, and Petr comes first because he leads the very first unit. His pid, 2,
  // is higher than Jana's 1, so ranking by pid would swap them and fail the test.
  const std::pair<qint64, const char*> winners[] = {
      {2, "Petr"}, {1, "Jana"}, {2, "Petr"}, {3, "Eva"},  {1, "Jana"}, {3, "Eva"},
      {4, "Adam"}, {3, "Eva"},  {2, "Petr"}, {1, "Jana"}, {3, "Eva"}};
  for (const auto& [pid, name] : winners) units << CompUnit::fromJson(ledBy(pid, name));
  // This unit must add no leader under "steps", or the list below would have five.
  units << CompUnit::fromJson(unitJson(
      {{"steps", {{"total", 0}, {"top", Json::array()}}},
       {"cells",
        {{"total", 1}, {"top", Json::array({{{"pid", 9}, {"name", "Cell only"}, {"n", 1}}})}}}}));

  const QList<CompetitionLeader> leaders = competitionLeaders(units, QStringLiteral("steps"));
  ASSERT_EQ(leaders.size(), 4);
  EXPECT_EQ(leaders[0].name, QStringLiteral("Eva"));
  EXPECT_EQ(leaders[0].wins, 4);
  EXPECT_EQ(leaders[1].name, QStringLiteral("Petr"));
  EXPECT_EQ(leaders[2].name, QStringLiteral("Jana"));
  EXPECT_EQ(leaders[2].wins, 3);
  EXPECT_EQ(leaders[3].pid, 4);
  // Colours follow the rank and not the pid: Eva has pid 3 but takes the first colour with her 4
  // wins.
  const quint32 expected[] = {0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(leaders[j].rgb, expected[j]) << j;

  // The unit whose steps ranking is empty counts under "cells" only.
  const QList<CompetitionLeader> byCells = competitionLeaders(units, QStringLiteral("cells"));
  ASSERT_EQ(byCells.size(), 1);
  EXPECT_EQ(byCells[0].name, QStringLiteral("Cell only"));
}

TEST(CompetitionColours, TheSeventeenthLeaderGetsTheFirstColourAgain) {
  QList<CompUnit> units;
  for (qint64 pid = 1; pid <= 17; ++pid) units << CompUnit::fromJson(ledBy(pid, "x"));
  // A later unit of the same person renames them.
  units << CompUnit::fromJson(ledBy(17, "Jana"));
  const QList<CompetitionLeader> leaders = competitionLeaders(units, QStringLiteral("steps"));
  ASSERT_EQ(leaders.size(), 17);
  // Person 17 has two wins and moves to the front, which pushes the others back by one: pid 1 is
  // at index 1 and pid 16 at index 16.
  EXPECT_EQ(leaders[0].pid, 17);
  EXPECT_EQ(leaders[0].name, QStringLiteral("Jana"));
  EXPECT_EQ(leaders[0].wins, 2);
  EXPECT_EQ(leaders[1].pid, 1);
  EXPECT_EQ(leaders[16].pid, 16);
  // There are 16 colours, so index 16 wraps around to the first, and index 15 below has the last
  // one.
  EXPECT_EQ(leaders[16].rgb, leaders[0].rgb);
  EXPECT_EQ(leaders[15].rgb, 0xA9A9A9u);
}

}  // namespace competition_models_test
