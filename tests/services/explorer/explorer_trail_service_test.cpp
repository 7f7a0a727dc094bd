// The trail store over the real box: what a new trail and an appended point hold, when a finished
// trail is kept, the recovery of trails a crash left open, the lists, the synced mark, and the
// owners (stamp, filter, the queue clear).

#include <gtest/gtest.h>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/auth/account_lifecycle.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "utils/clock.h"

namespace {

using testing_support::runTask;
using Trail = ExplorerTrailService::Trail;

// Exercises the life of a recorded trail against an opened database box: created, extended point
// by point, then finalized, recovered or deleted, listed and marked as synced. The tests act
// through the service and then read the box directly, so they check what is stored as well as what
// is returned. One rule recurs: a trail survives finalizing or recovery only with at least three
// points and five whole seconds, otherwise it leaves the box. Time comes from a fixed clock or
// from explicit timestamps, so no test waits. The owner test switches accounts through a callback
// that the service consults.
const QDateTime kServiceTrailStart(QDate(2026, 7, 1), QTime(9, 0, 0, 250));

class ExplorerTrailServiceTest : public ::testing::Test {
 protected:
  // The fake store and the clock go in before init(), so that the database opens with both already
  // in place.
  void SetUp() override {
    SecureStore::install(&secure);
    Clock::install(&clock);
    runTask(database.init());
  }
  // Closes the boxes while the store and clock are still installed. Both are fixture members
  // installed by pointer, so they must be uninstalled before the fixture is destroyed.
  void TearDown() override {
    testing_support::closeAllBoxes();
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  auto box() const { return openedBox<ExplorerTrail>(DatabaseService::kExplorerTrailsBox); }

  // A trail of `points` points, one every `stepMs` from the start, finished or open.
  Trail stored(const QDateTime& start, int points, qint64 stepMs, bool finished) {
    // Each point carries its own timestamp, so the clock need not move: stored(start, 3, 5000,
    // true) puts points at 0, 5 and 10 s and ends the trail at 10 s.
    Trail trail = runTask(service.createTrail(start));
    for (int i = 0; i < points; ++i) {
      TrailPointExtras at;
      at.timestamp = start.toMSecsSinceEpoch() + i * stepMs;
      runTask(service.appendPoint(trail, 49.0 + i * 0.001, 16.0, at));
    }
    if (finished) {
      // n points span n - 1 steps. Without points the end is the start itself, not one step before
      // it.
      const qint64 lastMs = points > 0 ? (points - 1) * stepMs : 0;
      // Expects the trail to be kept, so a caller passing finished = true must ask for at least
      // three points over five seconds.
      EXPECT_TRUE(runTask(service.finalizeTrail(trail, start.addMSecs(lastMs))));
    }
    return trail;
  }

  FakeSecureStore secure;
  FixedClock clock{kServiceTrailStart};
  DatabaseService database;
  ExplorerTrailService service;
};

TEST_F(ExplorerTrailServiceTest, ANewTrailAndItsPoints) {
  const Trail trail = runTask(service.createTrail(kServiceTrailStart));
  // The id is the start in milliseconds since the epoch, as text, so trails in one test need
  // different starts to stay apart.
  EXPECT_EQ(trail->id, QString::number(kServiceTrailStart.toMSecsSinceEpoch()));
  EXPECT_EQ(trail->endedAt, std::nullopt);
  EXPECT_EQ(trail->pointCount(), 0);
  ASSERT_EQ(box()->values().size(), 1u);

  // Without values: now, 0, -1 and -1.
  clock.advanceMs(1500);
  runTask(service.appendPoint(trail, 49.5, 16.5));
  TrailPointExtras full;
  full.accuracy = 4.5;
  full.altitude = 231;
  full.heading = 90;
  // Earlier than the point before it: a given timestamp is stored as it is, neither replaced by
  // the clock nor put in order.
  full.timestamp = 123;
  runTask(service.appendPoint(trail, 49.6, 16.6, full));
  const auto back = box()->values().front();
  EXPECT_EQ(back->lats, (QList<double>{49.5, 49.6}));
  EXPECT_EQ(back->timestamps, (QList<qint64>{kServiceTrailStart.toMSecsSinceEpoch() + 1500, 123}));
  EXPECT_EQ(back->altitudes, (QList<double>{0, 231}));
  EXPECT_EQ(back->accuracies, (QList<double>{-1, 4.5}));
  EXPECT_EQ(back->headings, (QList<qint64>{-1, 90}));
}

TEST_F(ExplorerTrailServiceTest, AnOlderTrailGetsItsMissingListsAtTheNextPoint) {
  // Built with coordinates only, so the lists of times, altitudes, accuracies and headings are
  // absent, not empty.
  auto old = std::make_shared<ExplorerTrail>(QStringLiteral("1"), kServiceTrailStart,
                                             QList<double>{49, 49.1}, QList<double>{16, 16.1});
  box()->add(old);
  runTask(service.appendPoint(old, 49.2, 16.2));
  const auto back = box()->values().front();
  // The count follows the coordinates: three points but one heading. An index into the coordinates
  // therefore can't be used directly on the lists that were added later.
  EXPECT_EQ(back->pointCount(), 3);
  EXPECT_EQ(back->headings, (QList<qint64>{-1})) << "the new lists cover the last point only";
}

TEST_F(ExplorerTrailServiceTest, AFinishedTrailIsKeptWithThreePointsOverFiveWholeSeconds) {
  struct Case {
    const char* name;
    int points;
    qint64 durationMs;
    bool kept;
  };
  const Case cases[] = {
      {"2 points over 10 minutes", 2, 600000, false},
      {"3 points over 4.9 s", 3, 4900, false},
      {"3 points over 5.999 s (whole seconds: 5)", 3, 5999, true},
      {"3 points over 5 s", 3, 5000, true},
      {"no points", 0, 60000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box()->clear();
    // The points lie 1 ms apart, so they span 2 ms at most here. The duration being judged must
    // come from the end time passed to finalizeTrail, not from the points.
    const Trail trail = stored(kServiceTrailStart, c.points, 1, false);
    EXPECT_EQ(runTask(service.finalizeTrail(trail, kServiceTrailStart.addMSecs(c.durationMs))),
              c.kept);
    // A refused trail is removed from the box, not left there open.
    EXPECT_EQ(box()->values().size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(box()->values().front()->endedAt, kServiceTrailStart.addMSecs(c.durationMs));
    }
  }
}

TEST_F(ExplorerTrailServiceTest, RecoveryEndsOpenTrailsAtTheirLastPoint) {
  // A crash left three trails open: one of 12 points over a minute, one too short, one without
  // times (stored before they existed); a finished one is left as it is.
  stored(kServiceTrailStart, 12, 60000 / 11, false);
  stored(kServiceTrailStart.addSecs(3600), 2, 1000, false);
  // Four points would be enough, but without timestamps there is no duration to judge, so this one
  // counts as discarded.
  box()->add(std::make_shared<ExplorerTrail>(QStringLiteral("old"),
                                             kServiceTrailStart.addSecs(7200),
                                             QList<double>{1, 2, 3, 4}, QList<double>{1, 2, 3, 4}));
  const Trail finished = stored(kServiceTrailStart.addSecs(-3600), 3, 5000, true);

  const TrailRecovery counts = runTask(service.recoverOrphanedTrails());
  EXPECT_EQ(counts.recovered, 1);
  EXPECT_EQ(counts.discarded, 2);
  const auto left = service.getCompleted();
  // Newest start first: the recovered trail, then the finished one that began an hour earlier.
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(left[0]->startedAt, kServiceTrailStart);
  EXPECT_EQ(left[0]->endedAt, QDateTime::fromMSecsSinceEpoch(left[0]->timestamps->last()));
  EXPECT_EQ(left[0]->pointCount(), 12);
  EXPECT_EQ(left[1]->id, finished->id);
}

// Recovery measures from the first to the last timestamp and adds that span to the trail's start.
// Taking the last timestamp itself as the end would put it some 150 days before the start. Where
// the first point falls on the start, as in the test above, both readings give the same end.
TEST_F(ExplorerTrailServiceTest, RecoveryJudgesATrailByItsPointsWhateverTheirDate) {
  // Points stamped months before the trail's start (a log replayed as it was dated): the points'
  // own span says how long the trail ran.
  const QDateTime months = kServiceTrailStart.addDays(-150);
  struct Case {
    const char* name;
    int points;
    qint64 stepMs;
    bool kept;
  };
  const Case cases[] = {
      {"12 points over a minute", 12, 60000 / 11, true},
      {"3 points over 4 s", 3, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box()->clear();
    const Trail trail = runTask(service.createTrail(kServiceTrailStart));
    for (int i = 0; i < c.points; ++i) {
      TrailPointExtras at;
      at.timestamp = months.toMSecsSinceEpoch() + i * c.stepMs;
      runTask(service.appendPoint(trail, 49.0 + i * 0.001, 16.0, at));
    }
    const TrailRecovery counts = runTask(service.recoverOrphanedTrails());
    EXPECT_EQ(counts.recovered, c.kept ? 1 : 0);
    EXPECT_EQ(counts.discarded, c.kept ? 0 : 1);
    const auto left = service.getCompleted();
    ASSERT_EQ(left.size(), c.kept ? 1 : 0);
    if (c.kept) {
      // For the twelve points this is the start plus 11 * 5454 = 59994 ms.
      EXPECT_EQ(left[0]->endedAt, kServiceTrailStart.addMSecs((c.points - 1) * c.stepMs));
    }
  }
}

TEST_F(ExplorerTrailServiceTest, ListsAndTheSyncedMark) {
  const Trail older = stored(kServiceTrailStart, 3, 5000, true);
  const Trail newer = stored(kServiceTrailStart.addSecs(600), 3, 5000, true);
  stored(kServiceTrailStart.addSecs(1200), 5, 5000, false);  // being recorded

  const auto completed = service.getCompleted();
  ASSERT_EQ(completed.size(), 2) << "never the open trail";
  EXPECT_EQ(completed[0]->id, newer->id);
  EXPECT_EQ(completed[1]->id, older->id);

  // An unknown id is ignored: nothing is thrown and both trails stay unsynced.
  runTask(service.markSynced(QStringLiteral("no such trail")));
  EXPECT_EQ(service.getUnsynced().size(), 2);
  runTask(service.markSynced(older->id));
  const auto unsynced = service.getUnsynced();
  ASSERT_EQ(unsynced.size(), 1);
  EXPECT_EQ(unsynced[0]->id, newer->id);
  EXPECT_EQ(service.getCompleted().size(), 2) << "a synced trail stays on the device";

  runTask(service.deleteTrail(service.getCompleted()[0]));
  EXPECT_EQ(service.getCompleted().size(), 1);
}

TEST_F(ExplorerTrailServiceTest, TrailsBelongToTheirOwner) {
  const DataOwner eva{QStringLiteral("https://camp.example.org"), QStringLiteral("7")};
  const DataOwner jan{QStringLiteral("https://camp.example.org"), QStringLiteral("8")};
  DataOwner signedIn = eva;
  // The callback captures signedIn by reference, so assigning to that variable later switches the
  // account without another setOwners call.
  service.setOwners([&signedIn] { return DataOwners{signedIn, signedIn}; });
  const Trail evas = stored(kServiceTrailStart, 3, 5000, true);
  EXPECT_EQ(evas->ownerOrigin, eva.origin);
  EXPECT_EQ(evas->ownerUserId, eva.userId);
  signedIn = jan;
  const Trail jans = stored(kServiceTrailStart.addSecs(600), 3, 5000, true);
  stored(kServiceTrailStart.addSecs(1200), 3, 5000, false);  // Jan's, open

  // Three trails are in the box, but Eva's is filtered out by owner and Jan's second is still
  // open.
  ASSERT_EQ(service.getCompleted().size(), 1);
  EXPECT_EQ(service.getCompleted()[0]->id, jans->id);
  EXPECT_EQ(service.getUnsynced().size(), 1);

  // The queue counts unsent trails, the open one too (the clear deletes it); discarding Eva's
  // changes leaves Jan's.
  EXPECT_EQ(account_lifecycle::countAll(eva), 1);
  // Jan's finished trail and his open one.
  EXPECT_EQ(account_lifecycle::countAll(jan), 2);
  account_lifecycle::clearAll(eva);
  EXPECT_EQ(box()->values().size(), 2u);
  signedIn = eva;
  // Eva's only trail is gone and Jan's two remain stored, so an empty list also shows that she
  // isn't given his.
  EXPECT_TRUE(service.getCompleted().isEmpty());
  // A sign-out clears every owner's unsent trails, the open one too; a synced one stays.
  signedIn = jan;
  runTask(service.markSynced(jans->id));
  // Called without an owner, it covers all owners. Jan's open trail goes because it is unsynced;
  // the one marked just before survives.
  account_lifecycle::clearAll();
  ASSERT_EQ(box()->values().size(), 1u);
  EXPECT_EQ(box()->values().front()->id, jans->id);
}

}  // namespace
