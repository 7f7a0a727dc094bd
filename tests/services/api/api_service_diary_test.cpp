// The diary endpoints of the server client: the events page in its three forms, one event,
// creating, editing and deleting events, reactions and text and sound comments. What each method
// sends, which answers it accepts and how it folds failures.

#include <gtest/gtest.h>

#include <cmath>

#include "models/diary/event.h"
#include "models/diary/paginated_events.h"
#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

// Adds nothing to the base fixture; it only gives the diary tests their own suite name.
class DiaryEndpointsTest : public EndpointTest {};

// The smallest event the tests share, used both as an entry of a page and as a whole detail
// answer. Its points are an integer, so reading it also shows that fPoints need not arrive as a
// decimal.
const Json kEvent = {{"nId", 7}, {"sNote", "Úklid"}, {"fPoints", 2}};

// Folds a page into one line. It says "empty" only if there are no events, feed entries or
// deletions and the pagination also promises nothing more, so "empty" in a table proves that the
// caller would stop asking for pages.
std::string summary(const PaginatedEvents& page) {
  if (page.events.isEmpty() && page.feedItems.isEmpty() && page.deletedEvents.isEmpty() &&
      page.pagination.totalPages == 0 && !page.pagination.hasNext) {
    return "empty";
  }
  // Events are listed by id while feed entries are only counted, so a poll that stands in the feed
  // alone shows as a difference: one event and one poll give "events [7], 2 entries".
  QStringList ids;
  for (const auto& event : page.events) ids << QString::number(event->nId);
  return QStringLiteral("value: events [%1], %2 entries, %3 pages%4")
      .arg(ids.join(u','))
      .arg(page.feedItems.size())
      .arg(page.pagination.totalPages)
      .arg(page.pagination.hasNext ? QStringLiteral(", more") : QString())
      .toStdString();
}

// Wraps the events in a complete pagination block for a single page. Its numbers are fixed and do
// not follow the events passed in, so a total of 2 may stand beside one event.
Json paged(Json events, Json extra = Json::object()) {
  Json data = {{"events", std::move(events)},
               {"pagination",
                {{"page", 1},
                 {"limit", 50},
                 {"total", 2},
                 {"totalPages", 1},
                 {"hasNext", false},
                 {"hasPrevious", false}}}};
  // Set last, so an extra member is added beside "events" and "pagination", or replaces one of
  // them if it has the same key.
  for (const auto& [key, value] : extra.items()) data[key] = value;
  return Json{{"data", data}};
}

}  // namespace

TEST_F(DiaryEndpointsTest, FetchEventsSendsThePageQueryAndItsOptionalFilters) {
  // One scripted reply stays in force for both calls below.
  server.on("GET", "/api/v2/event", reply(200, paged(Json::array({kEvent}))));
  runTask(api->fetchEvents(1));
  runTask(api->fetchEvents(3, QStringLiteral("2025-07-01T10:00:00.000Z"), 2025));
  ASSERT_EQ(server.requests().size(), 2);
  // The caller passes only the page number; the limit and the request for details are always part
  // of this query, and filters that were not given leave no empty parameters behind.
  EXPECT_EQ(server.requests()[0].target, "/api/v2/event?page=1&limit=50&includeDetails=true");
  // The colons of the time are percent encoded, while its hyphens and the dot stay as they are.
  EXPECT_EQ(server.requests()[1].target,
            "/api/v2/event?page=3&limit=50&includeDetails=true"
            "&modifiedSince=2025-07-01T10%3A00%3A00.000Z&nYear=2025");
}

TEST_F(DiaryEndpointsTest, FetchEventsReadsEachFormOfThePageAndFoldsWhatIsNoPage) {
  const Call call = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return summary(co_await api.fetchEvents(1));
  };
  const Json poll = {{"nId", 9}, {"sType", "poll"}, {"sQuestion", "Kam?"}};
  // No pagination block at all. The reader then takes the whole answer as one page, which is why
  // the table expects "1 pages".
  const Json unpaged = {{"data", {{"events", {kEvent, {{"nId", 8}}, poll}}}}};
  // The server claims four pages and a next one, yet sends no events. The reader must drop that
  // claim, or a caller that follows hasNext would go on asking for nothing.
  const Json stopPager = {{"data",
                           {{"events", Json::array()},
                            {"pagination",
                             {{"page", 1},
                              {"limit", 50},
                              {"total", 0},
                              {"totalPages", 4},
                              {"hasNext", true},
                              {"hasPrevious", false}}}}}};
  // The two forms treat bad entries differently: a page with pagination leaves out the 5 and the
  // event with mistyped comments, while one without it fails on the 3. Success statuses other than
  // 200 fold to an empty page, but 404 and 500 must throw, so that a failure is not taken for an
  // empty diary.
  runTable(
      call,
      {
          {"paged", "GET", "/api/v2/event", reply(200, paged({kEvent, {{"nId", 8}}})),
           "value: events [7,8], 2 entries, 1 pages"},
          // A poll stands only among the feed entries; a bad entry is left out.
          {"paged with a poll and bad entries", "GET", "/api/v2/event",
           reply(200, paged({kEvent, poll, 5, {{"nId", 3}, {"aComments", 1}}})),
           "value: events [7], 2 entries, 1 pages"},
          {"unpaged: all events, polls too", "GET", "/api/v2/event", reply(200, unpaged),
           "value: events [7,8,9], 3 entries, 1 pages"},
          {"no events stops the pager", "GET", "/api/v2/event", reply(200, stopPager), "empty"},
          {"no data", "GET", "/api/v2/event", reply(200, Json::object()), "empty"},
          {"null events", "GET", "/api/v2/event", reply(200, {{"data", {{"events", nullptr}}}}),
           "empty"},
          {"status 204", "GET", "/api/v2/event", empty(204), "empty"},
          {"status 201", "GET", "/api/v2/event", reply(201, paged({kEvent})), "empty"},
          {"events not a list", "GET", "/api/v2/event",
           reply(200, {{"data", {{"events", {{"a", 1}}}}}}), "fails"},
          {"unpaged non-object entry", "GET", "/api/v2/event",
           reply(200, {{"data", {{"events", {kEvent, 3}}}}}), "fails"},
          {"mistyped pagination", "GET", "/api/v2/event",
           reply(200, {{"data", {{"events", {kEvent}}, {"pagination", {{"page", 1}}}}}}), "fails"},
          {"server error", "GET", "/api/v2/event", reply(500, {{"error", "x"}}), "fails: HTTP 500"},
          {"not found", "GET", "/api/v2/event", empty(404), "fails: HTTP 404"},
      });
}

TEST_F(DiaryEndpointsTest, DeletedIdsAreReadLenientlyWithoutEventsAndStrictlyInAPage) {
  // Mixes the forms an id may take: a bare number, an object with "nId", a text and a fraction.
  const Json deleted = Json::array({5, {{"nId", 7}}, "x", 3.9});
  server.on("GET", "/api/v2/event",
            reply(200, {{"data", {{"events", Json::array()}, {"deletedEvents", deleted}}}}));
  const PaginatedEvents page = runTask(api->fetchEvents(1));
  // With no events the list is read entry by entry: 5 and 7 are taken, the text is skipped and 3.9
  // is cut to 3.
  EXPECT_EQ(page.deletedEvents, (QList<qint64>{5, 7, 3}));
  // The deletions arrive although the page is otherwise empty, and the zero still tells the pager
  // to stop.
  EXPECT_EQ(page.pagination.totalPages, 0);

  // The bare number carries no "nId".
  server.on("GET", "/api/v2/event", reply(200, paged({kEvent}, {{"deletedEvents", deleted}})));
  // The same list beside a paged event is read strictly, so one bad entry throws away the whole
  // page.
  EXPECT_THROW(runTask(api->fetchEvents(1)), RecordTypeError);
  // Objects alone are accepted, and 4.0 counts as the integer 4.
  server.on("GET", "/api/v2/event",
            reply(200, paged({kEvent}, {{"deletedEvents", {{{"nId", 4.0}}, {{"nId", 6}}}}})));
  EXPECT_EQ(runTask(api->fetchEvents(1)).deletedEvents, (QList<qint64>{4, 6}));
}

TEST_F(DiaryEndpointsTest, AnEventEntryAndItsFeedEntryAreTheSameObject) {
  server.on("GET", "/api/v2/event", reply(200, paged({kEvent})));
  const PaginatedEvents page = runTask(api->fetchEvents(1));
  // Stops the test before the indexing below if the feed is empty. If the entry held another kind
  // than an event, std::get would throw and fail the test as well.
  ASSERT_EQ(page.feedItems.size(), 1);
  EXPECT_EQ(std::get<EventFeedItem>(page.feedItems[0]).event, page.events[0]);
}

TEST_F(DiaryEndpointsTest, EventDetailIsReadFromTheTopLevelOfTheAnswer) {
  // Separates the three outcomes of the call: no event, an event and an exception. The note is
  // optional, so a missing one is written as an empty text.
  const Call call = [](ApiService& api) -> QCoro::Task<std::string> {
    const std::optional<Event> event = co_await api.fetchEventDetail(7);
    if (!event) co_return "empty";
    co_return "value: " + std::to_string(event->nId) + " " +
        event->sNote.value_or("").toStdString();
  };
  // The event stands directly in the answer, with no "data" around it. A 202 gives no event even
  // though its body is a readable one, and a 404 throws instead of meaning "none".
  runTable(call, {
                     {"top level", "GET", "/api/v2/event/7", reply(200, kEvent), "value: 7 Úklid"},
                     {"status 204", "GET", "/api/v2/event/7", empty(204), "empty"},
                     {"status 202", "GET", "/api/v2/event/7", reply(202, kEvent), "empty"},
                     {"unreadable", "GET", "/api/v2/event/7",
                      reply(200, {{"nId", 7}, {"aComments", "x"}}), "fails"},
                     {"not found", "GET", "/api/v2/event/7", empty(404), "fails: HTTP 404"},
                 });
}

TEST_F(DiaryEndpointsTest, WritingEventsAcceptsOnlyTheirStatusesWithABody) {
  const Call create = [](ApiService& api) -> QCoro::Task<std::string> {
    // The list is a local of the coroutine, so it stays alive until the awaited call has finished.
    const QList<qint64> persons{1};
    co_return "value: " + (co_await api.createEvent(QStringLiteral("n"), persons, 1)).dump();
  };
  const Call update = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.updateEvent(7, QStringLiteral("n"), 1)).dump();
  };
  const Call remove = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.deleteEvent(7)).dump();
  };
  const Json ok = {{"success", true}};
  // Creating takes 200 or 201 and needs a body. A refused success status reads "Unexpected
  // response", an error status "HTTP" and its number. Only the first row spells out the body; a
  // plain "value" in the others accepts any returned one.
  runTable(
      create,
      {
          {"201", "POST", "/api/v2/event", reply(201, ok), R"(value: {"success":true})"},
          {"200", "POST", "/api/v2/event", reply(200, ok), "value"},
          {"204", "POST", "/api/v2/event", empty(204), "fails: Unexpected response: 204"},
          {"200 empty", "POST", "/api/v2/event", empty(200), "fails: Unexpected response: 200"},
          {"202", "POST", "/api/v2/event", reply(202, ok), "fails: Unexpected response: 202"},
          {"422", "POST", "/api/v2/event", reply(422, ok), "fails: HTTP 422"},
      });
  // Updating takes 200 and 201 like creating does, and 204 fails because it brings no body.
  runTable(update,
           {
               {"200", "PUT", "/api/v2/event/7", reply(200, ok), "value"},
               {"201", "PUT", "/api/v2/event/7", reply(201, ok), "value"},
               {"204", "PUT", "/api/v2/event/7", empty(204), "fails: Unexpected response: 204"},
               {"403", "PUT", "/api/v2/event/7", reply(403, ok), "fails: HTTP 403"},
           });
  // Deleting is narrower: 201 is refused here although the two other calls accept it.
  runTable(remove, {
                       {"200", "DELETE", "/api/v2/event/7", reply(200, ok), "value"},
                       {"201", "DELETE", "/api/v2/event/7", reply(201, ok),
                        "fails: Unexpected response: 201"},
                       {"404", "DELETE", "/api/v2/event/7", empty(404), "fails: HTTP 404"},
                   });
}

// The queue's sender checks the answer without building it: every answer createEvent refuses it
// refuses too, with the same words, and what createEvent accepts it accepts.
TEST_F(DiaryEndpointsTest, SubmittingAnEventFailsOnEveryAnswerCreatingOneFailsOn) {
  // Drops the returned object and gives a bare "value", because submitEvent is compared by the
  // same texts and only success or the error's words matter.
  const Call create = [](ApiService& api) -> QCoro::Task<std::string> {
    const QList<qint64> persons{1};
    co_await api.createEvent(QStringLiteral("n"), persons, 1);
    co_return "value";
  };
  const Call submit = [](ApiService& api) -> QCoro::Task<std::string> {
    const QList<qint64> persons{1};
    co_await api.submitEvent(QStringLiteral("n"), persons, 1);
    co_return "value";
  };
  // A well-formed object nested past what any reader may walk.
  QByteArray deep;
  // Opens kMaxDepth + 1 objects, and the next line closes exactly as many. With a limit of 2 the
  // text would be {"a":{"a":{"a":1}}}: valid JSON whose only fault is being one level too deep.
  for (int i = 0; i <= json::kMaxDepth; ++i) deep += R"({"a":)";
  deep += "1" + QByteArray(json::kMaxDepth + 1, '}');
  // One table for both calls. Keeping the expected text beside the reply, not beside a call, is
  // what forces the two to agree.
  const struct {
    const char* label;
    ScriptedReply reply;
    const char* expected;
  } answers[] = {
      {"201 object", reply(201, {{"success", true}}), "value"},
      {"200 object", reply(200, {{"nId", 7}}), "value"},
      {"200 empty object", ScriptedReply::text(200, "{}", "application/json"), "value"},
      {"422", reply(422, {{"success", true}}), "fails: HTTP 422"},
      {"500", reply(500, {{"message", "chyba"}}), "fails: HTTP 500"},
      {"202", reply(202, {{"success", true}}), "fails: Unexpected response: 202"},
      {"200 empty", empty(200), "fails: Unexpected response: 200"},
      {"200 null", ScriptedReply::text(200, "null", "application/json"),
       "fails: Unexpected response: 200"},
      {"200 array", reply(200, Json::array({1})), "fails: not a JSON object"},
      {"200 text", ScriptedReply::text(200, "\"ok\"", "application/json"),
       "fails: not a JSON object"},
      {"200 broken", ScriptedReply::text(200, R"({"success": tr)", "application/json"),
       "fails: not a JSON object"},
      {"200 object and more", ScriptedReply::text(200, "{} {}", "application/json"),
       "fails: not a JSON object"},
      {"200 object as plain text", ScriptedReply::text(200, "{}"), "fails: not a JSON object"},
      {"200 nested too deep", ScriptedReply::text(200, deep, "application/json"), "fails"},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.label);
    // The reply is scripted again before each call, so both calls meet the same answer.
    for (const Call* call : {&create, &submit}) {
      server.on("POST", "/api/v2/event", answer.reply);
      // Turns the call's result or its exception into text, so that failures can be compared by
      // their words.
      const std::string got = outcome(*call);
      EXPECT_TRUE(matches(got, answer.expected))
          << (call == &create ? "create" : "submit") << " got " << got << ", expected "
          << answer.expected;
    }
  }
}

TEST_F(DiaryEndpointsTest, EventBodiesSendPointsAsDecimalsAndOnlyTheGivenPersonLists) {
  const Json ok = {{"success", true}};
  server.on("POST", "/api/v2/event", reply(201, ok));
  server.on("PUT", "/api/v2/event/7", reply(200, ok));
  // A null note is sent as an empty text, not left out, and the integer 5 goes out as 5.0.
  runTask(api->createEvent(QString(), {3, 4}, 5));
  // Called without person lists, so the body must hold only the note and the points; empty lists
  // would be a different message to the server.
  runTask(api->updateEvent(7, QStringLiteral("nová"), -2.5));
  // Gives all three optional lists. The null points of person 4 must reach the server as null and
  // not as zero or a missing key.
  runTask(api->updateEvent(7, QStringLiteral("x"), 1, {5}, {3},
                           {Json{{"personId", 4}, {"fPoints", nullptr}}}));
  ASSERT_EQ(server.requests().size(), 3);
  // Bodies are compared as exact bytes, so a changed key order or a 5 in place of 5.0 fails the
  // test.
  EXPECT_EQ(server.requests()[0].body, R"({"personIds":[3,4],"sNote":"","fPoints":5.0})");
  EXPECT_EQ(server.requests()[1].body, R"({"sNote":"nová","fPoints":-2.5})");
  EXPECT_EQ(server.requests()[2].body,
            R"({"sNote":"x","fPoints":1.0,"addPersonIds":[5],"removePersonIds":[3],)"
            R"("personPoints":[{"personId":4,"fPoints":null}]})");
}

TEST_F(DiaryEndpointsTest, PointsThatAreNoNumberAreRefusedBeforeAnythingIsSent) {
  const double infinity = std::numeric_limits<double>::infinity();
  // JSON has no way to write these three values, so they must be stopped before a body is built.
  for (const double points : {std::nan(""), infinity, -infinity}) {
    EXPECT_THROW(runTask(api->createEvent(QStringLiteral("n"), {1}, points)),
                 std::invalid_argument);
    EXPECT_THROW(runTask(api->updateEvent(7, QStringLiteral("n"), points)), std::invalid_argument);
  }
  // None of the six calls above reached the server, so the check comes before sending and not from
  // an answer.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DiaryEndpointsTest, ReactionsNeverFailAndReadCountsAsIntegers) {
  // Writes the counts in the order they were read, so the table can check the order too. A missing
  // reaction of one's own shows as "-".
  const Call fetch = [](ApiService& api) -> QCoro::Task<std::string> {
    const std::optional<ReactionData> data = co_await api.fetchReactions(7);
    if (!data) co_return "empty";
    std::string text = "value:";
    for (const ReactionCount& entry : data->counts) {
      text += " " + entry.type.toStdString() + "=" + std::to_string(entry.count);
    }
    co_return text + " mine=" + data->myType.value_or("-").toStdString();
  };
  // The call reports success as a yes or no, so a refusal becomes "empty" and nothing is thrown.
  const Call add = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return (co_await api.addReaction(7, QStringLiteral("heart"))) ? "value" : "empty";
  };
  const Call remove = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return (co_await api.removeReaction(7)) ? "value" : "empty";
  };
  const QString path = QStringLiteral("/api/v2/reactions/7");
  // Errors, a missing "data" and a count sent as text all give no reactions instead of an
  // exception. An answer with data but without counts is still valid and gives an empty set. The
  // count 2.0 reads as 2.
  runTable(
      fetch,
      {
          {"counts", "GET", path,
           reply(200, {{"data", {{"counts", {{"haha", 2.0}, {"heart", 1}}}, {"myType", "haha"}}}}),
           "value: haha=2 heart=1 mine=haha"},
          // The server's order stays, also where it is not the order of the keys.
          {"server order", "GET", path,
           reply(200, {{"data", {{"counts", {{"wow", 1}, {"like", 2}}}}}}),
           "value: wow=1 like=2 mine=-"},
          {"no counts", "GET", path, reply(200, {{"data", Json::object()}}), "value: mine=-"},
          {"count as text", "GET", path, reply(200, {{"data", {{"counts", {{"haha", "2"}}}}}}),
           "empty"},
          {"no data", "GET", path, reply(200, Json::object()), "empty"},
          {"server error", "GET", path, reply(500, Json::object()), "empty"},
          {"not found", "GET", path, empty(404), "empty"},
      });
  // Adding accepts 200 and 201; a 202 counts as not done.
  runTable(add, {
                    {"201", "POST", path, reply(201, {{"data", Json::object()}}), "value"},
                    {"200", "POST", path, reply(200, {{"data", Json::object()}}), "value"},
                    {"202", "POST", path, reply(202, {{"data", Json::object()}}), "empty"},
                    {"400", "POST", path, reply(400, Json::object()), "empty"},
                });
  // Removing accepts only 200, so the 201 that is fine for adding is refused here.
  runTable(remove, {
                       {"200", "DELETE", path, reply(200, {{"data", Json::object()}}), "value"},
                       {"201", "DELETE", path, reply(201, {{"data", Json::object()}}), "empty"},
                       {"500", "DELETE", path, reply(500, Json::object()), "empty"},
                   });
  // Even the last call, answered with 400, had sent this body: the reaction's name goes under
  // "sType".
  EXPECT_EQ(server.requestsTo("POST", path).constLast().body, R"({"sType":"heart"})");
}

TEST_F(DiaryEndpointsTest, TextAndSoundCommentsUseTheirOwnKeysAndStatuses) {
  const Call text = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.createComment(7, QStringLiteral("Super!"))).dump();
  };
  // Sends the id of a sound instead of a note. Its outcome has the same form as the text
  // comment's, so both can share one path and one kind of table.
  const Call sound = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + (co_await api.createSoundComment(7, QStringLiteral("s-12"))).dump();
  };
  const QString path = QStringLiteral("/api/v2/event/7/comments");
  // A text comment takes 200 or 201 with a body; 202 is refused as unexpected.
  runTable(text,
           {
               {"201", "POST", path, reply(201, {{"data", 1}}), "value"},
               {"200", "POST", path, reply(200, {{"data", 1}}), "value"},
               {"204", "POST", path, empty(204), "fails: Unexpected response: 204"},
               {"202", "POST", path, reply(202, {{"data", 1}}), "fails: Unexpected response: 202"},
               {"400", "POST", path, reply(400, {{"error", "x"}}), "fails: HTTP 400"},
           });
  // A sound comment also accepts 202, which the text comment refuses. It still needs a JSON body:
  // a 204 fails, and so does a 200 whose body is plain text.
  runTable(sound, {
                      {"202", "POST", path, reply(202, {{"data", 1}}), "value"},
                      {"204", "POST", path, empty(204), "fails"},
                      {"text body", "POST", path, ScriptedReply::text(200, "ok"), "fails"},
                      {"500", "POST", path, reply(500, {{"error", "x"}}), "fails: HTTP 500"},
                  });
  // Both tables posted to the same path, so the first recorded request is a text comment and the
  // last a sound comment.
  const auto bodies = server.requestsTo("POST", path);
  // The two bodies do not share a key: text uses "sType" and "sNote", sound uses "type" and
  // "soundId". Bringing their names into line would change what the server receives.
  EXPECT_EQ(bodies.first().body, R"({"sType":"text","sNote":"Super!"})");
  EXPECT_EQ(bodies.last().body, R"({"type":"sound","soundId":"s-12"})");
}
