/*
 * Keeps recorded trails in one box and takes each through its life: created open, grown point by
 * point, then finalized, which stores it with an end time or deletes it. An unset endedAt is what
 * marks a trail as open, and the lists and the recovery go by it. Callers hold a shared pointer to
 * the trail between calls while a clear may delete the record, so appendPoint and finalizeTrail
 * check isInBox before they write. The constructor joins the account lifecycle with the callbacks
 * that count and clear unsent trails.
 */
#include "services/explorer/explorer_trail_service.h"

#include <algorithm>

#include "models/qorm_for_qt.h"
#include "services/auth/account_lifecycle.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"

namespace {

auto explorerTrailsBox() { return openedBox<ExplorerTrail>(DatabaseService::kExplorerTrailsBox); }

// Where a trail left open by an earlier run ends: at its last point's time. Points stamped before
// the trail's start (a receiver whose clock is off) still tell how long it ran, their first to
// their last, from its start.
QDateTime recoveredEnd(const ExplorerTrail& trail) {
  // With the start as its end the trail lasts 0 seconds, so finalizeTrail discards it however many
  // points it has.
  if (!trail.timestamps || trail.timestamps->isEmpty()) return trail.startedAt;
  const QDateTime last = QDateTime::fromMSecsSinceEpoch(trail.timestamps->last());
  if (last >= trail.startedAt) return last;
  // A trail started at 10:00:00 whose points are stamped 09:00:00 to 09:00:40 spans 40 s and ends
  // at 10:00:40. The lower bound of 0 keeps stamps that run backwards from putting the end before
  // the start.
  const qint64 spanMs = std::max<qint64>(0, trail.timestamps->last() - trail.timestamps->first());
  return trail.startedAt.addMSecs(spanMs);
}

// An unsent trail: still open, or finished and not synced.
bool unsentTrail(const ExplorerTrail& trail) { return !trail.synced; }

}  // namespace

ExplorerTrailService::ExplorerTrailService() { registerQueue(); }

void ExplorerTrailService::registerQueue() {
  // The open trail is unsent too: a clear deletes it, so the question counts it.
  account_lifecycle::join(AccountMember{
      .name = QString::fromLatin1(DatabaseService::kExplorerTrailsBox),
      .stop = {},
      .running = {},
      .count =
          [](const std::optional<DataOwner>& owner) {
            BoxCatalog::openIfWaiting(DatabaseService::kExplorerTrailsBox);
            // A box that is still not open gives 0 here, and the clear below then returns without
            // deleting anything.
            if (!qorm::Qorm().isBoxOpen(DatabaseService::kExplorerTrailsBox)) return 0;
            int count = 0;
            for (const auto& trail : explorerTrailsBox()->values()) {
              if (trail && unsentTrail(*trail) && isOwnersRecord(owner, *trail)) ++count;
            }
            return count;
          },
      .clear =
          [](const std::optional<DataOwner>& owner) {
            BoxCatalog::openIfWaiting(DatabaseService::kExplorerTrailsBox);
            if (!qorm::Qorm().isBoxOpen(DatabaseService::kExplorerTrailsBox)) return;
            auto box = explorerTrailsBox();
            // Goes by key because deleteKey needs one. The test must stay the same as in the count
            // above, so that the number a user is asked about is the number deleted.
            for (const qorm::Key& key : box->keys()) {
              const std::shared_ptr<ExplorerTrail> trail = box->get(key);
              if (trail && unsentTrail(*trail) && isOwnersRecord(owner, *trail))
                box->deleteKey(key);
            }
          },
      .ownerChanged = {},
  });
}

bool ExplorerTrailService::shown(const ExplorerTrail& trail) const {
  // Without an owners callback every trail is shown. With one, it is called again for each trail,
  // so a change of account takes effect at the next list.
  return !_owners || ownsRecord(_owners(), trail);
}

QCoro::Task<ExplorerTrailService::Trail> ExplorerTrailService::createTrail(QDateTime startedAt) {
  auto trail = std::make_shared<ExplorerTrail>(QString::number(startedAt.toMSecsSinceEpoch()),
                                               startedAt, QList<double>{}, QList<double>{});
  // Set to empty lists instead of being left unset, so that they start level with lats and lngs
  // and grow by one entry per point.
  trail->timestamps = QList<qint64>{};
  trail->altitudes = QList<double>{};
  trail->accuracies = QList<double>{};
  trail->headings = QList<qint64>{};
  if (_owners) {
    // With nobody signed in the trail is stored without an owner stamp.
    if (const std::optional<DataOwner> owner = _owners().signedIn) {
      trail->ownerOrigin = owner->origin;
      trail->ownerUserId = owner->userId;
    }
  }
  explorerTrailsBox()->add(trail);
  co_return trail;
}

QCoro::Task<void> ExplorerTrailService::appendPoint(Trail trail, double lat, double lng,
                                                    TrailPointExtras extras) {
  // A trail cleared meanwhile stays cleared: a point late for it never writes it back.
  if (!trail->isInBox()) co_return;
  trail->lats.append(lat);
  trail->lngs.append(lng);
  if (!trail->timestamps) trail->timestamps = QList<qint64>{};
  if (!trail->altitudes) trail->altitudes = QList<double>{};
  if (!trail->accuracies) trail->accuracies = QList<double>{};
  if (!trail->headings) trail->headings = QList<qint64>{};
  // Each list gets an entry even when the point lacks the value, since a skipped one would shift
  // the entries of all later points. Accuracy and heading use -1 for "no value", but altitude uses
  // 0, which reads the same as a real height of 0.
  trail->timestamps->append(extras.timestamp.value_or(Clock::instance().nowMs()));
  trail->altitudes->append(extras.altitude.value_or(0));
  trail->accuracies->append(extras.accuracy.value_or(-1));
  trail->headings->append(extras.heading.value_or(-1));
  trail->save();
  co_return;
}

QCoro::Task<bool> ExplorerTrailService::finalizeTrail(Trail trail, QDateTime endedAt) {
  // Cleared meanwhile: there is nothing left to keep, and nothing is written back.
  if (!trail->isInBox()) co_return false;
  // Changed in memory only at this point; the save below stores it, and a trail that is too short
  // is deleted instead.
  trail->endedAt = endedAt;
  // The division drops the fraction: 4999 ms gives 4 and the trail is deleted, 5000 ms gives 5 and
  // passes. An end before the start fails the test as well.
  const qint64 seconds = trail->startedAt.msecsTo(endedAt) / 1000;
  if (trail->pointCount() < kMinPoints || seconds < kMinSeconds) {
    if (trail->isInBox()) trail->deleteFromBox();
    co_return false;
  }
  trail->save();
  co_return true;
}

QCoro::Task<TrailRecovery> ExplorerTrailService::recoverOrphanedTrails() {
  TrailRecovery counts;
  for (const auto& trail : explorerTrailsBox()->values()) {
    // Every trail without an end is taken as left over, one being recorded now included, so this
    // has to run before a recording starts. There is no owner filter: open trails of all accounts
    // are ended.
    if (!trail || trail->endedAt) continue;
    const QDateTime end = recoveredEnd(*trail);
    const bool kept = co_await finalizeTrail(trail, end);
    ++(kept ? counts.recovered : counts.discarded);
  }
  co_return counts;
}

QList<ExplorerTrailService::Trail> ExplorerTrailService::getCompleted() const {
  QList<Trail> trails;
  for (const auto& trail : explorerTrailsBox()->values()) {
    if (trail && trail->endedAt && shown(*trail)) trails << trail;
  }
  // Stable, so trails with the same start keep their box order.
  std::stable_sort(trails.begin(), trails.end(),
                   [](const Trail& a, const Trail& b) { return a->startedAt > b->startedAt; });
  return trails;
}

QList<ExplorerTrailService::Trail> ExplorerTrailService::getUnsynced() const {
  QList<Trail> trails;
  for (const auto& trail : explorerTrailsBox()->values()) {
    if (trail && trail->endedAt && !trail->synced && shown(*trail)) trails << trail;
  }
  return trails;
}

QCoro::Task<void> ExplorerTrailService::markSynced(QString id) {
  for (const auto& trail : explorerTrailsBox()->values()) {
    if (!trail || trail->id != id) continue;
    trail->synced = true;
    trail->save();
    break;
  }
  co_return;
}

QCoro::Task<void> ExplorerTrailService::deleteTrail(Trail trail) {
  // A null pointer or a trail that is already deleted is ignored, so deleting twice does no harm.
  if (trail && trail->isInBox()) trail->deleteFromBox();
  co_return;
}
