// The paged events reader (with the polls that stand among the events) and the poll reader.

#include "models/diary/paginated_events.h"

#include <gtest/gtest.h>

namespace {

// Each key in overrides replaces the default of the same name, so a test breaks or changes one
// value while the other five stay valid.
Json pagination(Json overrides = Json::object()) {
  Json p = {{"page", 2},       {"limit", 50},     {"total", 120},
            {"totalPages", 3}, {"hasNext", true}, {"hasPrevious", true}};
  for (const auto& [key, value] : overrides.items()) p[key] = value;
  return p;
}

// Both parts come by value and are moved into the reply's shape, with events and pagination side
// by side under "data".
Json page(Json events, Json paging = pagination()) {
  return {{"data", {{"events", std::move(events)}, {"pagination", std::move(paging)}}}};
}

}  // namespace

TEST(PaginatedEventsTest, EntriesBecomeEventsOrPollsInServerOrderSkippingBadOnes) {
  const Json entries = Json::array({
      {{"nId", 1}},
      {{"nId", 2},
       {"sType", "poll"},
       {"sQuestion", "Kdy?"},
       {"aOptions", {{{"nId", 1}, {"sText", "Hned"}}}}},
      "not an object",
      {{"nId", 3}, {"aPersons", "x"}},    // the event reader refuses it
      {{"nId", "4"}, {"sType", "poll"}},  // the poll reader refuses it
      {{"nId", 5}, {"sType", 7}},         // a kind that is no text
      {{"nId", 6}, {"sType", "event"}},
  });
  // Of the seven entries four are dropped: the bare text, nId 3, nId "4" and nId 5. The feed keeps
  // 1, 2 and 6 in that order, and events holds 1 and 6 because the poll goes to the feed alone.
  const PaginatedEvents read = PaginatedEvents::fromJson(page(entries));
  ASSERT_EQ(read.events.size(), 2);
  EXPECT_EQ(read.events[0]->nId, 1);
  EXPECT_EQ(read.events[1]->nId, 6);
  ASSERT_EQ(read.feedItems.size(), 3);
  EXPECT_EQ(feedItemId(read.feedItems[0]), 1);
  // The check comes before std::get, which throws on a variant holding another type.
  ASSERT_TRUE(std::holds_alternative<PollFeedItem>(read.feedItems[1]));
  const Poll& poll = *std::get<PollFeedItem>(read.feedItems[1]).poll;
  EXPECT_EQ(poll.nId, 2);
  EXPECT_EQ(poll.aOptions.value(0).sText, QStringLiteral("Hned"));
  EXPECT_EQ(std::get<EventFeedItem>(read.feedItems[2]).event, read.events[1]);
  EXPECT_EQ(read.pagination.totalPages, 3);
  EXPECT_TRUE(read.pagination.hasNext);
  EXPECT_TRUE(read.deletedEvents.isEmpty());
}

TEST(PaginatedEventsTest, ThePaginationIsCheckedWholeButKeepsTwoValues) {
  // totalPages is cut towards zero, so 3.9 reads as 3 and not 4.
  EXPECT_EQ(PaginatedEvents::fromJson(page({{{"nId", 1}}}, pagination({{"totalPages", 3.9}})))
                .pagination.totalPages,
            3);
  // One key is spoiled per round. page is refused as 2.0 although it is a whole number, while
  // totalPages may be a fraction but not text. The keys that the result does not keep must still
  // have the right type.
  for (const auto& [key, value] :
       std::initializer_list<std::pair<const char*, Json>>{{"page", 2.0},
                                                           {"limit", "50"},
                                                           {"total", nullptr},
                                                           {"hasPrevious", 1},
                                                           {"totalPages", "3"},
                                                           {"hasNext", nullptr}}) {
    EXPECT_THROW(PaginatedEvents::fromJson(page({{{"nId", 1}}}, pagination({{key, value}}))),
                 RecordTypeError)
        << key;
  }
  EXPECT_THROW(PaginatedEvents::fromJson(page({{{"nId", 1}}}, "x")), RecordTypeError);
}

TEST(PaginatedEventsTest, DeletedIdsInAPageNeedANumericId) {
  Json body = page({{{"nId", 1}}});
  // 5.5 is cut to 5, as with other ids.
  body["data"]["deletedEvents"] = {{{"nId", 4}}, {{"nId", 5.5}}};
  EXPECT_EQ(PaginatedEvents::fromJson(body).deletedEvents, (QList<qint64>{4, 5}));
  // A bare number, an id sent as text and an object without an id each fail the whole page, unlike
  // a bad entry among the events, which is only skipped.
  for (const Json& bad :
       {Json::array({4}), Json::array({{{"nId", "4"}}}), Json::array({Json::object()})}) {
    body["data"]["deletedEvents"] = bad;
    EXPECT_THROW(PaginatedEvents::fromJson(body), RecordTypeError) << bad.dump();
  }
}

TEST(PollTest, TheReaderFillsDefaultsAndRefusesMistypedValues) {
  // nId alone is enough for a poll. Without dTimestamp the time comes from dCreated.
  const Poll poll = Poll::fromJson({{"nId", 3.2}, {"dCreated", "2025-07-01"}});
  EXPECT_EQ(poll.nId, 3);
  EXPECT_TRUE(poll.sQuestion.isEmpty());
  EXPECT_TRUE(poll.aOptions.isEmpty());
  EXPECT_FALSE(poll.nMyVote);
  EXPECT_FALSE(poll.bClosed);
  EXPECT_EQ(poll.dTimestamp, QStringLiteral("2025-07-01"));
  EXPECT_EQ(Poll::fromJson({{"nId", 1}, {"dTimestamp", "a"}, {"dCreated", "b"}}).dTimestamp,
            QStringLiteral("a"));
  // A null dTimestamp counts as missing, so dCreated is used here, whereas the text "a" above wins
  // over it.
  EXPECT_EQ(Poll::fromJson({{"nId", 1}, {"dTimestamp", nullptr}, {"dCreated", "b"}}).dTimestamp,
            QStringLiteral("b"));
  const Poll voted =
      Poll::fromJson({{"nId", 1},
                      {"nMyVote", 2},
                      {"bClosed", true},
                      {"aOptions", {{{"nId", 2}, {"sText", "A"}, {"nVotes", nullptr}}}}});
  EXPECT_EQ(voted.nMyVote, 2);
  EXPECT_TRUE(voted.bClosed);
  EXPECT_EQ(voted.aOptions[0].nVotes, 0);

  // Refused are a text id, a missing id, a number as the question, 1 for a boolean and a null
  // option text. The null nVotes above is different: it reads as 0.
  for (const Json& bad : {Json{{"nId", "1"}}, Json{{"sQuestion", "x"}},
                          Json{{"nId", 1}, {"sQuestion", 5}}, Json{{"nId", 1}, {"bClosed", 1}},
                          Json{{"nId", 1}, {"aOptions", {{{"nId", 1}, {"sText", nullptr}}}}}}) {
    EXPECT_THROW(Poll::fromJson(bad), RecordTypeError) << bad.dump();
  }
}
