/*
 * Checks how reactions to an event are read, shown and changed. Counts are an ordered list, not a
 * map, so the order sent by the server survives from the response to the displayed line. A tap
 * produces new reaction data from the current data and the tapped key, together with a flag
 * telling whether the tap removed a reaction.
 */
#include "models/diary/event_reactions.h"

#include <gtest/gtest.h>

namespace {

// Builds the list in the order written, which matters because comparing two lists takes order into
// account.
ReactionCounts counts(std::initializer_list<std::pair<const char*, qint64>> entries) {
  ReactionCounts out;
  for (const auto& [type, count] : entries) out.append({QString::fromUtf8(type), count});
  return out;
}

TEST(EventReactions, CountsKeepTheServersOrder) {
  const Json data = Json::parse(R"({"counts": {"wow": 1, "like": 2, "zzz": 4}, "myType": "like"})");
  const ReactionData reactions = ReactionData::fromResponseData(data);
  EXPECT_EQ(reactions.counts, counts({{"wow", 1}, {"like", 2}, {"zzz", 4}}));
  EXPECT_EQ(reactions.myType, QStringLiteral("like"));
  // Counts are strict: the text "1" is refused, not converted.
  EXPECT_THROW(ReactionData::fromResponseData(Json::parse(R"({"counts": {"wow": "1"}})")),
               RecordTypeError);
}

TEST(EventReactions, TheLineShowsKnownTypesInOrderWithBareEmojiForOne) {
  EXPECT_EQ(buildReactionLine(counts({{"wow", 1}, {"like", 2}})),
            QStringLiteral("\U0001F62E \U0001F44D2"));
  // An unknown type such as "heart" is skipped with its count, and if nothing else is left the
  // line is empty.
  EXPECT_EQ(buildReactionLine(counts({{"heart", 5}, {"fire", 3}})), QStringLiteral("\U0001F5253"));
  EXPECT_EQ(buildReactionLine(counts({{"heart", 5}})), QString());
  EXPECT_EQ(buildReactionLine({}), QString());
  ASSERT_EQ(eventReactionTypes().size(), 8);
  EXPECT_EQ(reactionEmoji(QStringLiteral("love")), QStringLiteral("\u2764\uFE0F"));
}

// Tapping the own type takes it back, and any other tap moves the user there. Moving from fire to
// like turns like 3, fire 1 into like 4: a count that reaches 0 leaves the list.
TEST(EventReactions, OptimisticUpdateFollowsEachKindOfTap) {
  struct Case {
    const char* label;
    std::optional<ReactionData> current;
    const char* key;
    ReactionData expected;
    bool removal;
  };
  const std::optional<QString> none;
  const auto mine = [](const char* key) { return std::optional<QString>(QString::fromUtf8(key)); };
  const Case cases[] = {
      {"nothing yet, pick love",
       std::nullopt,
       "love",
       {counts({{"love", 1}}), mine("love")},
       false},
      {"take back one of two",
       ReactionData{counts({{"like", 2}}), mine("like")},
       "like",
       {counts({{"like", 1}}), none},
       true},
      {"take back the only one",
       ReactionData{counts({{"like", 1}}), mine("like")},
       "like",
       {{}, none},
       true},
      {"move to another type",
       ReactionData{counts({{"like", 3}, {"fire", 1}}), mine("fire")},
       "like",
       {counts({{"like", 4}}), mine("like")},
       false},
      {"own type without a count", ReactionData{{}, mine("wow")}, "wow", {{}, none}, true},
      {"a new type goes last",
       ReactionData{counts({{"sad", 1}}), none},
       "haha",
       {counts({{"sad", 1}, {"haha", 1}}), mine("haha")},
       false},
  };
  for (const Case& c : cases) {
    // Kept to prove that the update works on a copy, so the earlier state is still there to go
    // back to.
    const std::optional<ReactionData> before = c.current;
    const OptimisticReactionUpdate update =
        buildOptimisticReactionUpdate(c.current, QString::fromUtf8(c.key));
    EXPECT_EQ(update.reactions, c.expected) << c.label;
    EXPECT_EQ(update.isRemoval, c.removal) << c.label;
    EXPECT_EQ(c.current, before) << c.label << ": the current data stays";
  }
}

}  // namespace
