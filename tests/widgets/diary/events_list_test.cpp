// The events list against scripted pages: paging, the filter's loading on, offline mode, the
// load generation of a refresh, and what the screen shows.

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QListView>
#include <QMenu>
#include <QScrollBar>

#include "screens/diary/diary_screens_env.h"
#include "screens/diary/events_list_screen.h"
#include "support/scripted_pages.h"
#include "utils/change_notifier.h"
#include "utils/spawn.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/diary/event_origin_filter_menu.h"
#include "widgets/diary/event_row_delegate.h"
#include "widgets/diary/events_list_model.h"

using diary_test::waitFor;
using testing_support::pagedEvent;
using testing_support::ScriptedPages;

namespace {

// Sets the events and hasNext and leaves the rest of the pagination at its defaults, so a test
// steers the paging through hasNext.
PaginatedEvents page(QList<std::shared_ptr<Event>> events, bool hasNext) {
  PaginatedEvents p;
  p.events = std::move(events);
  p.pagination.hasNext = hasNext;
  return p;
}

// Event 2 has reactions and other events get nullopt, which stands for a failed request. "wow"
// comes before "like" on purpose, to show that the given order is kept.
QCoro::Task<std::optional<ReactionCounts>> scriptedReactions(qint64 eventId) {
  if (eventId == 2)
    co_return ReactionCounts{{QStringLiteral("wow"), 1}, {QStringLiteral("like"), 2}};
  co_return std::nullopt;
}

// The sources hold a plain pointer, so `pages` must outlive the model built from them. The year
// and the local events are read at the time of the call, which lets a test change them after the
// model exists.
EventsListModel::Sources sourcesOf(ScriptedPages* pages) {
  EventsListModel::Sources s;
  s.fetchPage = [pages](int number, std::optional<int> year) { return pages->fetch(number, year); };
  s.fetchReactions = [pages](qint64 id) {
    pages->reactionCalls << id;
    return scriptedReactions(id);
  };
  s.localEvents = [pages](std::optional<int>) { return pages->local; };
  s.selectedYear = [pages] { return pages->year; };
  return s;
}

QList<qint64> ids(const QList<std::shared_ptr<Event>>& events) {
  QList<qint64> out;
  for (const auto& e : events) out << e->nId;
  return out;
}

class EventsListModelTest : public ::testing::Test {
 protected:
  // Declared before the model, which is built from its address and has to be destroyed first.
  ScriptedPages pages;
  EventsListModel model{sourcesOf(&pages)};
};

TEST_F(EventsListModelTest, OnePageAtATimeAndReactionsInTheServersOrder) {
  // While `hold` is set, a fetch stays open until release() answers it, so the test can look at
  // the model in the middle of a load.
  pages.hold = true;
  spawn(model.loadPage(), QStringLiteral("test"));
  spawn(model.loadPage(), QStringLiteral("test"));
  EXPECT_FALSE(model.canFetchMore({}));
  // The second loadPage() found a load running and sent no request of its own.
  ASSERT_EQ(pages.calls.size(), 1);
  EXPECT_EQ(pages.calls[0].year, 2026);
  pages.release(0, page({pagedEvent(1, 5), pagedEvent(2, 5)}, true));
  ASSERT_TRUE(waitFor([&] { return !model.isLoading(); }));
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{1, 2}));
  EXPECT_EQ(model.rowCount(), 3) << "two events and the end row";
  EXPECT_EQ(model.nextPage(), 2);
  // Reactions are fetched apart from the page and may arrive after the loading has ended, hence a
  // wait of their own.
  ASSERT_TRUE(waitFor([&] { return model.reactionCounts(2).has_value(); }));
  EXPECT_EQ(model.index(1).data(event_rows::ReactionLineRole).toString(),
            QStringLiteral("\U0001F62E \U0001F44D2"));
  EXPECT_FALSE(model.reactionCounts(1)) << "a failed reaction request leaves no line";
}

TEST_F(EventsListModelTest, AFilterLoadsOnUntilAMatchOrTheLastPage) {
  // The second argument of pagedEvent decides the origin: 0 fails the users filter and 7 passes
  // it. Pages 1 and 2 hold no match, so the model goes on by itself to page 3, where event 3
  // matches.
  pages.queued = {page({pagedEvent(1, 0)}, true), page({pagedEvent(2, 0)}, true),
                  page({pagedEvent(3, 7), pagedEvent(4, 0)}, true)};
  model.setOriginFilter(EventOriginFilter::users);
  testing_support::runTask(model.loadPage());
  ASSERT_TRUE(waitFor([&] { return pages.calls.size() == 3 && !model.isLoading(); }));
  // Leaves time for a fourth request that should not come, since page 3 still says that more pages
  // follow.
  QTest::qWait(50);
  EXPECT_EQ(pages.calls.size(), 3) << "a matching event stops the loading on";
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{3}));

  ScriptedPages only;
  // Here the second page is the last one, so the search ends after two calls without a match, and
  // not even the end row remains.
  only.queued = {page({pagedEvent(1, 0)}, true), page({pagedEvent(2, 0)}, false)};
  EventsListModel systemOnly(sourcesOf(&only));
  systemOnly.setOriginFilter(EventOriginFilter::users);
  testing_support::runTask(systemOnly.loadPage());
  ASSERT_TRUE(waitFor([&] { return !systemOnly.hasMorePages(); }));
  EXPECT_EQ(only.calls.size(), 2);
  EXPECT_TRUE(systemOnly.visibleEvents().isEmpty());
  EXPECT_EQ(systemOnly.rowCount(), 0);
}

TEST_F(EventsListModelTest, OfflineOnlyWhenTheFirstPageOfASequenceFails) {
  // Event 2 has no time. Sorting gives 3 (5 July), 1 (1 July), then 2.
  pages.local = {pagedEvent(1, 5, QStringLiteral("2026-07-01 10:00:00")), pagedEvent(2, 5),
                 pagedEvent(3, 5, QStringLiteral("2026-07-05 10:00:00"))};
  // A queued nullopt makes the fetch fail. As it is the first page, the model turns to the local
  // events.
  pages.queued = {std::nullopt};
  testing_support::runTask(model.loadPage());
  EXPECT_TRUE(model.isOffline());
  EXPECT_FALSE(model.hasMorePages());
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{3, 1, 2})) << "newest first, undated last";
  EXPECT_TRUE(pages.reactionCalls.isEmpty());
  EXPECT_FALSE(model.canFetchMore({}));

  // A refresh tries the server again from page 1 and leaves offline mode.
  pages.queued = {page({pagedEvent(9, 5)}, true), std::nullopt};
  // Takes the first queued answer. The nullopt behind it is left for the next loadPage(), which
  // asks for page 2.
  testing_support::runTask(model.refresh());
  EXPECT_FALSE(model.isOffline());
  EXPECT_EQ(pages.calls.last().page, 1);
  // A later page that fails keeps the list and waits for the user: no automatic retry.
  testing_support::runTask(model.loadPage());
  EXPECT_FALSE(model.isOffline());
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{9}));
  EXPECT_TRUE(model.isWaitingAfterFailure());
  EXPECT_FALSE(model.canFetchMore({}));
  const qsizetype calls = pages.calls.size();
  // After a failure loadPage(false) sends nothing, while loadPage(true) below is the retry the
  // user asks for. Without this difference a list standing at its end would repeat the failing
  // request again and again.
  testing_support::runTask(model.loadPage(false));
  EXPECT_EQ(pages.calls.size(), calls);
  EXPECT_TRUE(model.index(1).data(event_rows::RetryRole).toBool());
  pages.queued = {page({pagedEvent(10, 5)}, false)};
  testing_support::runTask(model.loadPage(true));
  // The page number did not move on with the failure, so the retry asks for page 2 again and no
  // events are skipped.
  EXPECT_EQ(pages.calls.last().page, 2);
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{9, 10}));
  EXPECT_EQ(model.rowCount(), 2) << "no end row after the last page";
}

TEST_F(EventsListModelTest, ARefreshDuringALoadDropsTheOldPageAndFetchesPageOne) {
  pages.queued = {page({pagedEvent(1, 5)}, true)};
  testing_support::runTask(model.loadPage());
  // Set after the first page has been answered from the queue, so release() counts from the later
  // requests: release(0) answers calls[1], the old page 2, and release(1) answers calls[2], the
  // page 1 of the refresh.
  pages.hold = true;
  spawn(model.loadPage(), QStringLiteral("test"));  // page 2 on its way
  bool refreshed = false;
  spawn(
      [](EventsListModel* m, bool* done) -> QCoro::Task<void> {
        co_await m->refresh();
        *done = true;
      }(&model, &refreshed),
      QStringLiteral("test"));
  ASSERT_EQ(pages.calls.size(), 3);
  EXPECT_EQ(pages.calls[1].page, 2);
  EXPECT_EQ(pages.calls[2].page, 1) << "the refresh fetches page 1 at once";
  pages.release(0, page({pagedEvent(2, 5)}, true));  // the old page 2 answers late
  QTest::qWait(20);
  EXPECT_TRUE(model.visibleEvents().isEmpty()) << "the old page never lands in the new list";
  // The late answer belongs to the load before the refresh, so it must not end the loading state
  // of the new one either.
  EXPECT_TRUE(model.isLoading());
  pages.release(1, page({pagedEvent(7, 5)}, true));
  ASSERT_TRUE(waitFor([&] { return refreshed; }));
  EXPECT_EQ(ids(model.visibleEvents()), (QList<qint64>{7}));
  EXPECT_EQ(model.nextPage(), 2);
}

class EventsListScreenTest : public diary_test::DiaryScreensEnv {
 protected:
  // Opens the screen on the scripted pages and the fixture's own settings notifier.
  // `detailChanges` is what the detail answers when it closes: true tells the list that something
  // changed and makes it reload.
  EventsListScreen* open(bool detailChanges = false) {
    EventsListScreen::Services services;
    services.model = sourcesOf(&pages);
    services.settings = &settings;
    services.openDetail = [this, detailChanges](std::shared_ptr<Event> e) {
      opened << e->nId;
      return answerDetail(detailChanges);
    };
    return push(new EventsListScreen(services));
  }
  static QCoro::Task<bool> answerDetail(bool changed) { co_return changed; }
  ScriptedPages pages;
  ChangeNotifier settings;
  QList<qint64> opened;
};

TEST_F(EventsListScreenTest, EmptyViewsNameTheFilterAndOfflineTheTitle) {
  pages.queued = {page({}, false)};
  EventsListScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return !screen->emptyText().isEmpty(); }));
  EXPECT_EQ(screen->emptyText(), QStringLiteral("Žádné události pro filtr Vše"));
  EXPECT_EQ(screen->title(), QStringLiteral("Všechny události"));
  // Entry 2 of the menu is the system filter and entry 1 the users filter. Changing it renames the
  // empty view without another page being queued.
  screen->filterMenu()->filterMenu()->actions()[2]->trigger();
  EXPECT_EQ(screen->filterMenu()->badgeText(), QStringLiteral("S"));
  EXPECT_EQ(screen->emptyText(), QStringLiteral("Žádné události pro filtr Systém"));
  screen->filterMenu()->filterMenu()->actions()[1]->trigger();
  EXPECT_EQ(screen->emptyText(), QStringLiteral("Žádné události pro filtr Uživatelé"));

  pages.queued = {std::nullopt};  // the server is gone, and the local copy is empty
  testing_support::runTask(screen->pullToRefresh()->refresh());
  EXPECT_EQ(screen->title(), QStringLiteral("Všechny události (offline)"));
  EXPECT_EQ(screen->emptyText(), QStringLiteral("Žádné události pro filtr Uživatelé"));
}

TEST_F(EventsListScreenTest, YearChangesAndATrueDetailResultReloadFromPageOne) {
  QList<std::shared_ptr<Event>> many;
  for (int i = 1; i <= 30; ++i) many << pagedEvent(i, 5);
  pages.queued = {page(many, true)};
  EventsListScreen* screen = open(true);
  ASSERT_TRUE(waitFor([&] { return screen->model()->visibleEvents().size() == 30; }));
  // The checks below count from here, so they do not depend on how many requests the opening took.
  const qsizetype before = pages.calls.size();

  settings.notifyListeners();  // the same year: nothing happens
  QTest::qWait(20);
  EXPECT_EQ(pages.calls.size(), before);
  pages.queued = {page({pagedEvent(40, 5)}, true)};
  // The year has to change before the notification, because the screen compares it when notified
  // and ignores a notification with the same year.
  pages.year = 2025;
  settings.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return pages.calls.size() == before + 1; }));
  EXPECT_EQ(pages.calls[before].page, 1);
  EXPECT_EQ(pages.calls[before].year, 2025);
  ASSERT_TRUE(waitFor([&] { return ids(screen->model()->visibleEvents()) == QList<qint64>{40}; }));

  pages.queued = {page({pagedEvent(41, 5)}, true)};
  // Row 0 is event 40 after the change of year. Its detail answers true, so the list starts over
  // and event 41 replaces it instead of joining it.
  testing_support::runTask(screen->openRow(0));
  EXPECT_EQ(opened, (QList<qint64>{40}));
  EXPECT_EQ(pages.calls.last().page, 1);
  EXPECT_EQ(ids(screen->model()->visibleEvents()), (QList<qint64>{41}));
}

TEST_F(EventsListScreenTest, TheNextPageIsAskedForNearTheEnd) {
  QList<std::shared_ptr<Event>> many;
  for (int i = 1; i <= 50; ++i) many << pagedEvent(i, 5);
  pages.queued = {page(many, true)};
  EventsListScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return screen->model()->visibleEvents().size() == 50; }));
  QTest::qWait(50);
  ASSERT_EQ(pages.calls.size(), 1) << "the first page fills the view";
  QScrollBar* bar = screen->listView()->verticalScrollBar();
  pages.queued = {page({pagedEvent(51, 5)}, false)};
  // 250 pixels before the end is still too far to ask for more and 150 is near enough, so the
  // threshold lies between the two. The answer is queued first because the scrolling itself may
  // trigger the fetch.
  bar->setValue(bar->maximum() - 250);
  QTest::qWait(20);
  EXPECT_EQ(pages.calls.size(), 1);
  bar->setValue(bar->maximum() - 150);
  ASSERT_TRUE(waitFor([&] { return pages.calls.size() == 2; }));
  EXPECT_EQ(pages.calls[1].page, 2);
}

// The room for the add button lies past the last row: the rows reach the view's bottom edge while
// scrolling, and the end of the list scrolls clear of the button.
TEST_F(EventsListScreenTest, TheRoomForTheAddButtonComesAfterTheLastRow) {
  QList<std::shared_ptr<Event>> many;
  for (int i = 1; i <= 30; ++i) many << pagedEvent(i, 5);
  // No further page means no end row, so the last row is event 30 itself.
  pages.queued = {page(many, false)};
  EventsListScreen* screen = open();
  screen->window()->resize(480, 800);
  ASSERT_TRUE(waitFor([&] { return screen->model()->visibleEvents().size() == 30; }));
  QListView* list = screen->listView();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));
  // The viewport reaches down to the edge of the view's contents, so the room for the button
  // cannot come from a margin below the viewport.
  EXPECT_EQ(list->viewport()->geometry().bottom(), list->contentsRect().bottom())
      << "a blank band under the rows";

  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  const QAbstractItemModel* rows = list->model();
  const QRect last = list->visualRect(rows->index(rows->rowCount() - 1, 0));
  // visualRect() is in viewport coordinates. With the list scrolled to its end, a viewport 600
  // pixels high would need the last row to end at 512 or above.
  EXPECT_LE(last.bottom(), list->viewport()->height() - 88) << "the button covers the last row";
}

}  // namespace
