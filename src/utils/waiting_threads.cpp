#include "utils/waiting_threads.h"

#include <QThreadPool>

namespace {

// Waiting costs no core: a few threads, whatever the machine.
struct WaitingPool : QThreadPool {
  WaitingPool() { setMaxThreadCount(4); }
};

}  // namespace

QThreadPool& waitingThreads() {
  // Destroyed at the process's end, it waits for the calls still out (each has its own time-out).
  static WaitingPool pool;
  return pool;
}
