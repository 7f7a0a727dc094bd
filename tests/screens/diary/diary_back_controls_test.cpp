// The dashboard's lists pushed over it each show a back control, and pressing it goes back to the
// dashboard: the events list, the noticeboard and the pending changes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <functional>

#include "screens/diary/diary_screens_env.h"
#include "screens/diary/events_list_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/feed/social_feed_screen.h"
#include "support/scripted_pages.h"
#include "widgets/common/back_button.h"

using diary_test::waitFor;

namespace {

QCoro::Task<std::optional<ReactionCounts>> backControlsNoCounts(qint64) { co_return std::nullopt; }
QCoro::Task<std::optional<ReactionData>> backControlsNoReactions(qint64) { co_return std::nullopt; }
QCoro::Task<PaginatedEvents> backControlsEmptyPage(int, std::optional<int>) {
  co_return PaginatedEvents{};
}

class DiaryBackControlsTest : public diary_test::DiaryScreensEnv {
 public:
  // Each makes one of the lists; public, as the cases name them.
  QWidget* eventsList() {
    EventsListScreen::Services s;
    s.model.fetchPage = backControlsEmptyPage;
    s.model.fetchReactions = backControlsNoCounts;
    s.model.localEvents = [](std::optional<int>) { return QList<std::shared_ptr<Event>>{}; };
    s.model.selectedYear = [] { return std::optional<int>(2026); };
    return new EventsListScreen(s);
  }
  QWidget* feed() {
    SocialFeedScreen::Services s;
    s.model.fetchPage = backControlsEmptyPage;
    s.model.fetchReactions = backControlsNoReactions;
    s.model.localEvents = [](std::optional<int>) { return QList<std::shared_ptr<Event>>{}; };
    s.model.selectedYear = [] { return std::optional<int>(2026); };
    return new SocialFeedScreen(s);
  }
  QWidget* pending() {
    PendingChangesScreen::Services s;
    // The page borrows the fixture's provider, which TearDown resets after it has closed the
    // window.
    s.data = data.get();
    s.selectedYear = [] { return std::optional<int>(2026); };
    s.requestSync = [](std::optional<int>) {};
    return new PendingChangesScreen(s);
  }
};

TEST_F(DiaryBackControlsTest, EachListPushedFromTheDashboardShowsABackControlThatPops) {
  struct Case {
    const char* location;
    // Holds a pointer to a member function; std::function takes the first argument as the object,
    // so make(this) runs the builder on the running test.
    std::function<QWidget*(DiaryBackControlsTest*)> make;
  };
  const Case cases[] = {
      {"/home/events", &DiaryBackControlsTest::eventsList},
      {"/home/feed", &DiaryBackControlsTest::feed},
      {"/home/pending", &DiaryBackControlsTest::pending},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    QWidget* page = c.make(this);
    // A round ends with home alone on the stack, so the next page is again pushed straight over
    // it.
    navigator->push(page, QString::fromLatin1(c.location));
    QApplication::processEvents();
    BackButton* back = nullptr;
    for (BackButton* found : page->findChildren<BackButton*>()) {
      // isVisible() needs the ancestors shown too, hence the push and the processed events before
      // it. With several visible controls the last one found is used.
      if (found->isVisible()) back = found;
    }
    ASSERT_NE(back, nullptr) << "a visible back control";
    EXPECT_FALSE(back->accessibleName().isEmpty());
    EXPECT_GE(back->width(), 24);
    // The control may sit in nested widgets, so its corner is mapped to the page before the check
    // that it lies wholly inside.
    EXPECT_TRUE(page->rect().contains(QRect(back->mapTo(page, QPoint(0, 0)), back->size())));
    // The title beside it keeps clear of the control and of its focus ring.
    const QRect backAt(back->mapTo(page, QPoint(0, 0)), back->size());
    const QLabel* title = nullptr;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
      const QRect at(label->mapTo(page, QPoint(0, 0)), label->size());
      // The title starts right of the control's left edge and has its vertical centre strictly
      // within the control's height. For a control from y 8 to 47, a label centred at 28 counts
      // and one centred at 60 does not.
      if (label->isVisible() && !label->text().isEmpty() && at.left() > backAt.left() &&
          at.center().y() > backAt.top() && at.center().y() < backAt.bottom()) {
        title = label;
        break;
      }
    }
    ASSERT_NE(title, nullptr) << "a title beside the back control";
    // QRect::right() is the last column inside the rectangle, hence the + 1. A control with left 4
    // and width 40 has right() 43, so the title may start at x 50 at the earliest: 50 - 44 = 6.
    EXPECT_GE(title->mapTo(page, QPoint(0, 0)).x() - (backAt.right() + 1), 6);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return navigator->pages().size() == 1; }));
    EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("home"));
  }
}

}  // namespace
