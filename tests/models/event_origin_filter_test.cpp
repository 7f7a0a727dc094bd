/*
 * Checks that each origin filter survives the trip to its name and back, and that any unknown name
 * falls back to all.
 */
#include "models/event_origin_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(EventOriginFilter, NamesReadBackExactlyAndAnythingElseIsAll) {
  for (EventOriginFilter f :
       {EventOriginFilter::all, EventOriginFilter::users, EventOriginFilter::system}) {
    EXPECT_EQ(EventOriginFilterX::fromName(EventOriginFilterX::name(f)), f);
  }
  EXPECT_EQ(EventOriginFilterX::name(EventOriginFilter::users), QStringLiteral("users"));
  // The match is exact, without trimming or case folding. The last value has the form toText()
  // gives, so that form must not be stored and read back with fromName().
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

}  // namespace
