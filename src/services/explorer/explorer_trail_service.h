#pragma once
// The world explorer's recorded trails on this device (box "explorer_trails", automatic keys). It
// keeps no state: every call works on the one box, so several instances see the same trails.
//
// A trail belongs to the account signed in when it was created (its server and user id), stamped
// then. The lists a screen reads hold only the signed-in owner's trails once the owners are
// handed in; the unsent trails (finished, not synced, or still open) are cleared with the other
// queues when a user's changes are discarded.
//
// Box failures reach the caller.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "models/explorer/explorer_trail.h"
#include "services/auth/data_owners.h"

struct TrailRecovery {
  int discarded = 0;
  int recovered = 0;
};

// The point's values an appended point may carry; each missing one is stored as "no value".
struct TrailPointExtras {
  std::optional<double> accuracy;
  std::optional<double> altitude;
  std::optional<qint64> heading;
  std::optional<qint64> timestamp;  // epoch ms; the clock's now when none
};

class ExplorerTrailService {
 public:
  using Trail = std::shared_ptr<ExplorerTrail>;
  // Fewer points, or a shorter time in whole seconds, and a finished trail is not kept.
  static constexpr int kMinPoints = 3;
  static constexpr qint64 kMinSeconds = 5;

  ExplorerTrailService();
  virtual ~ExplorerTrailService() = default;

  // Who is signed in now: new trails are stamped with it and the lists filtered by it.
  void setOwners(DataOwnersNow owners) { _owners = std::move(owners); }

  // A new open trail starting at `startedAt` (its id the start in epoch ms), stored.
  // (Virtual so that a test can hold it.)
  virtual QCoro::Task<Trail> createTrail(QDateTime startedAt);
  // Appends one point and stores the whole trail; a missing later list is created first.
  QCoro::Task<void> appendPoint(Trail trail, double lat, double lng, TrailPointExtras extras = {});
  // Ends the trail at `endedAt`: kept (true) with at least 3 points over at least 5 whole
  // seconds, else deleted (false).
  QCoro::Task<bool> finalizeTrail(Trail trail, QDateTime endedAt);
  // Ends every trail left open by an earlier run at its last point's time (its start without
  // times), in box order.
  QCoro::Task<TrailRecovery> recoverOrphanedTrails();
  // Finished trails, newest start first; never an open one.
  QList<Trail> getCompleted() const;
  // Finished trails not yet synced, in box order.
  QList<Trail> getUnsynced() const;
  // The first trail with this id (in box order) is marked synced; no match does nothing.
  QCoro::Task<void> markSynced(QString id);
  QCoro::Task<void> deleteTrail(Trail trail);

  // The clear and count of the unsent trails among the other queues (registered by the
  // constructor too; registering again replaces).
  static void registerQueue();

 private:
  bool shown(const ExplorerTrail& trail) const;

  DataOwnersNow _owners;
};
