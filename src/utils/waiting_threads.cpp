#include "utils/waiting_threads.h"

#include <QThreadPool>

QThreadPool& waitingThreads() {
  // Waiting costs no core: a few threads, whatever the machine. Destroyed at the process's end, it
  // waits for the calls still out (each has its own time-out).
  static QThreadPool pool;
  static const bool sized = [] {
    pool.setMaxThreadCount(4);
    return true;
  }();
  (void)sized;
  return pool;
}
