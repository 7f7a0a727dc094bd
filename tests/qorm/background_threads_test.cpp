#include "qorm/util/background_threads.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

namespace qorm::test {
namespace {

// Whether `count` threads are parked before a generous deadline; a thread parks once its task has
// returned, which on a loaded machine can take a while.
bool waitForParked(int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (BackgroundThreads::parkedCount() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A compaction copy that waits on a slow disk must not hold up another box's work, and a thread
// kept from an earlier task takes the next one.
TEST(BackgroundThreads, ATaskNeverWaitsForAnotherAndParkedThreadsAreReused) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Each promise is shared with its task: set_value may still touch it once the waiter is woken.
  using Ran = std::shared_ptr<std::promise<std::thread::id>>;
  Ran blockedRan = std::make_shared<Ran::element_type>();
  auto blocked = blockedRan->get_future();
  BackgroundThreads::run([blockedRan, released] {
    blockedRan->set_value(std::this_thread::get_id());
    released.wait();
  });
  const auto blockedThread = blocked.get();

  Ran otherRan = std::make_shared<Ran::element_type>();
  auto other = otherRan->get_future();
  BackgroundThreads::run([otherRan] { otherRan->set_value(std::this_thread::get_id()); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the second task waited for the first";
  const auto otherThread = other.get();
  EXPECT_NE(otherThread, blockedThread);
  release.set_value();

  // A thread parks after its task, and the next task runs on a parked one: the three threads that
  // ran so far are all there is (which of them parked last depends on when each was woken).
  auto ranOn = [] {
    Ran ran = std::make_shared<Ran::element_type>();
    auto id = ran->get_future();
    BackgroundThreads::run([ran] { ran->set_value(std::this_thread::get_id()); });
    return id.get();
  };
  std::set<std::thread::id> known{blockedThread, otherThread};
  known.insert(ranOn());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(waitForParked(static_cast<int>(known.size()))) << "round " << i;
    const auto next = ranOn();
    EXPECT_TRUE(known.contains(next)) << "round " << i << ": a new thread was started";
  }
}

// A child forked while threads are parked has none of them: its tasks (a compaction's copy) must
// get threads of its own instead of being handed to a parked thread that only the parent has.
// The child starts a thread after a fork of a process with threads: under ThreadSanitizer, which
// refuses that by default, run with TSAN_OPTIONS=die_after_fork=0.
TEST(BackgroundThreads, AForkedChildRunsItsTasks) {
  auto ranOnce = std::make_shared<std::promise<void>>();
  auto once = ranOnce->get_future();
  BackgroundThreads::run([ranOnce] { ranOnce->set_value(); });
  once.wait();
  ASSERT_TRUE(waitForParked(1));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    BackgroundThreads::run([ran] { ran->set_value(); });
    ::_exit(done.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's task never ran";

  // The parent's parked threads still serve it.
  auto ranAfter = std::make_shared<std::promise<void>>();
  auto after = ranAfter->get_future();
  BackgroundThreads::run([ranAfter] { ranAfter->set_value(); });
  EXPECT_EQ(after.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace qorm::test
