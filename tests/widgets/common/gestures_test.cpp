// Swipe-to-dismiss with its asynchronous confirmation, and pull to refresh.

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

#include "support/run_task.h"
#include "utils/change_notifier.h"
#include "widget_test_support.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/swipe_dismiss_card.h"

using testing_support::runTask;
using widget_test::sendMouse;
using widget_test::waitFor;

namespace {

// The timer lives in the coroutine's own frame, so the answer can only arrive through the event
// loop, after the caller already holds the pending task.
QCoro::Task<bool> answerLater(bool answer, int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
  co_return answer;
}

// The three events go out back to back, so the drag is over before the event loop runs again. A
// positive `dx` is a StartToEnd swipe; -200 drags from x = 200 to 0.
void swipe(SwipeDismissCard* card, double dx) {
  sendMouse(card, QEvent::MouseButtonPress, QPointF(200, 20));
  sendMouse(card, QEvent::MouseMove, QPointF(200 + dx, 20));
  sendMouse(card, QEvent::MouseButtonRelease, QPointF(200 + dx, 20), Qt::LeftButton, Qt::NoButton);
}

class SwipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card = new SwipeDismissCard(new QLabel(QStringLiteral("Karta")));
    card->resize(400, 60);
    card->show();
    QObject::connect(card, &SwipeDismissCard::dismissed,
                     [this](DismissDirection d) { dismissed << d; });
    QObject::connect(card, &SwipeDismissCard::restored, [this] { ++restored; });
  }
  // A test that deletes the card itself must set the pointer to null, or it would be deleted twice
  // here.
  void TearDown() override { delete card; }
  SwipeDismissCard* card = nullptr;
  QList<DismissDirection> dismissed;
  int restored = 0;
};

TEST_F(SwipeTest, ANoSpringsBackAndAYesDismisses) {
  int asked = 0;
  bool answer = false;
  // The callback reads `answer` by reference, so setting it to true later changes the reply
  // without a new callback; the coroutine gets its own copy.
  card->setConfirmDismiss([&](DismissDirection) {
    ++asked;
    return answerLater(answer, 30);
  });
  swipe(card, -100);  // under 40 % of 400: not asked
  ASSERT_TRUE(waitFor([&] { return card->offset() == 0; }));
  EXPECT_EQ(asked, 0);

  // 200 of 400 is 50 %, past the 40 % mark, so the question is already pending when `swipe`
  // returns.
  swipe(card, -200);
  EXPECT_TRUE(card->isConfirming());
  swipe(card, 200);  // ignored while the confirmation runs
  ASSERT_TRUE(waitFor([&] { return restored == 1 && card->offset() == 0; }));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dismissed.isEmpty());
  EXPECT_TRUE(card->isVisible());

  answer = true;
  swipe(card, 250);
  ASSERT_TRUE(waitFor([&] { return !dismissed.isEmpty(); }));
  EXPECT_EQ(dismissed, QList<DismissDirection>{DismissDirection::StartToEnd});
  EXPECT_FALSE(card->isVisible());
}

TEST_F(SwipeTest, DeleteKeyAsksTooAndAFailingConfirmationKeepsTheCard) {
  // Without a co_await or co_return this lambda is a plain function: the exception leaves the call
  // itself, before there is a task to await.
  card->setConfirmDismiss(
      [](DismissDirection) -> QCoro::Task<bool> { throw std::runtime_error("offline"); });
  QTest::keyClick(card, Qt::Key_Delete);
  ASSERT_TRUE(waitFor([&] { return restored == 1 && card->offset() == 0; }));
  EXPECT_TRUE(dismissed.isEmpty());
  // An empty function takes the confirmation away, so the next Delete dismisses without asking.
  card->setConfirmDismiss({});
  QTest::keyClick(card, Qt::Key_Delete);
  ASSERT_TRUE(waitFor([&] { return !dismissed.isEmpty(); }));
  EXPECT_EQ(dismissed.first(), DismissDirection::EndToStart);
}

TEST_F(SwipeTest, ACardDestroyedWhileConfirmingIsNotTouched) {
  card->setConfirmDismiss([](DismissDirection) { return answerLater(true, 50); });
  swipe(card, -300);
  delete card;
  card = nullptr;
  QTest::qWait(120);  // the answer arrives for a gone card (ASan watches)
}

class PullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = new QListWidget();
    for (int i = 0; i < 50; ++i) list->addItem(QStringLiteral("row %1").arg(i));
    pull = std::make_unique<PullToRefresh>(list);
    pull->resize(300, 300);
    pull->show();
    QApplication::processEvents();
    // Also a plain function, not a coroutine: the count rises at the call, and the task returned
    // stays pending until the gate signals.
    pull->setOnRefresh([this]() -> QCoro::Task<void> {
      ++refreshes;
      return waitGate(&gate);
    });
  }
  // Static, with the gate passed as a pointer, so the suspended frame depends on no lambda
  // capture. Only a signal sent after the wait has begun ends it.
  static QCoro::Task<void> waitGate(ChangeNotifier* gate) {
    co_await qCoro(gate, &ChangeNotifier::changed);
  }
  // Moves in steps of 20 px: `drag(60)` sends y = 20, 40, 60 and 80, then releases at 80.
  void drag(double dy) {
    QWidget* viewport = list->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, QPointF(100, 20));
    for (double y = 20; y <= 20 + dy; y += 20)
      sendMouse(viewport, QEvent::MouseMove, QPointF(100, y));
    sendMouse(viewport, QEvent::MouseButtonRelease, QPointF(100, 20 + dy), Qt::LeftButton,
              Qt::NoButton);
  }
  QListWidget* list = nullptr;
  std::unique_ptr<PullToRefresh> pull;
  ChangeNotifier gate;
  int refreshes = 0;
};

TEST_F(PullTest, PullingPastTheThresholdAtTheTopRefreshesOnce) {
  drag(60);  // 60 × 0.6 resistance: short of the threshold
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(pull->pullDistance(), 0);

  // With the same resistance 200 px count as 120, where the drag before counted as 36.
  drag(200);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pull->isRefreshing());
  drag(200);
  EXPECT_EQ(refreshes, 1) << "one refresh at a time";
  gate.notifyListeners();
  ASSERT_TRUE(waitFor([&] { return !pull->isRefreshing(); }));

  // The first refresh has to be over by now, or the unchanged count would only show again that one
  // runs at a time.
  list->verticalScrollBar()->setValue(10);
  drag(200);
  EXPECT_EQ(refreshes, 1) << "only from the top";
}

TEST_F(PullTest, RefreshFromCodeWaitsForTheTaskAndPassesItsFailureOn) {
  auto task = pull->refresh();
  EXPECT_TRUE(pull->isRefreshing());
  // The gate opens before `runTask` blocks on the task, since nothing would open it afterwards.
  gate.notifyListeners();
  runTask(std::move(task));
  EXPECT_FALSE(pull->isRefreshing());

  pull->setOnRefresh([]() -> QCoro::Task<void> { throw std::runtime_error("down"); });
  EXPECT_THROW(runTask(pull->refresh()), std::runtime_error);
  EXPECT_FALSE(pull->isRefreshing());
}

}  // namespace
