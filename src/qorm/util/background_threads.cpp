#include "qorm/util/background_threads.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qorm {

namespace {

constexpr auto kParkedFor = std::chrono::seconds(30);

// A parked thread's place: the next task is handed to it here.
struct ParkedThread {
  std::condition_variable wake;
  std::function<void()> task;
  bool handed = false;
};

struct ThreadPark {
  std::mutex mutex;
  std::vector<ParkedThread*> parked;
};

// Never destroyed: parked threads may still wait on it while the process ends.
union ParkStorage {
  constexpr ParkStorage() : park() {}
  ~ParkStorage() {}
  ThreadPark park;
};

// Constant-initialized, so that nothing is made on first use: a park made by the first task's
// thread (a function-local static, say) could be half made, its guard held, when another thread
// forks, and the child would wait for that guard forever.
constinit ParkStorage parkStorage;

ThreadPark& park() { return parkStorage.park; }

// A forked child has only the thread that forked: the parked threads are the parent's, and a task
// handed to one of them would never run. The park is held across the fork, so that its list is
// whole in the child, which then forgets the threads it does not have.
void holdParkForFork() { park().mutex.lock(); }
void releaseParkInParent() { park().mutex.unlock(); }
void releaseParkInChild() {
  ThreadPark& threads = park();
  threads.parked.clear();
  threads.mutex.unlock();
}

// Registered while the program loads, before any of its tasks (the only users of the park) can
// have run.
[[maybe_unused]] const int parkForkHandlers =
    ::pthread_atfork(holdParkForFork, releaseParkInParent, releaseParkInChild);

void serve(std::function<void()> task) {
  ThreadPark& threads = park();
  for (;;) {
    task();
    task = nullptr;
    ParkedThread place;
    std::unique_lock lock(threads.mutex);
    threads.parked.push_back(&place);
    if (!place.wake.wait_for(lock, kParkedFor, [&] { return place.handed; })) {
      std::erase(threads.parked, &place);
      return;
    }
    task = std::move(place.task);
  }
}

}  // namespace

void BackgroundThreads::run(std::function<void()> task) {
  ThreadPark& threads = park();
  {
    std::lock_guard lock(threads.mutex);
    if (!threads.parked.empty()) {
      ParkedThread* place = threads.parked.back();
      threads.parked.pop_back();
      place->task = std::move(task);
      place->handed = true;
      place->wake.notify_one();
      return;
    }
  }
  std::thread(serve, std::move(task)).detach();
}

int BackgroundThreads::parkedCount() {
  ThreadPark& threads = park();
  std::lock_guard lock(threads.mutex);
  return static_cast<int>(threads.parked.size());
}

}  // namespace qorm
