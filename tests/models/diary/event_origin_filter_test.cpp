/*
 * Checks the choice between all diary events, those by users and those by the system. A filter is
 * turned into a name and back, with every unrecognised text falling back to all, and then applied
 * to events by comparing nOriginatorId with 0. The matching is tried both as a returned predicate
 * and as a direct call, which must agree.
 */
#include "models/diary/event_origin_filter.h"

#include <gtest/gtest.h>

#include "models/diary/event.h"

namespace {

TEST(EventOriginFilter, NamesReadBackExactlyAndAnythingElseIsAll) {
  for (EventOriginFilter f :
       {EventOriginFilter::all, EventOriginFilter::users, EventOriginFilter::system}) {
    EXPECT_EQ(EventOriginFilterX::fromName(EventOriginFilterX::name(f)), f);
  }
  EXPECT_EQ(EventOriginFilterX::name(EventOriginFilter::users), QStringLiteral("users"));
  // Matching is exact: a capital letter, a leading space or the longer toText form is not
  // recognised.
  for (const std::optional<QString>& other :
       {std::optional<QString>(), std::optional(QString()), std::optional(QStringLiteral("Users")),
        std::optional(QStringLiteral(" system")),
        std::optional(QStringLiteral("EventOriginFilter.users"))}) {
    EXPECT_EQ(EventOriginFilterX::fromName(other), EventOriginFilter::all)
        << other.value_or("(none)").toStdString();
  }
  EXPECT_EQ(EventOriginFilterX::toText(EventOriginFilter::system),
            QStringLiteral("EventOriginFilter.system"));
}

TEST(EventOriginFilter, MatchesByOriginator) {
  Event bySystem;  // an originator that could not be read is 0 as well
  bySystem.nOriginatorId = 0;
  Event byUser;
  byUser.nOriginatorId = 17;
  struct Row {
    EventOriginFilter filter;
    bool system;
    bool user;
  };
  // An originator of 0 belongs to the system and 17 to a user, so users and system accept opposite
  // events.
  for (const Row& row :
       {Row{EventOriginFilter::all, true, true}, Row{EventOriginFilter::users, false, true},
        Row{EventOriginFilter::system, true, false}}) {
    const auto test = EventOriginFilterX::matches(row.filter);
    EXPECT_EQ(test(bySystem), row.system) << EventOriginFilterX::name(row.filter).toStdString();
    EXPECT_EQ(test(byUser), row.user) << EventOriginFilterX::name(row.filter).toStdString();
    EXPECT_EQ(EventOriginFilterX::matches(row.filter, byUser), row.user);
  }
}

}  // namespace
