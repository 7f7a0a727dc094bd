#include "qorm/util/background_threads.h"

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

ThreadPark& park() {
  static ThreadPark* threads = new ThreadPark;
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

}  // namespace qorm
