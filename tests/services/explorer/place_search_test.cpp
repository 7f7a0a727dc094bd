// The place search's query, the hits it reads from an answer (what gives none, what is an error)
// and their order by distance from the centre.

#include "services/explorer/place_search.h"

#include <gtest/gtest.h>

using place_search::GeoResult;

// Checks the place search without a server, in the order its data flows: the query pairs built
// from a text and a centre, one hit read from JSON, and a whole answer turned into a list with the
// nearest hit first. A hit that cannot be read costs only itself, while an answer that is not a
// list is an error. The number of hits asked for in the query is also the number taken from the
// answer, so the two must change together.
TEST(PlaceSearch, TheQueryAsksForEightCzechHitsAroundTheCentre) {
  const auto query = place_search::searchQuery(QStringLiteral("Brno hrad"), {49.2, 16.6});
  // The box is written west, north, east, south, each 0.6° from the centre: 16.6 − 0.6 = 16 and
  // 49.2 + 0.6 = 49.800000000000004, the double's own shortest text. The list compares in order,
  // and the later value(4) relies on the box being fifth.
  const QList<std::pair<QString, QString>> expected = {
      {"q", "Brno hrad"},
      {"format", "jsonv2"},
      {"limit", "8"},
      {"accept-language", "cs"},
      {"viewbox", "16,49.800000000000004,17.200000000000003,48.6"},
      {"bounded", "0"}};
  EXPECT_EQ(query, expected);
  EXPECT_EQ(place_search::searchQuery(QStringLiteral("x"), {0, 0}).value(4).second,
            QStringLiteral("-0.6,0.6,0.6,-0.6"));
  // A centre a hair off the equator: the box's edges are plain decimals that read back the same,
  // never with an exponent.
  const double lat = 0.6 + 1e-5;
  // The south edge is 0.60001 − 0.6, about 0.00001, small enough that common number formatting
  // would switch to an exponent.
  const QString viewbox =
      place_search::searchQuery(QStringLiteral("x"), {lat, 0.6}).value(4).second;
  EXPECT_FALSE(viewbox.contains(u'e')) << viewbox.toStdString();
  EXPECT_EQ(viewbox.split(u',').value(3).toDouble(), lat - place_search::kViewboxHalfDegrees);
}

TEST(PlaceSearch, AHitNeedsAReadablePositionAndAName) {
  // A coordinate may be a number or text, and " 1e1 " with its spaces reads as 10. An empty name
  // still makes a hit; a missing name, or one that is not text, does not.
  const struct {
    const char* json;
    std::optional<GeoResult> hit;
  } cases[] = {
      {R"({"lat": "49.5", "lon": "15.25", "display_name": "Ves"})", GeoResult{"Ves", 49.5, 15.25}},
      {R"({"lat": 49.5, "lon": -15, "display_name": "Čísla"})", GeoResult{"Čísla", 49.5, -15}},
      {R"({"lat": " 1e1 ", "lon": "2", "display_name": ""})", GeoResult{"", 10, 2}},
      {R"({"lon": "15", "display_name": "Bez šířky"})", std::nullopt},
      {R"({"lat": "49", "display_name": "Bez délky"})", std::nullopt},
      {R"({"lat": "49", "lon": "15"})", std::nullopt},
      {R"({"lat": "sever", "lon": "15", "display_name": "Text"})", std::nullopt},
      {R"({"lat": null, "lon": "15", "display_name": "Nic"})", std::nullopt},
      {R"({"lat": "49", "lon": "15", "display_name": 7})", std::nullopt},
      {R"(["49", "15"])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GeoResult::fromJson(Json::parse(c.json)), c.hit) << c.json;
}

TEST(PlaceSearch, HitsComeNearestFirstAndAWrongShapeIsAnError) {
  const Json answer = Json::parse(R"([
      {"lat": "50.0875", "lon": "14.4213", "display_name": "Praha"},
      {"lat": "49.3394", "lon": "17.9967", "display_name": "Rajnochovice"},
      {"lon": "16", "display_name": "Bez šířky"},
      {"lat": "49.1951", "lon": "16.6068", "display_name": "Brno"}])");
  QStringList names;
  for (const GeoResult& hit : place_search::resultsByDistance(answer, {49.3, 17.4}))
    names << hit.displayName;
  EXPECT_EQ(names, (QStringList{"Rajnochovice", "Brno", "Praha"}));
  // The same answer from another centre gives another order, so the order comes from the distance
  // and not from the answer.
  names.clear();
  for (const GeoResult& hit : place_search::resultsByDistance(answer, {50, 14}))
    names << hit.displayName;
  EXPECT_EQ(names, (QStringList{"Praha", "Brno", "Rajnochovice"}));
  EXPECT_TRUE(place_search::resultsByDistance(Json::array(), {0, 0}).isEmpty());
  // An empty list is a valid answer with no hits; an object, a text or null at the top throws
  // instead.
  for (const char* wrong : {R"({"error": "x"})", R"("text")", "null"})
    EXPECT_THROW(place_search::resultsByDistance(Json::parse(wrong), {0, 0}), std::runtime_error)
        << wrong;
}

// A hit is read alone: one that does not read, off the globe or named by a document is left out
// and the others are shown; past the number the search asked for, no more are taken.
TEST(PlaceSearch, EachHitIsReadAloneAndNoMoreThanTheLimitAreTaken) {
  const auto hit = [](const char* name, Json lat = "49.5", Json lon = "17.5") {
    return Json{{"lat", std::move(lat)}, {"lon", std::move(lon)}, {"display_name", name}};
  };
  const std::string longName(1 << 20, 'n');
  const struct {
    const char* what;
    Json bad;
  } rows[] = {
      {"a number", 5},
      {"null", nullptr},
      {"a hit without a latitude", Json{{"lon", "17"}, {"display_name", "X"}}},
      {"a hit at 91 north", hit("X", "91", "17")},
      {"a hit at 181 east", hit("X", 49.0, 181.0)},
      {"a hit named by 1 MB", hit(longName.c_str())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QStringList names;
    // Both good hits lie at the same point, so their distances tie and the expected names also
    // need ties to keep the answer's order.
    for (const GeoResult& kept :
         place_search::resultsByDistance(Json::array({hit("Eva"), row.bad, hit("Petr")}), {49, 17}))
      names << kept.displayName;
    EXPECT_EQ(names, (QStringList{"Eva", "Petr"}));
  }
  Json many = Json::array();
  // Each hit lies 0.01° farther north than the one before, so with a limit of 8 the last one kept
  // is i = 7, at 49.07.
  for (int i = 0; i < 100; ++i) many.push_back(hit("Ves", 49.0 + i * 0.01, 17.0));
  const QList<GeoResult> taken = place_search::resultsByDistance(many, {49, 17});
  ASSERT_EQ(taken.size(), place_search::kHitLimit);
  EXPECT_EQ(taken.last().latitude, 49.0 + (place_search::kHitLimit - 1) * 0.01)
      << "the service's first hits";
  const QList<std::pair<QString, QString>> query = place_search::searchQuery("Ves", {49, 17});
  EXPECT_TRUE(query.contains({QStringLiteral("limit"), QString::number(place_search::kHitLimit)}));
}
