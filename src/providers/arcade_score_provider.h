#pragma once
// Arcade leaderboards and the user's own results, as the game screens show them.
//
// So far only the construction exists: empty leaderboards and results; nothing is loaded.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "services/arcade_score_service.h"
#include "utils/change_notifier.h"

class ArcadeScoreService;

class ArcadeScoreProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ArcadeScoreProvider(ArcadeScoreService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service) {}

  ArcadeScoreService* service() const { return _service; }
  // -- pending changes screen: what it reads --
  // Unsent results.
  int pendingCount() const { return _service ? _service->pendingCount() : 0; }
  // The queue is being sent, by this holder or by a sync run.
  bool isSyncing() const { return _service && _service->isSyncing(); }
  // Sends the unsent results through the queue's one flight, which the sync run shares: while a
  // run sends them this waits for that run instead of sending again. Notifies when the send starts
  // and when it has ended.
  QCoro::Task<void> syncPending() {
    QPointer<ArcadeScoreProvider> self(this);
    ArcadeScoreService* service = _service;
    if (!service) co_return;
    auto send = service->syncPending();
    notifyListeners();
    co_await std::move(send);
    if (self) notifyListeners();
  }
  // -- end pending changes screen --

 private:
  ArcadeScoreService* _service;
};
