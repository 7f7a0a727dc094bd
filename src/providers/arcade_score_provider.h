#pragma once
// Arcade leaderboards and the user's own results, as the game screens show them.
//
// So far only the construction exists: empty leaderboards and results; nothing is loaded.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ArcadeScoreService;

class ArcadeScoreProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ArcadeScoreProvider(ArcadeScoreService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service) {}

  ArcadeScoreService* service() const { return _service; }
  // -- pending changes screen: what it reads (stand-in values until the queue lands) --
  // Unsent results.
  int pendingCount() const { return 0; }
  // A syncPending run is under way.
  bool isSyncing() const { return false; }
  // Sends the unsent results.
  QCoro::Task<void> syncPending() { co_return; }
  // -- end pending changes screen --

 private:
  ArcadeScoreService* _service;
};
