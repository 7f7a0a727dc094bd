// The feed's poll card against a scripted server: percentages and marks, the buttons while a vote
// is on its way, the server's counts replacing all, failures that call nothing back, and a card
// closed during a wait.

#include "widgets/polls/feed_poll_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "services/api/endpoint_fixture.h"
#include "support/wait_until.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace endpoint_test;
using testing_support::waitUntil;

// Option ids count up from 11 in the order of `votes`, and the poll's own id is 4, the number in
// the scripted paths. So `pollItem({1, 7}, 11)` is option 11 with one vote, option 12 with seven,
// and the user's vote on the first.
PollFeedItem pollItem(std::initializer_list<qint64> votes, std::optional<qint64> myVote = {},
                      bool closed = false) {
  auto poll = std::make_shared<Poll>();
  poll->nId = 4;
  poll->sQuestion = QStringLiteral("Kam na výlet?");
  qint64 id = 11;
  for (const qint64 count : votes) {
    poll->aOptions << PollOption{id, QStringLiteral("Možnost %1").arg(id), count};
    ++id;
  }
  poll->nMyVote = myVote;
  poll->bClosed = closed;
  return PollFeedItem{poll};
}

QStringList pollCardLabelTexts(const QList<QLabel*>& labels) {
  QStringList list;
  for (const QLabel* label : labels) list << label->text();
  return list;
}

class FeedPollCardTest : public EndpointTest {
 protected:
  // The card holds the raw pointer `api.get()`, so it goes before the base fixture is torn down. A
  // test that has already deleted its card leaves the QPointer null, and deleting null does
  // nothing.
  void TearDown() override {
    delete card.data();
    EndpointTest::TearDown();
  }
  // The card gets no parent, so the test owns it and deletes the old one before it calls `open`
  // again, which overwrites the only pointer. Confirmation is answered yes at once, so
  // `deletePoll` goes on to the request without a dialog.
  FeedPollCard* open(PollFeedItem item, bool manager = false) {
    FeedPollCard::Services s;
    s.api = api.get();
    s.isManager = [manager] { return manager; };
    s.confirmDelete = [](QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; };
    card = new FeedPollCard(
        std::move(item), [this](const PollFeedItem& i) { updates << i; }, [this] { ++deletions; },
        s);
    card->resize(400, 400);
    card->show();
    return card;
  }
  QPointer<FeedPollCard> card;
  QList<PollFeedItem> updates;
  int deletions = 0;
};

TEST_F(FeedPollCardTest, ResultsShowRoundedSharesAndTheUsersChoice) {
  open(pollItem({1, 1, 1}, 12));
  EXPECT_TRUE(card->optionButtons().isEmpty());
  // Each share is rounded by itself: a third is 33.3, shown as 33, and the three add up to 99.
  EXPECT_EQ(pollCardLabelTexts(card->percentLabels()), (QStringList{"33 %", "33 %", "33 %"}));
  EXPECT_EQ(card->markedOptions(), (QList<qint64>{12}));
  delete card.data();

  open(pollItem({1, 7}, 11));
  // One of eight is 12.5 % and seven of eight 87.5 %; both halves round up, so the sum is 101.
  EXPECT_EQ(pollCardLabelTexts(card->percentLabels()), (QStringList{"13 %", "88 %"}));
  delete card.data();

  // Closed and never voted on: results, nothing marked; no votes at all gives 0 %.
  open(pollItem({0, 0}, std::nullopt, true));
  EXPECT_TRUE(card->showsResults());
  EXPECT_TRUE(card->markedOptions().isEmpty());
  EXPECT_EQ(pollCardLabelTexts(card->percentLabels()), (QStringList{"0 %", "0 %"}));
  EXPECT_FALSE(card->menuButton()->isVisible());
}

TEST_F(FeedPollCardTest, AVoteTakesTheServersCountsAndCallsBackOnce) {
  bool answer = false;
  server.on("POST", QStringLiteral("/api/v2/polls/4/vote"), [&](const RecordedRequest&) {
    ScriptedReply r = reply(200, Json{{"data",
                                       {{"aOptions",
                                         {Json{{"nId", 11}, {"sText", "a"}, {"nVotes", 5}},
                                          Json{{"nId", 12}, {"sText", "b"}, {"nVotes", 4}}}}}}});
    // The reply is held until `answer` turns true, which keeps the vote in flight while the checks
    // below look at the card.
    r.readyWhen = [&answer] { return answer; };
    return r;
  });
  open(pollItem({0, 0}));
  ASSERT_EQ(card->optionButtons().size(), 2);
  // The second button stands for option 12, the id expected in the request body.
  card->optionButtons()[1]->click();
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", "/api/v2/polls/4/vote") == 1; }));
  EXPECT_TRUE(card->isVoting());
  for (QPushButton* button : card->optionButtons()) EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(updates.isEmpty());
  answer = true;
  ASSERT_TRUE(waitUntil([&] { return !updates.isEmpty(); }));
  EXPECT_EQ(server.requestsTo("POST", "/api/v2/polls/4/vote")[0].body, R"({"nOption":12})");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates[0].poll->nMyVote, 12);
  // The card opened with zero votes, so 5 + 4 = 9 can come only from the reply, not from adding
  // one locally.
  EXPECT_EQ(updates[0].poll->totalVotes(), 9);  // others' votes came with the answer
  EXPECT_EQ(card->item().poll, updates[0].poll);
  // 5 of 9 is 55.6 % and 4 of 9 is 44.4 %.
  EXPECT_EQ(pollCardLabelTexts(card->percentLabels()), (QStringList{"56 %", "44 %"}));
  EXPECT_EQ(card->markedOptions(), (QList<qint64>{12}));
}

TEST_F(FeedPollCardTest, AFailedVoteKeepsTheButtonsAndCallsNothing) {
  // An error status, a 200 whose options are a string, and a 200 without options: a good status
  // alone does not make a vote count.
  const ScriptedReply failures[] = {reply(500, Json::object()),
                                    reply(200, Json{{"data", {{"aOptions", "x"}}}}),
                                    reply(200, Json{{"data", Json::object()}})};
  open(pollItem({0, 0}));
  for (const ScriptedReply& failure : failures) {
    server.on("POST", QStringLiteral("/api/v2/polls/4/vote"), failure);
    const int before = server.count("POST", "/api/v2/polls/4/vote");
    card->optionButtons()[0]->click();
    // Requests add up over the rounds, hence the comparison with `before`. The count shows that
    // this round's request arrived, the voting flag that its reply was dealt with.
    ASSERT_TRUE(waitUntil([&] {
      return server.count("POST", "/api/v2/polls/4/vote") > before && !card->isVoting();
    }));
    const QList<SnackBar*> bars = card->window()->findChildren<SnackBar*>();
    ASSERT_FALSE(bars.isEmpty());
    // Bars from earlier rounds may still be children of the window, so the last one is read.
    EXPECT_EQ(bars.last()->text(), QStringLiteral("Hlasování se nezdařilo."));
    EXPECT_EQ(card->optionButtons().size(), 2);
    // The next round clicks this same button, so it has to be enabled again.
    EXPECT_TRUE(card->optionButtons()[0]->isEnabled());
  }
  EXPECT_TRUE(updates.isEmpty());
  EXPECT_FALSE(card->item().poll->nMyVote.has_value());
}

TEST_F(FeedPollCardTest, DeleteCallsBackOnlyAfterTheServerDeleted) {
  open(pollItem({0, 0}), true);
  EXPECT_FALSE(card->menuButton()->isHidden());
  server.on("DELETE", QStringLiteral("/api/v2/polls/4"), reply(500, Json::object()));
  testing_support::runTask(card->deletePoll());
  EXPECT_EQ(deletions, 0);
  // The new reply takes the place of the 500, so the second attempt succeeds and the count goes
  // from 0 to 1.
  server.on("DELETE", QStringLiteral("/api/v2/polls/4"), empty(204));
  testing_support::runTask(card->deletePoll());
  EXPECT_EQ(deletions, 1);
}

TEST_F(FeedPollCardTest, ACardClosedDuringTheVoteIsLeftAlone) {
  ScriptedReply slow = reply(200, Json{{"data", {{"aOptions", Json::array()}}}});
  slow.delayMs = 100;
  server.on("POST", QStringLiteral("/api/v2/polls/4/vote"), slow);
  open(pollItem({0, 0}));
  card->optionButtons()[0]->click();
  // Deleting only after the request has arrived puts the end of the card inside the 100 ms wait
  // for the reply.
  ASSERT_TRUE(waitUntil([&] { return server.count("POST", "/api/v2/polls/4/vote") == 1; }));
  delete card.data();
  // Runs the event loop well past the reply's delay, so a late callback would have shown up in
  // `updates`.
  QTest::qWait(250);
  EXPECT_TRUE(updates.isEmpty());
}

}  // namespace
