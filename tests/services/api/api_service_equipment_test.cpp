// The equipment endpoints of the server client: the list shapes, new ids, the location path and
// detail, and the barcode search over every group with its failure folding.

#include <gtest/gtest.h>

#include "models/equipment/equipment_api_results.h"
#include "models/equipment/equipment_records.h"
#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Adds nothing to EndpointTest; TEST_F takes the suite name from the fixture class, so the
// equipment tests are reported under their own name.
class EquipmentEndpointsTest : public EndpointTest {};

// Turns a result list into the text a table row expects. An empty list reads "empty" rather than
// "value: 0", so two records give "value: 2" and none gives "empty".
template <class T>
std::string countOf(const QList<T>& list) {
  return list.isEmpty() ? "empty" : "value: " + std::to_string(list.size());
}

// Two key and value pairs in braces make a JSON object, while braces around kRecord itself make an
// array. That is why {kRecord, kRecord} below is a list of two records and not a merged object.
const Json kRecord = {{"nId", 1}, {"sType", "oil"}};

TEST_F(EquipmentEndpointsTest, ListShapes) {
  const QString service = QStringLiteral("/api/v2/equipment/service/4");
  // Each row holds a case name, method, path, scripted reply and expected text. A null "events"
  // falls through to "serviceEvents", but a usable "events" wins even when it is the shorter list,
  // hence 1 and not 2. An object with neither list and a 404 both mean no records, whereas null
  // data, a 500 or a non-object element must surface as an error.
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        // The id 4 has to match the end of the path above, or the scripted replies would not
        // belong to this request.
        co_return countOf(co_await api.fetchEquipmentServiceRecords(4));
      },
      {
          {"bare array", "GET", service, reply(200, {{"data", {kRecord, kRecord}}}), "value: 2"},
          {"events", "GET", service, reply(200, {{"data", {{"events", {kRecord}}}}}), "value: 1"},
          {"serviceEvents", "GET", service,
           reply(200, {{"data", {{"events", nullptr}, {"serviceEvents", {kRecord, kRecord}}}}}),
           "value: 2"},
          {"events before serviceEvents", "GET", service,
           reply(200, {{"data", {{"events", {kRecord}}, {"serviceEvents", {kRecord, kRecord}}}}}),
           "value: 1"},
          {"neither", "GET", service, reply(200, {{"data", Json::object()}}), "empty"},
          {"not found", "GET", service, reply(404, {{"error", "x"}}), "empty"},
          {"null data", "GET", service, reply(200, {{"data", nullptr}}), "fails"},
          {"server error", "GET", service, reply(500, {{"error", "x"}}), "fails"},
          {"an element not an object", "GET", service, reply(200, {{"data", {1}}}), "fails"},
      });

  const QString items = QStringLiteral("/api/v2/equipment/items/3");
  // The innermost braces build one object and the pair around it the list, so {{{"nId", 1}}} is a
  // list of one item. A missing "items" counts as empty, but one item with its id as text fails
  // the whole list instead of being dropped from it.
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        co_return countOf(co_await api.fetchEquipmentItems(3));
      },
      {
          {"items", "GET", items, reply(200, {{"data", {{"items", {{{"nId", 1}}}}}}}), "value: 1"},
          {"absent member", "GET", items, reply(200, {{"data", {{"other", 1}}}}), "empty"},
          {"one id as text fails the list", "GET", items,
           reply(200, {{"data", {{"items", {{{"nId", 1}}, {{"nId", "5"}}}}}}}), "fails"},
          {"not found", "GET", items, reply(404, Json::object()), "empty"},
      });
}

TEST_F(EquipmentEndpointsTest, NewIdsAndPaths) {
  const QString path = QStringLiteral("/api/v2/equipment/items");
  // "itemId" comes before "nId": with 7 and 12 present the result is 7, and only a null "itemId"
  // lets 12 through. The text "12" is not converted to a number, and an answer without an id is an
  // error, since the caller would have nothing to refer to the new item by.
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        co_return "value: " + std::to_string(co_await api.createEquipmentItem(Json::object()));
      },
      {
          {"both", "POST", path, reply(201, {{"data", {{"itemId", 7}, {"nId", 12}}}}), "value: 7"},
          {"nId only", "POST", path, reply(200, {{"data", {{"itemId", nullptr}, {"nId", 12}}}}),
           "value: 12"},
          {"id as text", "POST", path, reply(201, {{"data", {{"itemId", "12"}}}}), "fails"},
          {"no id", "POST", path, reply(201, {{"data", Json::object()}}), "fails"},
      });

  // The path is read from the detail of one item, under the singular "item", unlike the list route
  // "items". A null "locationPath" gives no value at all.
  server.on("GET", QStringLiteral("/api/v2/equipment/item/5"),
            reply(200, {{"data", {{"nId", 5}, {"locationPath", nullptr}}}}));
  EXPECT_EQ(runTask(api->fetchEquipmentItemLocationPath(5)), std::nullopt);
  server.on(
      "GET", QStringLiteral("/api/v2/equipment/item/6"),
      reply(200, {{"data",
                   {{"locationPath",
                     {{{"nId", 1}, {"sName", "Sklad"}}, {{"nId", 2}, {"sName", "Regál"}}}}}}}));
  const auto steps = runTask(api->fetchEquipmentItemLocationPath(6));
  // Stops the test here if there is no path, because the lines below dereference the optional.
  ASSERT_TRUE(steps);
  ASSERT_EQ(steps->size(), 2);
  // The steps keep the server's order, so the second one sent is at index 1.
  EXPECT_EQ(steps->at(1).name, QStringLiteral("Regál"));

  // The reply carries only the nested "location" object; the path and children it lacks must come
  // back as empty lists, not as an error.
  server.on("GET", QStringLiteral("/api/v2/equipment/location/3"),
            reply(200, {{"data", {{"location", {{"nId", 3}, {"sName", "Sklad"}}}}}}));
  const EquipmentLocationDetail detail = runTask(api->fetchEquipmentLocationDetail(3));
  EXPECT_EQ(detail.location.sName, QStringLiteral("Sklad"));
  EXPECT_TRUE(detail.path.isEmpty());
  EXPECT_TRUE(detail.children.isEmpty());
}

TEST_F(EquipmentEndpointsTest, BarcodeSearchOverEveryGroup) {
  // Three groups give three outcomes: the first answers fully, the second times out on its items,
  // the third has items but a 404 for its places.
  const auto groups = Json{{"data",
                            {{"groups",
                              {{{"nId", 1}, {"sName", "Sklad"}},
                               {{"nId", 2}, {"sName", "Lodě"}},
                               {{"nId", 3}, {"sName", "Kuchyně"}}}}}}};
  server.on("GET", QStringLiteral("/api/v2/equipment/groups"), reply(200, groups));
  // The search text is " EQ-15 ". Item 15 differs only in case and matches, 150 merely begins with
  // the same characters and must not, and 16 has no barcode and is passed over.
  server.on("GET", QStringLiteral("/api/v2/equipment/items/1"),
            reply(200, {{"data",
                         {{"items",
                           {{{"nId", 15}, {"sBarcode", "eq-15"}},
                            {{"nId", 150}, {"sBarcode", "EQ-150"}},
                            {{"nId", 16}}}}}}}));
  server.on(
      "GET", QStringLiteral("/api/v2/equipment/locations/1"),
      reply(200, {{"data",
                   {{"locations", {{{"nId", 4}, {"sName", "Regál"}, {"sBarcode", "EQ-15 "}}}}}}}));
  // Group 2's items never answer: the group counts as empty, its matching place too.
  ScriptedReply never;
  never.never = true;
  server.on("GET", QStringLiteral("/api/v2/equipment/items/2"), never);
  // Place 9 would match by itself. Its absence from the result shows that a time-out on the items
  // discards the group's places as well.
  server.on(
      "GET", QStringLiteral("/api/v2/equipment/locations/2"),
      reply(200,
            {{"data", {{"locations", {{{"nId", 9}, {"sName", "Lodě"}, {"sBarcode", "eq-15"}}}}}}}));
  server.on("GET", QStringLiteral("/api/v2/equipment/items/3"),
            reply(200, {{"data", {{"items", {{{"nId", 30}, {"sBarcode", " EQ-15"}}}}}}}));
  // A 404 means no places here, not a failed group, so item 30 of the same group is still found.
  server.on("GET", QStringLiteral("/api/v2/equipment/locations/3"), reply(404, Json::object()));
  // Shortens the wait for an answer to 300 ms so that the silent route ends quickly. It has to be
  // added before the search, whose requests it changes.
  api->client().addRequestInterceptor([](http::RequestOptions& options) -> QCoro::Task<void> {
    options.receiveTimeout = 300ms;
    co_return;
  });

  const EquipmentBarcodeSearch found =
      runTask(api->searchEquipmentByBarcode(QStringLiteral(" EQ-15 ")));
  // Group 2 stays in the list of groups although its contents were given up.
  EXPECT_EQ(found.groupsById.keys(), (QList<qint64>{1, 2, 3}));
  // Matches follow the order of the groups: 15 from group 1, then 30 from group 3. The size is
  // asserted first because the next lines index into the list.
  ASSERT_EQ(found.items.size(), 2);
  EXPECT_EQ(found.items[0].nId, 15);
  EXPECT_EQ(found.items[1].nId, 30);
  ASSERT_EQ(found.locations.size(), 1);
  EXPECT_EQ(found.locations[0].nId, 4);

  // Without a group list there is no search; "not found" is no groups at all.
  server.on("GET", QStringLiteral("/api/v2/equipment/groups"), reply(500, {{"error", "x"}}));
  EXPECT_ANY_THROW(runTask(api->searchEquipmentByBarcode(QStringLiteral("EQ-15"))));
  // Replaces the 500 scripted for the same route, which would otherwise answer the next search
  // too.
  server.on("GET", QStringLiteral("/api/v2/equipment/groups"), reply(404, Json::object()));
  const EquipmentBarcodeSearch none =
      runTask(api->searchEquipmentByBarcode(QStringLiteral("EQ-15")));
  EXPECT_TRUE(none.groupsById.isEmpty());
  EXPECT_TRUE(none.items.isEmpty());
}

}  // namespace
