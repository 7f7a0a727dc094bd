// BackgroundThreads: runs the engine's background work (compaction copies, closing a replaced
// file) on threads that are kept for the next task instead of being started for each one.
//
// Why: starting and ending a thread costs the starting thread some tens of microseconds, and a
// box that keeps replacing its records compacts every few hundred writes, twice a thread each
// time.
//
// Contract:
// - run(task) starts the task at once on a thread of its own: a parked one, or a new one when
//   none is parked. Tasks never wait for each other. A thread parks for a while after its task
//   and then ends. Throws std::system_error when a new thread is needed and cannot be started;
//   the task has then not run.
// - The task must not throw. Whoever waits for it keeps its own completion (see the callers).
// - Parked threads hold no resources of the caller; the process may end while they are parked.
// - Fork-safe: a forked child starts threads of its own for its tasks (the parked ones stay the
//   parent's), also when it was forked while the parent's first task was being started.
#pragma once

#include <functional>

namespace qorm {

class BackgroundThreads {
 public:
  static void run(std::function<void()> task);
  // How many threads are parked now, each ready to take a task; for tests, which must know that a
  // thread has parked before they can show that the next task goes to it.
  static int parkedCount();
};

}  // namespace qorm
