#pragma once
// Periodic background synchronisation by the operating system. The desktop has no such scheduler
// (the application syncs while it runs), so initialize and registerPeriodicSync complete at once
// and callbackDispatcher registers nothing; handleTask, the handler a scheduler would run, works
// on its own services and can be run directly.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class BackgroundSyncService {
 public:
  // Receives each line of the handler (log name "BackgroundSync"); the default prints it.
  using LogSink = std::function<void(const QString& line)>;

  static QCoro::Task<void> initialize() { co_return; }
  static QCoro::Task<void> registerPeriodicSync() { co_return; }

  // The entry of a background run: registers the task handler with the platform's scheduler.
  // Nothing to register with on the desktop.
  static void callbackDispatcher() {}

  // One background run for the task `taskName` (its input is not used): builds a service graph of
  // its own, and unless nobody is signed in runs one sync without a year. True ("done") also when
  // the run ended in an error result or nobody is signed in; false when building the services or
  // the run failed. A task started while another one runs joins that run and ends with its
  // outcome; the lines after its start line go to the first task's sink.
  static QCoro::Task<bool> handleTask(QString taskName, LogSink log = {});
};
