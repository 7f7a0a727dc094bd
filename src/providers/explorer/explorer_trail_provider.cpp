/*
 * Keeps a list in step with the trail service by reading it again in full; with no service the
 * list is empty and a delete does nothing.
 */
#include "providers/explorer/explorer_trail_provider.h"

#include <QPointer>

#include "services/explorer/explorer_trail_service.h"

ExplorerTrailProvider::ExplorerTrailProvider(ExplorerTrailService* service, QObject* parent)
    : ChangeNotifier(parent), _service(service) {
  _loadTrails();
}

void ExplorerTrailProvider::_loadTrails() {
  _trails = _service ? _service->getCompleted() : QList<Trail>{};
}

void ExplorerTrailProvider::loadTrails() {
  _loadTrails();
  notifyListeners();
}

QCoro::Task<void> ExplorerTrailProvider::deleteTrail(Trail trail) {
  QPointer<ExplorerTrailProvider> self(this);
  if (!_service) co_return;
  co_await _service->deleteTrail(std::move(trail));
  // The reload and the callback use members, so neither runs once the holder is gone.
  if (!self) co_return;
  _loadTrails();
  notifyListeners();
  if (_onDeleted) _onDeleted();
}
