// The four Overpass services of the explorer map's points of interest, each under a prefix of its
// own so that a test can hold one and let the others answer:
//
//   GET /overpass-<1|2|3>/api/interpreter?data=<query>
//   GET /overpass-4/osm/tools/overpass/api/interpreter?data=<query>
//     -> {"version", "generator", "elements": [{"type": "node", "id", "lat", "lon", "tags"}]}: the
//        canned nodes (around the demo camp and the map's default centre) that one of the query's
//        node statements selects inside that statement's box, each node once; 400 without "data"
//        or without any node statement it can read
//
// A statement reads `node["k"="v"]["k2"!="v2"](south,west,north,east);`: "=" asks for the value,
// "!=" for any other value or none.

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <optional>
#include <vector>

#include "devserver/dev_server.h"

namespace devserver {

namespace poi_routes_detail {

// A node of the canned answer, at a position in degrees. The tags point at UTF-8 string literals,
// so nothing here owns or frees text, and selects() converts them with fromUtf8 before comparing.
struct CannedNode {
  qint64 id;
  double lat, lng;
  std::vector<std::pair<const char*, const char*>> tags;
};

// Fixed data: a test may name these nodes by id.
const CannedNode kNodes[] = {
    // Around the demo camp.
    {9101,
     49.3421,
     17.9992,
     {{"amenity", "drinking_water"},
      {"name", "Studánka pod Javorníkem"},
      {"drinking_water", "yes"}}},
    {9102, 49.3371, 17.9921, {{"natural", "spring"}, {"name", "Pramen Rajnochovky"}}},
    {9103,
     49.3389,
     18.0043,
     {{"natural", "spring"}, {"name", "Kalný pramen"}, {"drinking_water", "no"}}},
    {9104, 49.3492, 17.9821, {{"natural", "peak"}, {"name", "Kelčský Javorník"}, {"ele", "864"}}},
    {9105,
     49.3318,
     17.9988,
     {{"tourism", "viewpoint"}, {"name", "Vyhlídka Čerňava"}, {"ele", "612"}}},
    {9106,
     49.3298,
     17.9903,
     {{"tourism", "viewpoint"}, {"amenity", "shelter"}, {"name", "Altán na skále"}}},
    {9107,
     49.3446,
     17.9874,
     {{"amenity", "shelter"}, {"name", "Přístřešek U Lesa"}, {"description", "Lavice a ohniště."}}},
    {9108, 49.3478, 17.9833, {{"tourism", "wilderness_hut"}, {"name", "Chata pod vrcholem"}}},
    {9109, 49.3255, 17.9806, {{"historic", "ruins"}, {"name", "Zřícenina Obřany"}}},
    {9110,
     49.3402,
     17.9958,
     {{"amenity", "pharmacy"},
      {"name", "Lékárna U Lípy"},
      {"addr:street", "Hlavní"},
      {"addr:housenumber", "12"},
      {"addr:city", "Rajnochovice"},
      {"opening_hours", "Mo-Fr 08:00-16:00"},
      {"phone", "+420 573 123 456"},
      {"website", "www.lekarna-rajnochovice.example"},
      {"wheelchair", "yes"}}},
    {9111,
     49.3380,
     17.9935,
     {{"amenity", "fire_station"},
      {"name", "Hasičská zbrojnice"},
      {"operator", "SDH Rajnochovice"}}},
    {9112,
     49.3455,
     17.9968,
     {{"emergency", "mountain_rescue"}, {"name", "Horská služba"}, {"opening_hours", "24/7"}}},
    {9113,
     49.3330,
     18.0011,
     {{"amenity", "fuel"},
      {"name", "Čerpací stanice Rajnochovice"},
      {"brand", "Benzina"},
      {"opening_hours", "24/7"},
      {"self_service", "yes"},
      {"fuel:diesel", "yes"},
      {"fuel:octane_95", "yes"},
      {"fuel:lpg", "yes"},
      {"fuel:adblue", "no"},
      {"contact:phone", "+420 573 987 654"},
      {"website", "https://benzina.example/rajnochovice"}}},
    // Around the map's default centre.
    {9201, 49.8021, 15.5032, {{"amenity", "drinking_water"}, {"name", "Kašna na náměstí"}}},
    {9202, 49.7912, 15.4880, {{"natural", "peak"}, {"name", "Kopaninský vrch"}, {"ele", "521"}}},
    {9203, 49.8065, 15.5121, {{"tourism", "shelter"}, {"name", "Odpočívka u Sázavy"}}},
    {9204, 49.7978, 15.4955, {{"amenity", "clinic"}, {"name", "Poliklinika"}}},
};

// One bracket group of a statement: equal is true for "=" and false for "!=".
struct Condition {
  QString key, value;
  bool equal;
};

// A node statement as read by statementsOf(). Its conditions are joined by "and", while several
// statements in one query are joined by "or". The box members stand in the order the query writes
// them, which the positional initialisation in statementsOf() relies on.
struct Statement {
  QList<Condition> conditions;
  double south, west, north, east;
};

// Finds the node statements with one pattern, then picks each one's bracket groups apart with a
// second. The first allows no spaces between the parts and needs the closing ");"; text that does
// not fit is passed over without an error. Both patterns are static, so they are built once and
// shared by later calls.
QList<Statement> statementsOf(const QString& query) {
  static const QRegularExpression statement(
      QStringLiteral(R"(node((?:\[[^\]]*\])+)\(([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)\);)"));
  // The "re" delimiter is needed because the pattern itself holds )" and a plain raw string would
  // end there.
  static const QRegularExpression condition(QStringLiteral(R"re(\["([^"]*)"(=|!=)"([^"]*)"\])re"));
  QList<Statement> out;
  QRegularExpressionMatchIterator it = statement.globalMatch(query);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    Statement s{{},
                match.captured(2).toDouble(),
                match.captured(3).toDouble(),
                match.captured(4).toDouble(),
                match.captured(5).toDouble()};
    // Capture 1 is the whole run of bracket groups, so conditions cannot leak in from a
    // neighbouring statement.
    QRegularExpressionMatchIterator c = condition.globalMatch(match.captured(1));
    while (c.hasNext()) {
      const QRegularExpressionMatch part = c.next();
      s.conditions << Condition{part.captured(1), part.captured(3), part.captured(2) == u"="};
    }
    // A statement without a readable condition is dropped; kept, it would select every node in its
    // box.
    if (!s.conditions.isEmpty()) out << s;
  }
  return out;
}

// True when the node lies in the box, edges included, and meets every condition. For example
// ["natural"="spring"]["drinking_water"!="no"] takes node 9102, which has no drinking_water tag,
// but not 9103, where that tag is "no".
bool selects(const Statement& statement, const CannedNode& node) {
  if (node.lat < statement.south || node.lat > statement.north || node.lng < statement.west ||
      node.lng > statement.east)
    return false;
  for (const Condition& condition : statement.conditions) {
    // Stays empty when the node lacks the key. An empty optional is unequal to any text, so a
    // missing tag fails "=" and passes "!=" with no case of its own.
    std::optional<QString> value;
    for (const auto& [key, tagValue] : node.tags)
      if (condition.key == QString::fromUtf8(key)) value = QString::fromUtf8(tagValue);
    if (condition.equal ? value != condition.value : value == condition.value) return false;
  }
  return true;
}

// Shared by all four services and without state: the same query gives the same answer under each
// prefix.
QHttpServerResponse interpreterAnswer(const DevRequest& request) {
  const QUrlQuery query(request.http.url());
  // The patterns look for plain quotes and brackets, so percent-encoded ones have to be decoded
  // first.
  const QString data = query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded);
  if (data.isEmpty()) return errorResponse(400, QStringLiteral("No query given"));
  const QList<Statement> statements = statementsOf(data);
  if (statements.isEmpty()) return errorResponse(400, QStringLiteral("No node statement"));
  Json elements = Json::array();
  // The outer loop runs over the nodes, not the statements, so the answer keeps the order of
  // kNodes and a node chosen twice is listed once. Node 9106, both a viewpoint and a shelter, is
  // such a case when a query asks for each in its own statement.
  for (const CannedNode& node : kNodes) {
    bool chosen = false;
    for (const Statement& statement : statements) chosen = chosen || selects(statement, node);
    if (!chosen) continue;
    Json tags = Json::object();
    // All of the node's tags are sent, not just those the query asked about.
    for (const auto& [key, value] : node.tags) tags[key] = value;
    elements.push_back(Json{
        {"type", "node"}, {"id", node.id}, {"lat", node.lat}, {"lon", node.lng}, {"tags", tags}});
  }
  return jsonResponse(
      Json{{"version", 0.6}, {"generator", "Orvik stand-in"}, {"elements", elements}});
}

}  // namespace poi_routes_detail

// Registers two patterns for the four prefixes. Both are anchored at each end, so a longer or
// shorter path does not match.
void registerPoiRoutes(DevServer& server) {
  using namespace poi_routes_detail;
  // The first three services differ in one digit and share a pattern; the fourth has a longer path
  // and needs its own.
  server.addRoute(Method::Get,
                  QRegularExpression(QStringLiteral("^/overpass-[123]/api/interpreter$")),
                  [](const DevRequest& r) { return interpreterAnswer(r); });
  server.addRoute(
      Method::Get,
      QRegularExpression(QStringLiteral("^/overpass-4/osm/tools/overpass/api/interpreter$")),
      [](const DevRequest& r) { return interpreterAnswer(r); });
}

}  // namespace devserver
