// The poll's derived values: the vote total, the copies a vote and a close make, and the
// percentages the results show.

#include <gtest/gtest.h>

#include "models/diary/poll.h"

namespace {

// Options are numbered from 1 in the order of the counts, so {1, 1, 1} gives the ids 1, 2 and 3
// with one vote each.
Poll pollWithVotes(std::initializer_list<qint64> votes) {
  Poll poll;
  poll.nId = 7;
  poll.sQuestion = QStringLiteral("Kam?");
  poll.dExpires = QStringLiteral("2024-08-01");
  poll.dTimestamp = QStringLiteral("2024-07-01");
  qint64 id = 1;
  for (const qint64 count : votes) poll.aOptions << PollOption{id++, QStringLiteral("o"), count};
  return poll;
}

TEST(PollResultsTest, PercentagesRoundTheExactFractionHalvesAwayFromZero) {
  struct Case {
    qint64 votes, total;
    int percent;
  };
  // Each expected value is votes * 100 / total with halves going up: 1 of 8 is 12.5 and gives 13.
  // A total of 0 must give 0 and not divide.
  const Case cases[] = {
      {1, 8, 13},     // 12.5
      {29, 200, 15},  // 14.5, which the double 0.145 * 100 rounds to 14
      {1, 3, 33},    {2, 3, 67}, {0, 5, 0}, {5, 5, 100}, {0, 0, 0},  // no votes at all
      {1, 200, 1},                                                   // 0.5
      {3, 8, 38},                                                    // 37.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.votes) + " of " + std::to_string(c.total));
    EXPECT_EQ(pollOptionPercent(c.votes, c.total), c.percent);
  }
}

TEST(PollResultsTest, TotalAndCopies) {
  const Poll poll = pollWithVotes({1, 1, 1});
  EXPECT_EQ(poll.totalVotes(), 3);
  EXPECT_EQ(pollWithVotes({}).totalVotes(), 0);

  // The options passed in replace the old ones and are not merged: three options with 3 votes
  // become two with 4 + 6 = 10. The question and both dates are carried over.
  const Poll voted = poll.copyWithVote(
      2, {PollOption{1, QStringLiteral("a"), 4}, PollOption{2, QStringLiteral("b"), 6}});
  EXPECT_EQ(voted.nMyVote, 2);
  ASSERT_EQ(voted.aOptions.size(), 2);
  EXPECT_EQ(voted.totalVotes(), 10);
  EXPECT_EQ(voted.sQuestion, poll.sQuestion);
  EXPECT_EQ(voted.dExpires, poll.dExpires);
  EXPECT_EQ(voted.dTimestamp, poll.dTimestamp);
  EXPECT_FALSE(voted.bClosed);

  const Poll closed = voted.copyWithClosed();
  EXPECT_TRUE(closed.bClosed);
  EXPECT_EQ(closed.nMyVote, 2);
  EXPECT_EQ(closed.totalVotes(), 10);
  // Closing adds no vote: this poll had none, so nMyVote stays unset, while the voted copy above
  // keeps its 2.
  EXPECT_FALSE(poll.copyWithClosed().nMyVote.has_value());
}

}  // namespace
