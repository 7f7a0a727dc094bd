// Points of interest: the query text (selectors, the grown box in shortest decimals), the
// category of a node's tags, the reading of an answer, and the request over the four services of
// the stand-in server (one held past its deadline, all failing, no service at all).

#include "services/explorer/poi_overpass.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "support/poi_stand_in.h"
#include "support/run_task.h"
#include "utils/number_formatter.h"
#include "utils/outside_bounds.h"

namespace poi_overpass_test_detail {

using namespace std::chrono_literals;

// Follows points of interest from query to marker: a grown box and a set of categories become the
// query text, the service asks its addresses in turn until one gives a JSON object, and
// parseElements keeps the elements of the wanted categories. The text and parsing tests need no
// server. The others create a StandIn first, because it points the process-wide map addresses at a
// local server for as long as it lives. Each failed address gives one log line through the
// callback, and the query throws when none is left.
QHash<QString, QString> tags(std::initializer_list<std::pair<const char*, const char*>> items) {
  QHash<QString, QString> out;
  for (const auto& [key, value] : items)
    out.insert(QString::fromUtf8(key), QString::fromUtf8(value));
  return out;
}

// The coordinates are not checked here, so tests can build nodes that lie off the globe.
Json node(qint64 id, double lat, double lon, Json tagsJson) {
  return Json{{"type", "node"}, {"id", id}, {"lat", lat}, {"lon", lon}, {"tags", tagsJson}};
}

// The stand-in with every outside row pointed at it, and back when done.
struct StandIn {
  devserver::DevServer server;
  StandIn() {
    // A constructor cannot use ASSERT, which returns from the function, so a failed start is
    // recorded and the test goes on.
    EXPECT_TRUE(server.start());
    map_tile_config::pointAllAt(server.url().toString());
  }
  ~StandIn() {
    // This body runs before the server member is destroyed, so answers still held back are let go
    // while the server exists.
    server.releaseHeld();
    map_tile_config::pointAllAt(QString());
  }
  // Rows count from 1, as in the paths: row 1 is the service under /overpass-1/.
  QString address(int row) const {
    return server.url().toString() + testing_support::poiServicePath(row);
  }
};

// Around the demo camp: the stand-in's nodes 9101 to 9113.
const PoiBox kCampBox{49.32, 17.96, 49.36, 18.02};

}  // namespace poi_overpass_test_detail

using namespace poi_overpass_test_detail;

TEST(PoiOverpass, FirstStartQueryHoldsFourteenSelectorPartsInTheGrownBox) {
  // 0.625 × 0.3 is 0.1875 exactly, so every corner has one shortest form.
  const PoiBox box = poi_overpass::enlargedBox({49.0, 15.0}, {49.625, 15.625});
  // Each side moves out by 0.3 of the box's size: 49.0 − 0.1875 = 48.8125 and 49.625 + 0.1875 =
  // 49.8125. The corners run south, west, north, east, the order in which the query text writes
  // them.
  EXPECT_EQ(box, (PoiBox{48.8125, 14.8125, 49.8125, 15.8125}));
  const QString where = QStringLiteral("(48.8125,14.8125,49.8125,15.8125)");
  const QString query = poi_overpass::buildQuery(defaultPoiCategories(), box);
  // A category may need several selectors, and each selector is a statement of its own with the
  // box repeated. The spring selector carries a second condition, which leaves out springs marked
  // undrinkable at the service.
  const QString expected = QStringLiteral("[out:json][timeout:20];(") +
                           QStringLiteral(R"(node["amenity"="drinking_water"])") + where + u';' +
                           QStringLiteral(R"(node["natural"="spring"]["drinking_water"!="no"])") +
                           where + u';' + QStringLiteral(R"(node["tourism"="shelter"])") + where +
                           u';' + QStringLiteral(R"(node["amenity"="shelter"])") + where + u';' +
                           QStringLiteral(R"(node["tourism"="wilderness_hut"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="hospital"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="clinic"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="pharmacy"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="doctors"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="fire_station"])") + where + u';' +
                           QStringLiteral(R"(node["amenity"="police"])") + where + u';' +
                           QStringLiteral(R"(node["emergency"="ambulance_station"])") + where +
                           u';' + QStringLiteral(R"(node["emergency"="mountain_rescue"])") + where +
                           u';' + QStringLiteral(R"(node["emergency"="rescue_station"])") + where +
                           u';' + QStringLiteral(");out body;");
  EXPECT_EQ(query, expected);
  EXPECT_EQ(query.count(where), 14);
  // A box of no size keeps its corners; a whole degree is written with ".0".
  EXPECT_EQ(poi_overpass::boxText(poi_overpass::enlargedBox({49.5, 15.0}, {49.5, 15.0})),
            QStringLiteral("(49.5,15.0,49.5,15.0)"));
}

TEST(PoiOverpass, ShortestDecimals) {
  // The text is the shortest that reads back as the same double, so 0.1 + 0.2 keeps all its
  // digits, and 1e-7 is written out without an exponent. With withPoint a whole number gets ".0".
  const struct {
    double value;
    const char* text;
  } cases[] = {{15.0, "15.0"},
               {49.5, "49.5"},
               {-0.5, "-0.5"},
               {17.9967, "17.9967"},
               {0.1 + 0.2, "0.30000000000000004"},
               {1e-7, "0.0000001"},
               {-180, "-180.0"}};
  for (const auto& c : cases)
    EXPECT_EQ(shortestPlainDecimal(c.value, WholeNumber::withPoint), QString::fromLatin1(c.text))
        << c.text;
}

TEST(PoiOverpass, CategoryOfTagsFirstMatchWins) {
  // Rows with two matching tags fix the precedence: water before peak, peak before viewpoint,
  // viewpoint before shelter, castle before medical and fuel before rescue. An undrinkable spring
  // still counts as water here, since it is the query that leaves it out. Values are matched by
  // case, so "Peak" gives no category.
  const struct {
    QHash<QString, QString> tags;
    std::optional<PoiCategory> category;
  } cases[] = {
      {tags({{"amenity", "shelter"}, {"tourism", "viewpoint"}}), PoiCategory::viewpoint},
      {tags({{"natural", "spring"}, {"drinking_water", "no"}}), PoiCategory::water},
      {tags({{"amenity", "drinking_water"}, {"natural", "peak"}}), PoiCategory::water},
      {tags({{"natural", "peak"}, {"tourism", "viewpoint"}}), PoiCategory::peak},
      {tags({{"tourism", "wilderness_hut"}}), PoiCategory::shelter},
      {tags({{"historic", "fort"}, {"amenity", "hospital"}}), PoiCategory::castle},
      {tags({{"amenity", "doctors"}}), PoiCategory::medical},
      {tags({{"amenity", "fuel"}, {"emergency", "rescue_station"}}), PoiCategory::fuel},
      {tags({{"emergency", "ambulance_station"}}), PoiCategory::rescue},
      {tags({{"amenity", "police"}}), PoiCategory::rescue},
      {tags({{"natural", "Peak"}}), std::nullopt},
      {tags({{"historic", "monument"}}), std::nullopt},
      {tags({}), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PoiMarker::categoryFromTags(c.tags), c.category)
        << c.tags.keys().join(u',').toStdString();
}

TEST(PoiOverpass, ReadsTheRequestedCategoriesAndRefusesWhatItCannotRead) {
  const Json reply{{"elements",
                    {node(1, 49.1, 16.6, {{"natural", "peak"}, {"name", "Vrch"}, {"ele", "512"}}),
                     node(2, 49.2, 16.7, {{"amenity", "drinking_water"}}),
                     // An id written as a float is still read as the integer.
                     Json{{"type", "node"},
                          {"id", 3.0},
                          {"lat", 49.3},
                          {"lon", 16.8},
                          {"tags", {{"tourism", "viewpoint"}, {"amenity", "shelter"}}}},
                     node(4, 49.4, 16.9, {{"historic", "monument"}})}}};
  // Node 3 has both a viewpoint and a shelter tag and is kept as a viewpoint, though shelter was
  // not asked for. Node 4 matches no category and is dropped.
  const QList<PoiMarker> some =
      poi_overpass::parseElements(reply, {PoiCategory::water, PoiCategory::viewpoint});
  // The peak is dropped while peak is off, even though the answer holds it.
  ASSERT_EQ(some.size(), 2);
  EXPECT_EQ(some[0].id, 2);
  // A missing name becomes an empty string, while a missing elevation stays an empty optional.
  EXPECT_EQ(some[0].name, QString());
  EXPECT_FALSE(some[0].ele);
  EXPECT_EQ(some[1].id, 3);
  EXPECT_EQ(some[1].category, PoiCategory::viewpoint);
  const QList<PoiMarker> peaks = poi_overpass::parseElements(reply, {PoiCategory::peak});
  ASSERT_EQ(peaks.size(), 1);
  EXPECT_EQ(peaks[0].point, (GeoPoint{49.1, 16.6}));
  EXPECT_EQ(peaks[0].name, QStringLiteral("Vrch"));
  // The elevation stays the text of its tag and is not turned into a number.
  EXPECT_EQ(peaks[0].ele, QStringLiteral("512"));
  // The marker keeps the whole tag set, including the name and elevation that also have fields of
  // their own.
  EXPECT_EQ(peaks[0].tags.size(), 3);

  // An object without "elements" reads as no points. An "elements" that is not a list, or a top
  // level that is not an object, throws.
  EXPECT_TRUE(poi_overpass::parseElements(Json{{"version", 0.6}}, {PoiCategory::water}).isEmpty());
  for (const Json& reply : {Json{{"elements", "none"}}, Json::array()})
    EXPECT_THROW(poi_overpass::parseElements(reply, allPoiCategories()), PoiQueryError)
        << reply.dump();
}

// An element is read alone: one that does not read is left out and the others are shown, a tag
// that is not text or longer than a line is left out of its point alone, and no answer makes more
// markers than the map draws.
TEST(PoiOverpass, EachElementIsReadAloneWithinItsBounds) {
  const Json fuel{{"amenity", "fuel"}};
  const std::string mega(1 << 20, 't');
  Json manyTags = fuel;
  // The loop adds kPoiTags + 1 keys beside "amenity", two over the bound. Too many tags cost the
  // whole element, whereas one oversized tag costs only itself.
  for (int i = 0; i <= outside_bounds::kPoiTags; ++i) manyTags["k" + std::to_string(i)] = "v";
  // The first seven rows lose the middle element, so two are kept. The last three keep it with
  // "amenity" as its one remaining tag.
  const struct {
    const char* what;
    Json bad;
    int kept;  // of the three elements
    int tags;  // of the middle one, when kept
  } rows[] = {
      {"a text latitude", Json{{"id", 2}, {"lat", "49.1"}, {"lon", 16.6}, {"tags", fuel}}, 2, 0},
      {"no longitude", Json{{"id", 2}, {"lat", 49.1}, {"tags", fuel}}, 2, 0},
      {"no id", Json{{"lat", 49.1}, {"lon", 16.6}, {"tags", fuel}}, 2, 0},
      {"a number", 7, 2, 0},
      {"off the globe", node(2, 91, 16.6, fuel), 2, 0},
      {"at 1e308", node(2, 49.1, 1e308, fuel), 2, 0},
      {"more tags than a point has", node(2, 49.1, 16.6, manyTags), 2, 0},
      {"a tag that is a number", node(2, 49.1, 16.6, {{"amenity", "fuel"}, {"ele", 512}}), 3, 1},
      {"a tag of 1 MB", node(2, 49.1, 16.6, {{"amenity", "fuel"}, {"name", mega}}), 3, 1},
      {"a key of 1 MB", node(2, 49.1, 16.6, {{"amenity", "fuel"}, {mega, "x"}}), 3, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The bad element stands between two good ones, so finding ids 1 and 3 shows that reading went
    // on after it.
    const Json reply{{"elements", {node(1, 49.0, 16.5, fuel), row.bad, node(3, 49.2, 16.7, fuel)}}};
    const QList<PoiMarker> markers = poi_overpass::parseElements(reply, allPoiCategories());
    ASSERT_EQ(markers.size(), row.kept);
    EXPECT_EQ(markers.first().id, 1);
    EXPECT_EQ(markers.last().id, 3);
    // With two kept, index 1 is the third element, whose tags say nothing about the row.
    if (row.kept == 3) {
      EXPECT_EQ(markers[1].tags.size(), row.tags);
    }
  }
  Json many = Json::array();
  // Every node reads well and has its own id, so the ten past the bound can be missing only
  // because of the bound.
  for (int i = 0; i < outside_bounds::kPointsOfInterest + 10; ++i)
    many.push_back(node(i + 1, 49.0, 16.5, fuel));
  EXPECT_EQ(poi_overpass::parseElements(Json{{"elements", many}}, allPoiCategories()).size(),
            outside_bounds::kPointsOfInterest);
}

TEST(PoiOverpass, AsksTheFirstServiceWithoutTheTokenAndTheStandInAnswersTheBox) {
  StandIn standIn;
  QStringList lines;
  PoiOverpassService service([&lines](const QString& line) { lines << line; });
  const QString query = poi_overpass::buildQuery(allPoiCategories(), kCampBox);
  const Json reply = testing_support::runTask(service.query(query));
  // One request in all: when the first service answers, the others are not asked.
  ASSERT_EQ(standIn.server.requests().size(), 1);
  const devserver::RecordedRequest& request = standIn.server.requests().first();
  EXPECT_EQ(request.path, QStringLiteral("/overpass-1/api/interpreter"));
  EXPECT_EQ(testing_support::poiQueryOf(request), query);
  EXPECT_EQ(request.header("User-Agent"),
            QByteArray("orvik2_app (") + ApiConfig::fixedHosts().downloadOrigin.toUtf8() + ')');
  EXPECT_TRUE(request.header("Authorization").isEmpty());
  // The callback hears about failures, so a first answer that succeeds leaves it silent.
  EXPECT_TRUE(lines.isEmpty());
  QList<qint64> ids;
  // Id 9103 is the one absent from the run of 9101 to 9113.
  for (const PoiMarker& marker : poi_overpass::parseElements(reply, allPoiCategories()))
    ids << marker.id;
  // The spring marked undrinkable is left out by the query; the others of the camp come.
  EXPECT_EQ(
      ids, (QList<qint64>{9101, 9102, 9104, 9105, 9106, 9107, 9108, 9109, 9110, 9111, 9112, 9113}));
  // Only the peak's selector: the peak alone; the default centre's nodes lie outside the box.
  const Json peaks = testing_support::runTask(
      service.query(poi_overpass::buildQuery({PoiCategory::peak}, kCampBox)));
  ASSERT_EQ(peaks["elements"].size(), 1u);
  EXPECT_EQ(peaks["elements"][0]["id"], 9104);
}

TEST(PoiOverpass, AHeldServiceTimesOutAndTheSecondAnswers) {
  StandIn standIn;
  standIn.server.holdAnswers(QStringLiteral("/overpass-1/"));
  QStringList lines;
  PoiOverpassService service([&lines](const QString& line) { lines << line; });
  // The held service gives no answer, so this short deadline is what moves the query on to the
  // second one.
  service.setAnswerDeadline(400ms);
  const QString query = poi_overpass::buildQuery({PoiCategory::fuel}, kCampBox);
  const Json reply = testing_support::runTask(service.query(query));
  // One line for the one service that failed; the second one's success is not logged.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[POI] mirror selhal (") + standIn.address(1) +
                                  QStringLiteral("): ")))
      << lines[0].toStdString();
  QStringList paths;
  for (const devserver::RecordedRequest& r : standIn.server.requests()) paths << r.path;
  // The list ends with the second service, so the third and fourth are not tried once an answer
  // has come.
  EXPECT_EQ(paths, (QStringList{"/overpass-1/api/interpreter", "/overpass-2/api/interpreter"}));
  ASSERT_EQ(reply["elements"].size(), 1u);
  EXPECT_EQ(reply["elements"][0]["id"], 9113);
}

TEST(PoiOverpass, EveryServiceFailingPassesTheLastFailureOn) {
  StandIn standIn;
  // Services 1 to 3 fail by status. The fourth answers 200 with valid JSON, and that still counts
  // as a failure because the body is a list.
  for (int row = 1; row <= 3; ++row)
    standIn.server.scriptNext(devserver::Method::Get, testing_support::poiServicePath(row),
                              {503, R"({"error":"busy"})"});
  // The last one answers, but with something that is no JSON object.
  standIn.server.scriptNext(devserver::Method::Get, testing_support::poiServicePath(4),
                            {200, "[1, 2]"});
  QStringList lines;
  PoiOverpassService service([&lines](const QString& line) { lines << line; });
  EXPECT_THROW(testing_support::runTask(service.query(QStringLiteral("[out:json];"))),
               PoiQueryError);
  // The fourth failure is logged as well as thrown, so the log holds one line per service in the
  // order they were asked.
  ASSERT_EQ(lines.size(), 4);
  for (int row = 1; row <= 4; ++row)
    EXPECT_TRUE(
        lines[row - 1].startsWith(QStringLiteral("[POI] mirror selhal (") + standIn.address(row)))
        << lines[row - 1].toStdString();

  // With an empty list there is no last failure to pass on, so the query throws an error with a
  // message of its own.
  service.setServices({});
  try {
    testing_support::runTask(service.query(QStringLiteral("[out:json];")));
    // Reached if the query returns normally. It records a failure without throwing, so the catch
    // below does not swallow it.
    ADD_FAILURE() << "no service, yet an answer";
  } catch (const PoiQueryError& error) {
    EXPECT_STREQ(error.what(), "Overpass: žádný dostupný server");
  }
}
