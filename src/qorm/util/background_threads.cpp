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

// Never destroyed: parked threads may still wait on it while the process ends.
struct ThreadPark {
  std::mutex mutex;
  std::vector<ParkedThread*> parked;
};

ThreadPark& park();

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

ThreadPark& park() {
  static ThreadPark* threads = [] {
    auto* made = new ThreadPark;
    ::pthread_atfork(holdParkForFork, releaseParkInParent, releaseParkInChild);
    return made;
  }();
  return *threads;
}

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
