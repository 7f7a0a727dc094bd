// The noticeboard's list against scripted pages: paging and its faults (a refresh during a load,
// a failed later page), the origin filter's loading on, the offline fallback, entries by kind and
// id; the reaction bar's taps; the auto refresh's timer.

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QToolButton>

#include "services/diary/event_reactions_controller.h"
#include "support/run_task.h"
#include "support/scripted_pages.h"
#include "support/wait_until.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/feed/feed_auto_refresh.h"
#include "widgets/feed/feed_model.h"
#include "widgets/feed/feed_reaction_bar.h"

using testing_support::pagedEvent;
using testing_support::ScriptedPages;
using testing_support::waitFor;

namespace {

// Returned as a shared pointer, so a test can tell by identity which poll object an entry holds
// after a replacement.
std::shared_ptr<Poll> feedPoll(qint64 id) {
  auto p = std::make_shared<Poll>();
  p->nId = id;
  p->sQuestion = QStringLiteral("question %1").arg(id);
  return p;
}

// A page of entries; events also go to the page's event list, as the page reader gives them.
PaginatedEvents feedPage(QList<FeedItem> items, bool hasNext) {
  // The events are copied out while items is still intact; moving it into feedItems has to come
  // after the loop.
  PaginatedEvents p;
  for (const FeedItem& item : items) {
    if (const auto* e = std::get_if<EventFeedItem>(&item)) p.events << e->event;
  }
  p.feedItems = std::move(items);
  p.pagination.hasNext = hasNext;
  return p;
}

// Event 2 alone has reactions. An empty optional for the others lets a test check that such an
// answer stores nothing in the model.
QCoro::Task<std::optional<ReactionData>> feedScriptedReactions(qint64 eventId) {
  if (eventId == 2) co_return ReactionData{{{QStringLiteral("wow"), 1}}, std::nullopt};
  co_return std::nullopt;
}

// The lambdas keep the raw script pointer, so the script must live longer than any model built
// from these sources.
FeedModel::Sources feedSourcesOf(ScriptedPages* script) {
  FeedModel::Sources s;
  s.fetchPage = [script](int number, std::optional<int> year) {
    return script->fetch(number, year);
  };
  s.fetchReactions = [script](qint64 id) {
    // The call is noted before the answer is made, so requests that bring no data are counted too.
    script->reactionCalls << id;
    return feedScriptedReactions(id);
  };
  s.localEvents = [script](std::optional<int>) { return script->local; };
  s.selectedYear = [script] { return script->year; };
  return s;
}

// Works on the model and on the proxy, since it reads through the common item model interface. The
// end row yields no entry and is skipped, so the result can be shorter than rowCount().
QList<qint64> feedIds(const QAbstractItemModel& model) {
  QList<qint64> out;
  for (int row = 0; row < model.rowCount(); ++row) {
    const auto entry =
        model.index(row, 0).data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
    if (entry) out << feedItemId(entry->item);
  }
  return out;
}

// The member order matters: the model uses the script and the proxy uses the model. Members are
// destroyed in reverse, so each goes before what it points to.
class FeedModelTest : public ::testing::Test {
 protected:
  ScriptedPages script;
  FeedModel model{feedSourcesOf(&script)};
  FeedOriginProxy proxy{&model};
};

TEST_F(FeedModelTest, PagesAppendEventsAndPollsInTheServersOrderWithTheirReactions) {
  // Poll 1 stands between events 1 and 2 and shares its id with event 1. This checks both the
  // order and that ids are looked up per kind.
  script.queued = {feedPage({EventFeedItem{pagedEvent(1, 5)}, PollFeedItem{feedPoll(1)},
                             EventFeedItem{pagedEvent(2, 5)}},
                            true),
                   feedPage({EventFeedItem{pagedEvent(3, 5)}}, false)};
  testing_support::runTask(model.loadPage());
  EXPECT_EQ(feedIds(model), (QList<qint64>{1, 1, 2}));
  EXPECT_EQ(model.rowCount(), 4) << "three entries and the end row";
  EXPECT_TRUE(model.canFetchMore({}));
  // The reactions may arrive after loadPage() has finished, so the test waits for the data of
  // event 2 before it looks at the calls.
  ASSERT_TRUE(waitFor([&] { return model.reactionsOf(2) != nullptr; }));
  EXPECT_EQ(script.reactionCalls, (QList<qint64>{1, 2})) << "events only, once each";
  EXPECT_EQ(model.reactionsOf(1), nullptr) << "an empty answer leaves no data";

  // An event and a poll with the same id are told apart.
  EXPECT_EQ(model.rowOfEvent(1), 0);
  EXPECT_EQ(model.rowOfPoll(1), 1);
  // A copy with the same id but another address, so the pointer comparison below proves that the
  // new object took the place of the old one.
  auto voted = std::make_shared<Poll>(*feedPoll(1));
  voted->sQuestion = QStringLiteral("voted");
  model.replacePoll(PollFeedItem{voted});
  EXPECT_EQ(model.entryAt(1)->poll(), voted) << "a vote replaces the poll in place";
  EXPECT_EQ(model.entryAt(0)->event()->nId, 1) << "the event of the same id stays";
  Event changed = *model.entryAt(0)->event();
  changed.sNote = QStringLiteral("changed");
  // Set before the event is replaced: replaceEvent must swap the event inside the entry, because a
  // newly made entry would lose this flag.
  model.entryAt(0)->card.inputOpen = true;
  model.replaceEvent(changed);
  EXPECT_EQ(model.entryAt(0)->event()->sNote, QStringLiteral("changed"));
  EXPECT_TRUE(model.entryAt(0)->card.inputOpen) << "the card's state stays with its entry";
  // Removes row 1 alone; the event with id 1 stays, which leaves 1 and 2.
  model.removePoll(1);
  EXPECT_EQ(feedIds(model), (QList<qint64>{1, 2}));

  testing_support::runTask(model.loadPage());
  EXPECT_EQ(script.pageNumbers(), (QList<int>{1, 2}));
  // Events 1, 2 and 3 remain after the poll's removal. With hasNext false there is no end row, so
  // the count equals the number of entries.
  EXPECT_EQ(model.rowCount(), 3) << "no end row after the last page";
  testing_support::runTask(model.loadPage());
  EXPECT_EQ(script.calls.size(), 2) << "nothing asked after the last page";
}

// The test asks for a single page under the users filter. Pages 1 and 2 hold only events made with
// 0, which this filter hides, so the model goes on by itself to page 3, where event 3 shows.
TEST_F(FeedModelTest, AFilterHidesWithoutReloadingAndLoadsOnUntilSomethingShows) {
  script.queued = {
      feedPage({EventFeedItem{pagedEvent(1, 0)}}, true),
      feedPage({EventFeedItem{pagedEvent(2, 0)}}, true),
      feedPage({EventFeedItem{pagedEvent(3, 7)}, EventFeedItem{pagedEvent(4, 0)}}, true)};
  model.setOriginFilter(EventOriginFilter::users);
  testing_support::runTask(model.loadPage());
  // Both conditions are needed: the third request being made does not yet mean that its page has
  // been added.
  ASSERT_TRUE(waitFor([&] { return script.calls.size() == 3 && !model.isLoading(); }));
  // Gives an unwanted fourth request time to start; without the pause the count below could pass
  // too early.
  QTest::qWait(30);
  EXPECT_EQ(script.calls.size(), 3) << "a visible event stops the loading on";
  EXPECT_EQ(feedIds(proxy), (QList<qint64>{3}));
  EXPECT_TRUE(model.hasVisible());
  // The hidden events were kept in the model, so changing the filter brings them back in their old
  // order without a request.
  model.setOriginFilter(EventOriginFilter::all);
  EXPECT_EQ(feedIds(proxy), (QList<qint64>{1, 2, 3, 4}));
  model.setOriginFilter(EventOriginFilter::system);
  EXPECT_EQ(feedIds(proxy), (QList<qint64>{1, 2, 4}));
  QTest::qWait(30);
  EXPECT_EQ(script.calls.size(), 3) << "a filter change never reloads";

  // Pages that never match run out: the filter-empty state.
  ScriptedPages only;
  // The second page has no next one, so here loading on ends because the pages run out and not
  // because something became visible.
  only.queued = {feedPage({EventFeedItem{pagedEvent(1, 0)}}, true),
                 feedPage({EventFeedItem{pagedEvent(2, 0)}}, false)};
  FeedModel systemOnly(feedSourcesOf(&only));
  FeedOriginProxy systemProxy(&systemOnly);
  systemOnly.setOriginFilter(EventOriginFilter::users);
  testing_support::runTask(systemOnly.loadPage());
  ASSERT_TRUE(waitFor([&] { return !systemOnly.hasMorePages(); }));
  EXPECT_EQ(only.pageNumbers(), (QList<int>{1, 2}));
  // The proxy is fully empty, without even an end row, while the two events are still held by the
  // model.
  EXPECT_EQ(systemProxy.rowCount(), 0);
  EXPECT_EQ(systemOnly.visibleCount(), 0);
  EXPECT_FALSE(systemOnly.hasVisible());
}

TEST_F(FeedModelTest, AFailedFirstPageShowsTheLocalEventsUntilARefresh) {
  // Event 2 is given no date. The dated ones sort as 5 July, then 1 July, and the undated one
  // follows, giving 3, 1, 2.
  script.local = {pagedEvent(1, 5, QStringLiteral("2026-07-01 10:00:00")), pagedEvent(2, 5),
                  pagedEvent(3, 5, QStringLiteral("2026-07-05 10:00:00"))};
  // An empty optional stands for a page that could not be fetched.
  script.queued = {std::nullopt};
  testing_support::runTask(model.loadPage());
  EXPECT_TRUE(model.isOffline());
  EXPECT_FALSE(model.hasMorePages());
  EXPECT_EQ(feedIds(model), (QList<qint64>{3, 1, 2})) << "newest first, undated last";
  EXPECT_FALSE(model.errorText().isEmpty());
  // The true argument gets past the wait after a failed later page, as a later test shows, but it
  // does not get past the offline state.
  testing_support::runTask(model.loadPage(true));
  EXPECT_EQ(script.calls.size(), 1) << "offline: no page until a refresh";
  // Three events are on show, yet no reactions were asked for: local events do not trigger those
  // requests.
  EXPECT_TRUE(script.reactionCalls.isEmpty());

  // The refresh must both leave the offline state and drop the local events, so afterwards only
  // event 9 is listed.
  script.queued = {feedPage({EventFeedItem{pagedEvent(9, 5)}}, true)};
  testing_support::runTask(model.refresh());
  EXPECT_FALSE(model.isOffline());
  EXPECT_EQ(script.calls.last().page, 1);
  EXPECT_EQ(feedIds(model), (QList<qint64>{9}));
}

TEST_F(FeedModelTest, AFailedLaterPageWaitsForTheUserInsteadOfAskingAgainAtOnce) {
  // The first page succeeds and the second fails. With entries already loaded, the failure must
  // not switch to the local events.
  script.queued = {feedPage({EventFeedItem{pagedEvent(1, 5)}}, true), std::nullopt};
  testing_support::runTask(model.loadPage());
  testing_support::runTask(model.loadPage());
  EXPECT_FALSE(model.isOffline()) << "the items stay";
  EXPECT_EQ(feedIds(model), (QList<qint64>{1}));
  EXPECT_TRUE(model.isWaitingAfterFailure());
  // Row 1 is the end row after the single entry; it carries the retry flag.
  EXPECT_TRUE(model.index(1).data(feed_rows::RetryRole).toBool());
  // The end row being laid out again (the view's fetchMore, an automatic load) asks nothing.
  EXPECT_FALSE(model.canFetchMore({}));
  // fetchMore is called although canFetchMore said no, to check that the model itself refuses as
  // well.
  model.fetchMore({});
  testing_support::runTask(model.loadPage(false));
  EXPECT_EQ(script.calls.size(), 2);
  // A scroll or a tap does.
  script.queued = {feedPage({EventFeedItem{pagedEvent(2, 5)}}, false)};
  testing_support::runTask(model.loadPage(true));
  // Page 2 is asked for twice: a failure does not move the page number on, so the retry fills the
  // gap instead of skipping to page 3.
  EXPECT_EQ(script.pageNumbers(), (QList<int>{1, 2, 2}));
  EXPECT_EQ(feedIds(model), (QList<qint64>{1, 2}));
}

TEST_F(FeedModelTest, ARefreshDuringALoadDropsTheOldPageAndFetchesPageOne) {
  script.queued = {feedPage({EventFeedItem{pagedEvent(1, 5)}}, true)};
  testing_support::runTask(model.loadPage());
  // From here on fetches stay open until release(). The loads are therefore spawned, since waiting
  // for them to finish would block the test.
  script.hold = true;
  spawn(model.loadPage(), QStringLiteral("test"));  // page 2 on its way
  bool refreshed = false;
  // The pointers are passed as parameters and not captured. Parameters are copied into the
  // coroutine's frame, while captures would be gone with the temporary lambda once the coroutine
  // is suspended.
  spawn(
      [](FeedModel* m, bool* done) -> QCoro::Task<void> {
        co_await m->refresh();
        *done = true;
      }(&model, &refreshed),
      QStringLiteral("test"));
  // Page 1 was answered before the hold, so held fetch 0 is the old page 2 and held fetch 1 is the
  // refresh's page 1. The release() indexes below follow this order.
  ASSERT_EQ(script.pageNumbers(), (QList<int>{1, 2, 1}))
      << "the refresh is not dropped by the guard";
  script.release(0, feedPage({EventFeedItem{pagedEvent(2, 5)}}, true));  // the stale page 2
  // Lets the stale answer work its way through before the list is checked.
  QTest::qWait(20);
  EXPECT_TRUE(feedIds(model).isEmpty()) << "a stale page never lands in the cleared list";
  // The end of the stale load must not clear the loading state, which now belongs to the refresh.
  EXPECT_TRUE(model.isLoading());
  script.release(1, feedPage({EventFeedItem{pagedEvent(7, 5)}}, true));
  ASSERT_TRUE(waitFor([&] { return refreshed; }));
  EXPECT_EQ(feedIds(model), (QList<qint64>{7}));
  // Only the refresh's page 1 counts. Had the stale page 2 been counted as well, the number would
  // be higher.
  EXPECT_EQ(model.nextPage(), 2);
}

TEST_F(FeedModelTest, AnAnswerThatIsNoProperPageEndsTheFeedWithNothingAppended) {
  // hasNext is true on purpose: the page not being proper must outweigh it and end the feed.
  // Unlike a failed fetch, this sets neither offline nor a retry as the outcome to wait for.
  PaginatedEvents improper = feedPage({}, true);
  improper.proper = false;
  script.queued = {feedPage({EventFeedItem{pagedEvent(1, 5)}}, true), improper};
  testing_support::runTask(model.loadPage());
  testing_support::runTask(model.loadPage());
  EXPECT_FALSE(model.hasMorePages());
  EXPECT_FALSE(model.isOffline());
  EXPECT_EQ(feedIds(model), (QList<qint64>{1}));
}

TEST_F(FeedModelTest, ClosedDuringAPageOrAReactionFetchNothingIsTouched) {
  script.hold = true;
  // Made with new and not taken from the fixture, so that it can be deleted while its load is
  // still suspended in the script.
  auto* owned = new FeedModel(feedSourcesOf(&script));
  spawn(owned->loadPage(), QStringLiteral("test"));
  delete owned;
  script.release(0, feedPage({EventFeedItem{pagedEvent(1, 5)}}, true));
  QTest::qWait(20);  // ASan reports any touch of the deleted model
  SUCCEED();
}

// Taps answered by the test: each tap's answer is held until released (none: a failure).
struct FeedTapScript {
  struct Tap {
    bool removal = false;
    QString key;
    std::shared_ptr<ChangeNotifier> gate = std::make_shared<ChangeNotifier>();
    std::optional<ReactionData> answer = {};
  };
  QList<std::shared_ptr<Tap>> taps;
  // The answer is stored before the gate is notified, because the waiting coroutine reads it as
  // soon as it resumes.
  void answer(int index, std::optional<ReactionData> data) {
    taps[index]->answer = std::move(data);
    taps[index]->gate->notifyListeners();
  }
};

// The shared pointer is taken by value, so the coroutine keeps its tap alive even if the list of
// taps is cleared. It already waits on the gate when the call returns, since QCoro tasks start at
// once; a signal sent earlier would be lost.
QCoro::Task<std::optional<ReactionData>> feedHeldTap(std::shared_ptr<FeedTapScript::Tap> tap) {
  co_await qCoro(tap->gate.get(), &ChangeNotifier::changed);
  co_return tap->answer;
}

ReactionData feedReactions(ReactionCounts counts, std::optional<QString> mine = {}) {
  return ReactionData{std::move(counts), std::move(mine)};
}

class FeedReactionBarTest : public ::testing::Test {
 protected:
  FeedTapScript script;
  // Each request is listed under its order of sending, so taps[0] is the first one sent. The
  // script is declared before the controller, and the controller before the bar that points to it.
  EventReactionsController controller{[this](bool removal, QString key) {
    script.taps << std::make_shared<FeedTapScript::Tap>(FeedTapScript::Tap{removal, key});
    return feedHeldTap(script.taps.last());
  }};
  FeedReactionBar bar{&controller, [] {}};
  // Without this setting's effect, a failed first tap would have no earlier state to return to;
  // the failure test relies on the guess being kept.
  void SetUp() override { controller.setKeepsGuessWithoutConfirmed(true); }
};

TEST_F(FeedReactionBarTest, TapsShowAtOnceInTheCountsOrderAndSendOneRequestEach) {
  const QString like = QStringLiteral("like");
  const QString fire = QStringLiteral("fire");
  struct Case {
    const char* what;
    std::optional<ReactionData> before;
    QString key;
    QStringList chips;
    QStringList texts;
    std::optional<QString> mine;
    bool removal;
  };
  // In the third case like goes from 2 to 1 and fire is added with 1. A count of 1 shows the emoji
  // alone, so both texts carry no number. In the fourth, "meh" is unknown and "sad" is negative,
  // so neither gets a chip.
  const QList<Case> cases = {
      {"no data yet: picking like", std::nullopt, like, {like}, {QStringLiteral("👍")}, like, false},
      {"taking back the only like",
       feedReactions({{like, 1}}, like),
       like,
       {},
       {},
       std::nullopt,
       true},
      {"from like (2) to fire: fire last, never sorted",
       feedReactions({{like, 2}}, like),
       fire,
       {like, fire},
       {QStringLiteral("👍"), QStringLiteral("🔥")},
       fire,
       false},
      {"server order kept, unknown keys and counts of 0 or less show nothing",
       feedReactions({{QStringLiteral("wow"), 2},
                      {QStringLiteral("meh"), 4},
                      {QStringLiteral("sad"), -1},
                      {like, 1}}),
       fire,
       {QStringLiteral("wow"), like, fire},
       {QStringLiteral("😮 2"), QStringLiteral("👍"), QStringLiteral("🔥")},
       fire,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so index 0 below is this case's own request.
    script.taps.clear();
    controller.setReactions(c.before);
    bar.handleReaction(c.key);
    EXPECT_EQ(bar.chipKeys(), c.chips);
    QStringList texts;
    for (const QString& key : bar.chipKeys()) texts << bar.chipText(key);
    EXPECT_EQ(texts, c.texts);
    // Reactions exist after any tap, even when the case began with none or took back the last one;
    // then only myType is empty.
    EXPECT_EQ(controller.reactions()->myType, c.mine);
    if (c.mine) {
      EXPECT_TRUE(bar.isHighlighted(*c.mine));
    }
    ASSERT_EQ(script.taps.size(), 1);
    EXPECT_EQ(script.taps[0]->removal, c.removal);
    if (!c.removal) {
      EXPECT_EQ(script.taps[0]->key, c.key);
    }
    // The server confirms the guess unchanged. The wait that follows matters because a tap made
    // while sending is held back, and the next case would then find no request.
    script.answer(0, controller.reactions());
    ASSERT_TRUE(waitFor([&] { return !controller.isSending(); }));
  }
}

TEST_F(FeedReactionBarTest, AFailureRestoresTheEarlierChipsOrKeepsTheGuessWhenThereWereNone) {
  const QString like = QStringLiteral("like");
  const QString fire = QStringLiteral("fire");
  controller.setReactions(feedReactions({{like, 2}}, like));
  // The tap guesses like 1 and fire 1. After the failed request, the count of 2 and the highlight
  // on like must both return.
  bar.handleReaction(fire);
  script.answer(0, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return !controller.isSending(); }));
  EXPECT_EQ(bar.chipKeys(), (QStringList{like}));
  EXPECT_EQ(bar.chipText(like), QStringLiteral("👍 2"));
  EXPECT_TRUE(bar.isHighlighted(like));

  controller.setReactions(std::nullopt);
  bar.handleReaction(like);
  // The list was not cleared in between, so this second request has index 1.
  script.answer(1, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return !controller.isSending(); }));
  EXPECT_EQ(bar.chipKeys(), (QStringList{like})) << "nothing to go back to: the guess stays";
}

TEST_F(FeedReactionBarTest, TapsAreSerialisedSoALateEarlierAnswerCannotWin) {
  const QString like = QStringLiteral("like");
  const QString fire = QStringLiteral("fire");
  // Two taps in a row before any answer: the first is sent, the second is held by the controller
  // until the first is answered.
  bar.handleReaction(like);
  bar.handleReaction(fire);
  ASSERT_EQ(script.taps.size(), 1) << "the second tap waits for the first answer";
  script.answer(0, feedReactions({{like, 1}}, like));
  ASSERT_TRUE(waitFor([&] { return script.taps.size() == 2; }));
  EXPECT_EQ(script.taps[1]->key, fire);
  script.answer(1, feedReactions({{fire, 1}}, fire));
  ASSERT_TRUE(waitFor([&] { return !controller.isSending(); }));
  // The server's last answer replaces the guess, so the earlier like is gone.
  EXPECT_EQ(bar.chipKeys(), (QStringList{fire}));
}

TEST_F(FeedReactionBarTest, OfflineTheChipsAreInertAndTheReactButtonSaysOffline) {
  // A chip must exist before going offline, since the test clicks it to show that no request is
  // sent. The comment button stays usable.
  controller.setReactions(feedReactions({{QStringLiteral("like"), 1}}));
  bar.setOffline(true);
  EXPECT_FALSE(bar.reactButton()->isEnabled());
  EXPECT_EQ(bar.reactButton()->toolTip(), QStringLiteral("Offline"));
  bar.chipButton(QStringLiteral("like"))->click();
  EXPECT_TRUE(script.taps.isEmpty());
  EXPECT_TRUE(bar.commentButton()->isEnabled());
  bar.setOffline(false);
  EXPECT_EQ(bar.reactButton()->toolTip(), QStringLiteral("Reagovat"));
}

TEST(FeedAutoRefreshTest, RunsEveryMinuteWhileOnAndNeverTwoAtOnce) {
  int runs = 0;
  bool allowed = true;
  auto gate = std::make_shared<ChangeNotifier>();
  // The refresh waits on the gate, so a run lasts until the test ends it. The second function is
  // asked whether a run may start at this moment.
  SocialFeedAutoRefreshController controller(
      [&runs, gate]() -> QCoro::Task<void> {
        ++runs;
        co_await qCoro(gate.get(), &ChangeNotifier::changed);
      },
      [&allowed] { return allowed; });
  EXPECT_FALSE(controller.isEnabled()) << "off when made";
  controller.setEnabled(true);
  EXPECT_TRUE(controller.isEnabled());
  EXPECT_EQ(controller.intervalMs(), 60'000);
  // tick() is called directly instead of waiting a minute for the timer. The first call starts a
  // run that stops at the gate; the second finds it still busy.
  controller.tick();
  controller.tick();
  EXPECT_EQ(runs, 1) << "a tick while a refresh runs is skipped";
  gate->notifyListeners();
  // The run must be over before the next tick; otherwise that tick would be skipped for being busy
  // and would prove nothing about the allowed flag.
  ASSERT_TRUE(waitFor([&] { return !controller.isBusy(); }));
  allowed = false;  // loading, or the feed no longer shown
  controller.tick();
  EXPECT_EQ(runs, 1);
  allowed = true;
  controller.tick();
  EXPECT_EQ(runs, 2);
  // Ends the second run, so no refresh is still open when the controller goes away.
  gate->notifyListeners();
  ASSERT_TRUE(waitFor([&] { return !controller.isBusy(); }));
  controller.setEnabled(false);
  EXPECT_FALSE(controller.isEnabled());
}

}  // namespace
