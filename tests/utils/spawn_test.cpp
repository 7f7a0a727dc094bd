/*
 * Checks how errors leave coroutines that nobody awaits. spawn starts a task and returns, and an
 * error thrown later reaches the one process-wide handler with the context and kind given at the
 * spawn. runTask is the opposite path: it waits for the task and hands its value or error to the
 * caller. Tasks finish only while an event loop runs, so the tests run one before they look at
 * results or end.
 */
#include "utils/spawn.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "support/run_task.h"

using testing_support::runTask;

namespace {

QCoro::Task<void> failAfterWait(int ms) {
  QTimer timer;
  timer.start(ms);
  co_await timer;
  throw std::runtime_error("late failure");
}

QCoro::Task<int> answer() { co_return 42; }

// The handler captures this scope, so the destructor has to take it out again; left installed, it
// would write into a destroyed vector.
struct HandlerScope {
  std::vector<UncaughtError> seen;
  HandlerScope() {
    setUncaughtErrorHandler([this](const UncaughtError& e) { seen.push_back(e); });
  }
  ~HandlerScope() { setUncaughtErrorHandler({}); }
};

TEST(Spawn, ErrorAfterASuspensionIsReportedWithItsContextAndKind) {
  HandlerScope handler;
  spawn(failAfterWait(5), QStringLiteral("sync"), ErrorKind::caught);
  spawn(failAfterWait(1), QStringLiteral("zone"));
  EXPECT_TRUE(handler.seen.empty());  // nothing has failed yet: both tasks are waiting

  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();

  ASSERT_EQ(handler.seen.size(), 2u);
  // The two timers may fire in either order on a busy machine.
  std::sort(handler.seen.begin(), handler.seen.end(),
            [](const UncaughtError& a, const UncaughtError& b) { return a.context > b.context; });
  // The sort is descending by context, so "zone" comes before "sync". The zone task was spawned
  // without a kind, which makes it a fatal crash.
  EXPECT_EQ(handler.seen[0].context, QStringLiteral("zone"));
  EXPECT_EQ(handler.seen[0].kind, ErrorKind::crash);
  EXPECT_TRUE(handler.seen[0].fatal);
  EXPECT_EQ(handler.seen[1].context, QStringLiteral("sync"));
  EXPECT_FALSE(handler.seen[1].fatal);
  EXPECT_EQ(handler.seen[1].message, QStringLiteral("late failure"));
}

TEST(Spawn, AThrowingHandlerIsContained) {
  setUncaughtErrorHandler([](const UncaughtError&) { throw std::runtime_error("handler broke"); });
  EXPECT_NO_THROW(
      reportUncaught(std::make_exception_ptr(std::runtime_error("x")), QStringLiteral("t")));
  setUncaughtErrorHandler({});
}

TEST(RunTask, ReturnsValuesRethrowsErrorsAndTimesOut) {
  EXPECT_EQ(runTask(answer()), 42);
  EXPECT_THROW(runTask(failAfterWait(1)), std::runtime_error);
  // The task needs 300 ms and gets 20, so the wait gives up while the task is still suspended.
  EXPECT_THROW(runTask(failAfterWait(300), std::chrono::milliseconds(20)),
               testing_support::TaskTimeout);
  // Let the abandoned task finish so its frame is freed before the test ends.
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(ExceptionText, KnownAndUnknownErrors) {
  EXPECT_EQ(exceptionText(std::make_exception_ptr(std::logic_error("bad"))), QStringLiteral("bad"));
  // A thrown int carries no what() text, so the fallback is used, as it is for a null pointer.
  EXPECT_EQ(exceptionText(std::make_exception_ptr(7)), QStringLiteral("Unknown error"));
  EXPECT_EQ(exceptionText(nullptr), QStringLiteral("Unknown error"));
}

}  // namespace
