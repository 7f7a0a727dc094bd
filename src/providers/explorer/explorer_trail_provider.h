#pragma once
// The explorer's finished trails as the trail screens list them: newest start first, read from the
// trail store at construction (without a notification), on `loadTrails` and after a delete.
//
// A delete the store refuses neither reloads nor notifies; its error reaches the caller. One that
// succeeds is also told to whoever else shows the trails (`setOnDeleted`), so that none keeps a
// deleted trail on view.

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <memory>

#include "models/explorer/explorer_trail.h"
#include "utils/change_notifier.h"

class ExplorerTrailService;

class ExplorerTrailProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  using Trail = std::shared_ptr<ExplorerTrail>;

  explicit ExplorerTrailProvider(ExplorerTrailService* service, QObject* parent = nullptr);

  ExplorerTrailService* service() const { return _service; }
  // A copy: a caller's changes to the list never reach the holder's.
  QList<Trail> trails() const { return _trails; }

  // Called after each delete the store took.
  void setOnDeleted(std::function<void()> onDeleted) { _onDeleted = std::move(onDeleted); }

  // Reads the store again and notifies.
  void loadTrails();
  QCoro::Task<void> deleteTrail(Trail trail);

 private:
  void _loadTrails();

  ExplorerTrailService* _service;
  QList<Trail> _trails;
  std::function<void()> _onDeleted;
};
