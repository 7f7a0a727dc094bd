// The people endpoints of the server client: campers, the profile photo, the points summary, the
// groups, the gallery list and link, and the karma views with their three ways of folding failures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "models/diary/attachment.h"
#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "models/diary/summary.h"
#include "models/karma_models.h"
#include "services/api/endpoint_fixture.h"
#include "support/test_home.h"

using namespace endpoint_test;
using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Runs the people, gallery and karma calls of ApiService against scripted replies and compares
// what comes back as short texts. A test wraps its call in a lambda that answers "value", with or
// without detail, or "empty"; the table runs it once per reply, and a failure shows as "fails". An
// expected text may be shorter than the real one, as "value" is for a created camper. Checks after
// a table read the recorded requests, so they depend on the calls made earlier in the same test.
class PeopleEndpointsTest : public EndpointTest {};

// Only the id and the name vary. The nullable fields are null and the nickname is an empty text,
// so each test that reads this camper also shows that such values are accepted. The key under
// which a camper stands in the answer is chosen by the caller, apart from nId.
Json camperJson(qint64 id, const char* name) {
  return {
      {"nId", id},          {"nGroupId", 2},   {"sName", name},           {"sGroupName", "Orli"},
      {"sSurname", "Nová"}, {"sNickname", ""}, {"sEmail", nullptr},       {"sTel", nullptr},
      {"nNotify", nullptr}, {"bDisabled", 0},  {"sProfileImage", nullptr}};
}

// An empty list gives the same "empty" that other lambdas use for a missing optional. A filled
// list shows only its size, so two groups read "value: 2" and the contents need checks of their
// own.
template <class T>
std::string listOutcome(const QList<T>& list) {
  return list.isEmpty() ? "empty" : "value: " + std::to_string(list.size());
}

QString writePhotoFile(const QString& name) {
  const QString path = QDir(testing_support::testHome()).filePath(name);
  QFile file(path);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // Only the leading signature is that of a PNG; the rest is plain text, so the file cannot be
  // decoded as an image. This form of write stops at the first zero byte, so the literal must not
  // contain one. The file is closed when the function returns, before an upload reads it.
  file.write("\x89PNG\r\n\x1a\n-image-");
  return path;
}

}  // namespace

TEST_F(PeopleEndpointsTest, CampersAreTheValuesOfTheAnswerObjectInItsOrder) {
  // Key 15 stands before 12 on purpose: sorting by key or by id would swap the two campers and
  // break the index checks below.
  server.on("GET", "/data/camper/",
            reply(200, {{"15", camperJson(15, "Eva")}, {"12", camperJson(12, "Jan")}}));
  const QList<Camper> campers = runTask(api->fetchCampers());
  ASSERT_EQ(campers.size(), 2);
  EXPECT_EQ(campers[0].nId, 15);
  EXPECT_EQ(campers[1].sName, QStringLiteral("Jan"));

  const Call call = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchCampers());
  };
  // Without a list mode, a 204 and an empty object both count as no campers. An array fails even
  // when it is empty, because the campers are read from an object. In the bad row the first camper
  // is valid, but the text "2" as an id in the second fails the whole list.
  runTable(call, {
                     {"empty object", "GET", "/data/camper/", reply(200, Json::object()), "empty"},
                     {"204", "GET", "/data/camper/", empty(204), "empty"},
                     {"array", "GET", "/data/camper/", reply(200, Json::array()), "fails"},
                     {"a bad camper fails the list", "GET", "/data/camper/",
                      reply(200, {{"1", camperJson(1, "A")}, {"2", {{"nId", "2"}}}}), "fails"},
                     {"500", "GET", "/data/camper/", reply(500, Json::object()), "fails: HTTP 500"},
                 });
}

TEST_F(PeopleEndpointsTest, CamperWritesSendTheCallersBodyAndAcceptTheirOwnStatuses) {
  const Call create = [](ApiService& api) -> QCoro::Task<std::string> {
    const Json body = {{"sName", "Eva"}, {"sPassword", "tajné"}};
    co_return "value: " + (co_await api.createCamper(body)).dump();
  };
  const Call update = [](ApiService& api) -> QCoro::Task<std::string> {
    const Json body = {{"sName", "Eva"}};
    co_return "value: " + (co_await api.updateCamper(12, body)).dump();
  };
  const Json ok = {{"data", {{"passwordChanged", true}}}};
  // Creating accepts both 200 and 201 but needs a body, so 204 fails although it is a success
  // status. The update table below is stricter and takes 200 alone.
  runTable(create,
           {
               {"201", "POST", "/data/camper", reply(201, ok), "value"},
               {"200", "POST", "/data/camper", reply(200, ok), "value"},
               {"204", "POST", "/data/camper", empty(204), "fails: Unexpected response: 204"},
               {"400", "POST", "/data/camper", reply(400, ok), "fails: HTTP 400"},
           });
  // The full text in the first row shows that the answer is handed back whole, with its "data"
  // wrapper still around it.
  runTable(update, {
                       {"200", "PATCH", "/data/camper/12", reply(200, ok),
                        R"(value: {"data":{"passwordChanged":true}})"},
                       {"201", "PATCH", "/data/camper/12", reply(201, ok),
                        "fails: Unexpected response: 201"},
                   });
  // The row replies differ but the body does not, so the first request is enough. The keys keep
  // the order of the caller and "é" goes out as itself, not as an escape.
  EXPECT_EQ(server.requestsTo("POST", "/data/camper").first().body,
            R"({"sName":"Eva","sPassword":"tajné"})");
}

TEST_F(PeopleEndpointsTest, ThePhotoAnswerNamesTheNewPathOrNothing) {
  const QString path = writePhotoFile(QStringLiteral("face.png"));
  // The captured path lives in the lambda object, not in the coroutine frame, so the lambda must
  // outlive each run that it starts.
  const Call call = [path](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.uploadCamperPhoto(12, path)).toStdString();
  };
  const QString route = QStringLiteral("/data/camper/12/photo");
  // A missing path and a missing "data" both give an empty text and not a failure, so a caller
  // cannot tell the two apart. The status is still checked: 204 fails where a 201 without a path
  // passes.
  runTable(call, {
                     {"path", "POST", route,
                      reply(200, {{"data", {{"sProfileImage", "/media/campers/12.png"}}}}),
                      "value: /media/campers/12.png"},
                     {"201 without a path", "POST", route, reply(201, {{"data", Json::object()}}),
                      "value: "},
                     {"no data", "POST", route, reply(200, {{"ok", true}}), "value: "},
                     {"204", "POST", route, empty(204), "fails: Unexpected response: 204"},
                     {"413", "POST", route, reply(413, Json::object()), "fails: HTTP 413"},
                 });
}

TEST_F(PeopleEndpointsTest, SummaryAndGroupsReadTheirOwnEnvelopes) {
  // The summary stands at the top level of the answer. The "wrapped" row puts this same object
  // under "data" and must fail.
  const Json summary = {{"summary",
                         {{"nTotalPersons", 2},
                          {"fTotalPoints", 4.5},
                          {"nTotalEvents", 3},
                          {"dtUpdatedAt", "2025-07-15 10:30:00"}}}};
  const Call fetchSummary = [](ApiService& api) -> QCoro::Task<std::string> {
    const std::optional<SummaryData> data = co_await api.fetchSummary(2025);
    co_return data ? "value: " + std::to_string(data->summary.nTotalEvents) : "empty";
  };
  runTable(fetchSummary,
           {
               {"top level", "GET", "/data/summary", reply(200, summary), "value: 3"},
               {"204", "GET", "/data/summary", empty(204), "empty"},
               {"no summary", "GET", "/data/summary", reply(200, Json::object()), "fails"},
               {"wrapped", "GET", "/data/summary", reply(200, {{"data", summary}}), "fails"},
               {"500", "GET", "/data/summary", reply(500, summary), "fails: HTTP 500"},
           });
  server.on("GET", "/data/summary", reply(200, summary));
  // Called without a year for the sake of its request; the result is dropped. It has to stay the
  // last call before the two checks, because one reads the first request of the table, made with
  // 2025, and the other reads the most recent one.
  runTask(api->fetchSummary());
  EXPECT_EQ(server.requests().constFirst().target, "/data/summary?nYear=2025");
  EXPECT_EQ(server.requests().constLast().target, "/data/summary");

  const Call fetchGroups = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchGroups());
  };
  // The id is written as 4.0 to show that a whole number in floating form is accepted. The table
  // lists this group twice and expects 2, so equal ids are not merged.
  const Json group = {{"nId", 4.0}, {"sName", "Orli"}, {"sEventPrefix", "OR"}};
  // A missing "groups" inside "data" is an empty list, while a missing "data" is a failure. A 204
  // has no body to look into and counts as empty.
  runTable(fetchGroups, {
                            {"groups", "GET", "/data/groups",
                             reply(200, {{"data", {{"groups", {group, group}}}}}), "value: 2"},
                            {"no groups", "GET", "/data/groups",
                             reply(200, {{"data", Json::object()}}), "empty"},
                            {"no data", "GET", "/data/groups", reply(200, Json::object()), "fails"},
                            {"204", "GET", "/data/groups", empty(204), "empty"},
                            {"bad group", "GET", "/data/groups",
                             reply(200, {{"data", {{"groups", {{{"nId", 1}}}}}}}), "fails"},
                        });
}

TEST_F(PeopleEndpointsTest, TheGalleryAndItsLinksFoldOnlyWhatTheyMay) {
  const Json item = {{"nId", 3}, {"sName", "a.jpg"}, {"sFile", "3_a.jpg"}, {"sUrlFull", "/m/3"}};
  const Call fetch = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchAttachments());
  };
  // The gallery draws the same line as the groups: no list inside "data" is empty, no "data" at
  // all fails, and one item with nothing but an id fails the list.
  runTable(fetch, {
                      {"items", "GET", "/data/attachments",
                       reply(200, {{"data", {{"attachments", {item}}}}}), "value: 1"},
                      {"no list", "GET", "/data/attachments",
                       reply(200, {{"data", Json::object()}}), "empty"},
                      {"no data", "GET", "/data/attachments", reply(200, Json::object()), "fails"},
                      {"204", "GET", "/data/attachments", empty(204), "empty"},
                      {"bad item", "GET", "/data/attachments",
                       reply(200, {{"data", {{"attachments", {{{"nId", 1}}}}}}}), "fails"},
                  });
  // The call was made without arguments, so this fixes the default query: 50 items from the start,
  // with the events included.
  EXPECT_EQ(server.requests().constFirst().target,
            "/data/attachments?limit=50&offset=0&includeEvent=true");

  const Call link = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.linkAttachmentToEvent(3, 9)).dump();
  };
  const QString path = QStringLiteral("/data/attachments/9/3");  // the event id first
  // A 409 counts as done, since the link is already there, and its object is returned like that of
  // a 201. It still needs an object: the 409 with an empty body fails. A plain 200 is refused.
  runTable(link,
           {
               {"201", "PUT", path, reply(201, {{"data", 1}}), R"(value: {"data":1})"},
               {"409 already linked", "PUT", path, reply(409, {{"error", "linked"}}),
                R"(value: {"error":"linked"})"},
               {"409 without an object", "PUT", path, empty(409), "fails"},
               {"200", "PUT", path, reply(200, {{"data", 1}}), "fails: Unexpected response: 200"},
               {"404", "PUT", path, reply(404, Json::object()), "fails: HTTP 404"},
           });
  EXPECT_TRUE(server.requestsTo("PUT", path).constFirst().body.isEmpty());
}

// What a caller that replaces its stored copy asks for: anything but a proper list fails, so an
// empty or odd answer never empties the boxes.
TEST_F(PeopleEndpointsTest, AWholeListIsOnlyAProperAnswerOfStatus200) {
  using Answer = ApiService::ListAnswer;
  const Call campers = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchCampers(Answer::whole));
  };
  const Call groups = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchGroups(Answer::whole));
  };
  const Call gallery = [](ApiService& api) -> QCoro::Task<std::string> {
    // The limit comes before the list mode, so it has to be given here even though 50 is also the
    // default.
    co_return listOutcome(co_await api.fetchAttachments(50, Answer::whole));
  };
  // The status is 200, so a check of the status alone would let this page through; it has to be
  // refused for its content.
  const ScriptedReply html =
      ScriptedReply::text(200, "<html><body>Maintenance</body></html>", "text/html");
  // Status and content type are right and only the body is missing. In this mode that is a failure
  // and not an empty list.
  const ScriptedReply emptyOk = ScriptedReply::text(200, "", "application/json");
  const Json group = {{"nId", 4}, {"sName", "Orli"}, {"sEventPrefix", "OR"}};
  const Json item = {{"nId", 3}, {"sName", "a.jpg"}, {"sFile", "3_a.jpg"}, {"sUrlFull", "/m/3"}};
  const QString camperPath = QStringLiteral("/data/camper/");
  const QString groupsPath = QStringLiteral("/data/groups");
  const QString galleryPath = QStringLiteral("/data/attachments");
  // An empty object is still a proper answer here, because the campers are the object's own
  // values. A 204 gives an empty list in the default mode but fails in this one.
  runTable(campers,
           {
               {"campers", "GET", camperPath, reply(200, {{"1", camperJson(1, "A")}}), "value: 1"},
               {"no campers", "GET", camperPath, reply(200, Json::object()), "empty"},
               {"empty 200", "GET", camperPath, emptyOk, "fails: 200"},
               {"204", "GET", camperPath, empty(204), "fails: 204"},
               {"202", "GET", camperPath, reply(202, Json::object()), "fails: 202"},
               {"html", "GET", camperPath, html, "fails"},
           });
  // An empty list must be spelled out as an array. With "data" present but no "groups" in it, the
  // default mode answers empty and this mode fails.
  runTable(
      groups,
      {
          {"groups", "GET", groupsPath, reply(200, {{"data", {{"groups", {group}}}}}), "value: 1"},
          {"no groups", "GET", groupsPath, reply(200, {{"data", {{"groups", Json::array()}}}}),
           "empty"},
          {"groups missing", "GET", groupsPath, reply(200, {{"data", Json::object()}}), "fails"},
          {"empty 200", "GET", groupsPath, emptyOk, "fails: 200"},
          {"204", "GET", groupsPath, empty(204), "fails: 204"},
          {"html", "GET", groupsPath, html, "fails"},
      });
  runTable(gallery, {
                        {"items", "GET", galleryPath,
                         reply(200, {{"data", {{"attachments", {item}}}}}), "value: 1"},
                        {"no items", "GET", galleryPath,
                         reply(200, {{"data", {{"attachments", Json::array()}}}}), "empty"},
                        {"list missing", "GET", galleryPath, reply(200, {{"data", Json::object()}}),
                         "fails"},
                        {"empty 200", "GET", galleryPath, emptyOk, "fails: 200"},
                        {"204", "GET", galleryPath, empty(204), "fails: 204"},
                        {"html", "GET", galleryPath, html, "fails"},
                    });
}

TEST_F(PeopleEndpointsTest, AnImageUploadAnswersTheIntegerIdOfTheNewItem) {
  const QString path = writePhotoFile(QStringLiteral("tmp_4711.png"));
  const Call call = [path](ApiService& api) -> QCoro::Task<std::string> {
    // The name passed along is separate from the file on disk, which is called tmp_4711.png and
    // not photo.jpg.
    co_return "value: " +
        std::to_string(co_await api.uploadAttachment(9, path, QStringLiteral("photo.jpg")));
  };
  const QString route = QStringLiteral("/data/attachments/9");
  // The ids 55 and 56 differ so that each row proves it read its own reply. The text "55" is not
  // converted, and an answer without an id fails even with status 201.
  runTable(
      call,
      {
          {"201", "POST", route, reply(201, {{"data", {{"attachmentId", 55}}}}), "value: 55"},
          {"200", "POST", route, reply(200, {{"data", {{"attachmentId", 56}}}}), "value: 56"},
          {"id as text", "POST", route, reply(201, {{"data", {{"attachmentId", "55"}}}}), "fails"},
          {"no id", "POST", route, reply(201, {{"data", Json::object()}}), "fails"},
          {"204", "POST", route, empty(204), "fails: Unexpected response: 204"},
      });
}

TEST_F(PeopleEndpointsTest, TheLeaderboardTakesNotFoundForEmptyAndBothListForms) {
  const Json row = {{"nId", 1}, {"sName", "Eva"}, {"fKarma", 82.5}};
  const Call call = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return listOutcome(co_await api.fetchKarmaLeaderboard(2025));
  };
  const QString path = QStringLiteral("/api/v2/karma");
  // The rows may stand directly in "data" or under "leaderboard" inside it; with neither, the list
  // is empty. A 404 is taken as empty too, but a 200 without "data" fails. Karma must be a number,
  // so the text "12.5" fails the list.
  runTable(call, {
                     {"data list", "GET", path, reply(200, {{"data", {row, row}}}), "value: 2"},
                     {"named list", "GET", path, reply(200, {{"data", {{"leaderboard", {row}}}}}),
                      "value: 1"},
                     {"no list", "GET", path, reply(200, {{"data", Json::object()}}), "empty"},
                     {"404", "GET", path, reply(404, Json::object()), "empty"},
                     {"204", "GET", path, empty(204), "empty"},
                     {"500", "GET", path, reply(500, Json::object()), "fails: HTTP 500"},
                     {"no data", "GET", path, reply(200, Json::object()), "fails"},
                     {"karma as text", "GET", path,
                      reply(200, {{"data", {{{"nId", 1}, {"fKarma", "12.5"}}}}}), "fails"},
                 });
  EXPECT_EQ(server.requests().constFirst().target, "/api/v2/karma?nYear=2025");
}

// The live karma passes a failure other than 404 on, so that its holder keeps the shown day.
TEST_F(PeopleEndpointsTest, TheOtherKarmaViewsGiveNoneForAnyRequestFailure) {
  const Call dashboard = [](ApiService& api) -> QCoro::Task<std::string> {
    // Only the presence of a dashboard is tested, so the "value" row says nothing about the
    // numbers in it.
    co_return (co_await api.fetchKarmaDashboard()) ? "value" : "empty";
  };
  const Call detail = [](ApiService& api) -> QCoro::Task<std::string> {
    const auto found = co_await api.fetchKarmaPersonDetail(12, 2025);
    // std::to_string prints a floating value with six decimals, which is why 7.9 is expected as
    // "7.900000".
    co_return found ? "value: " + std::to_string(found->fKarma) : "empty";
  };
  const Call history = [](ApiService& api) -> QCoro::Task<std::string> {
    const auto found = co_await api.fetchKarmaHistory(12);
    co_return found ? "value: " + std::to_string(found->history.size()) : "empty";
  };
  const Call given = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return (co_await api.fetchKarmaGiven(12, 2025)) ? "value" : "empty";
  };
  // Of the two failing statuses here only 404 becomes empty; the 500 passes on. Stats of the wrong
  // type fail even under status 200.
  runTable(
      dashboard,
      {
          {"data", "GET", "/api/v2/karma/dashboard",
           reply(200, {{"data", {{"todayStats", {{"eventsCount", 3}}}}}}), "value"},
          {"404", "GET", "/api/v2/karma/dashboard", reply(404, Json::object()), "empty"},
          {"500", "GET", "/api/v2/karma/dashboard", reply(500, Json::object()), "fails: HTTP 500"},
          {"stats not an object", "GET", "/api/v2/karma/dashboard",
           reply(200, {{"data", {{"todayStats", 3}}}}), "fails"},
      });
  // Unlike the dashboard, the detail view turns a server error into no value: the 503 reads
  // "empty", just like the 204.
  runTable(detail, {
                       {"data", "GET", "/api/v2/karma/12",
                        reply(200, {{"data", {{"fKarma", 7.9}}}}), "value: 7.900000"},
                       {"204", "GET", "/api/v2/karma/12", empty(204), "empty"},
                       {"503", "GET", "/api/v2/karma/12", reply(503, Json::object()), "empty"},
                   });
  // A failed request, be it a 404 or a dropped connection, gives no history. An answer that
  // arrives in the wrong shape is not hidden that way: an array as "data" or the number 1 as a
  // point fails. The points may mix whole and decimal numbers.
  runTable(
      history,
      {
          {"points", "GET", "/api/v2/karma/history/12",
           reply(200, {{"data", {{"history", {{{"karma", 50}}, {{"karma", 52.5}}}}}}}), "value: 2"},
          {"404", "GET", "/api/v2/karma/history/12", empty(404), "empty"},
          {"no answer", "GET", "/api/v2/karma/history/12", ScriptedReply::dropped(), "empty"},
          {"data not an object", "GET", "/api/v2/karma/history/12",
           reply(200, {{"data", Json::array()}}), "fails"},
          {"a point that is no object", "GET", "/api/v2/karma/history/12",
           reply(200, {{"data", {{"history", {1}}}}}), "fails"},
      });
  // An empty "data" object is already enough for a value here. The 401 ends as "empty" like other
  // request failures, so the caller does not learn from this view that the session was refused.
  runTable(given, {
                      {"data", "GET", "/api/v2/karma/given/12",
                       reply(200, {{"data", Json::object()}}), "value"},
                      {"401 after no refresh", "GET", "/api/v2/karma/given/12",
                       reply(401, Json::object()), "empty"},
                  });
  // Requests are looked up by path alone, while the target also holds the query. Both lookups need
  // the tables above to have made the calls, as constFirst must not be used on an empty list. The
  // detail view sends its year; the history takes none and sends no query.
  EXPECT_EQ(server.requestsTo("GET", "/api/v2/karma/12").constFirst().target,
            "/api/v2/karma/12?nYear=2025");
  EXPECT_EQ(server.requestsTo("GET", "/api/v2/karma/history/12").constFirst().target,
            "/api/v2/karma/history/12");
}
