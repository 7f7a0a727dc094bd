#pragma once
// The explorer's recorded trails as the trail screens show them.
//
// So far only the construction exists: the load of the stored trails, which starts at once, finds
// none.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"
#include "utils/spawn.h"

class ExplorerTrailService;

class ExplorerTrailProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ExplorerTrailProvider(ExplorerTrailService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service) {
    spawn(loadTrails(), QStringLiteral("ExplorerTrailProvider.loadTrails"));
  }

  ExplorerTrailService* service() const { return _service; }
  bool loadStarted() const { return _loadStarted; }

  QCoro::Task<void> loadTrails() {
    _loadStarted = true;
    co_return;
  }

 private:
  ExplorerTrailService* _service;
  bool _loadStarted = false;
};
