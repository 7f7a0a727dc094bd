// The holder of the finished trails over the real store: the first read without a notification,
// what a later load picks up, and a delete that reloads and notifies.

#include "providers/explorer/explorer_trail_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "utils/clock.h"

namespace {

using testing_support::runTask;
using Trail = ExplorerTrailService::Trail;

// The fixed clock and the first trail both start here; further trails begin one, two and three
// hours later, so no two share a start and newest-first has a single right answer.
const QDateTime kProviderTrailStart(QDate(2026, 7, 2), QTime(8, 0));

class ExplorerTrailProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    Clock::install(&clock);
    runTask(database.init());
  }
  // The boxes close while the clock and the secure store are still installed. Both are members of
  // the fixture, so the installed pointers have to be cleared before it is destroyed.
  void TearDown() override {
    testing_support::closeAllBoxes();
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  // A finished trail of three points a minute apart (or left open).
  Trail stored(const QDateTime& start, bool finished = true) {
    Trail trail = runTask(service.createTrail(start));
    for (int i = 0; i < 3; ++i) {
      TrailPointExtras at;
      // The points fall at 0, 60 and 120 seconds, so the end given below, start plus 120 seconds,
      // is the time of the last one.
      at.timestamp = start.toMSecsSinceEpoch() + i * 60'000;
      runTask(service.appendPoint(trail, 49.0 + i * 0.001, 16.0, at));
    }
    if (finished) {
      // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns
      // a value.
      EXPECT_TRUE(runTask(service.finalizeTrail(trail, start.addSecs(120))));
    }
    return trail;
  }

  static QStringList idsOf(const QList<Trail>& trails) {
    QStringList ids;
    for (const Trail& trail : trails) ids << trail->id;
    return ids;
  }

  FakeSecureStore secure;
  FixedClock clock{kProviderTrailStart};
  DatabaseService database;
  ExplorerTrailService service;
};

TEST_F(ExplorerTrailProviderTest, ListsTheFinishedTrailsNewestFirstAndPicksUpLaterOnesOnLoad) {
  const Trail older = stored(kProviderTrailStart);
  const Trail newer = stored(kProviderTrailStart.addSecs(3600));
  stored(kProviderTrailStart.addSecs(7200), false);  // still recording: never listed

  ExplorerTrailProvider provider(&service);
  QSignalSpy changed(&provider, &ChangeNotifier::changed);
  EXPECT_EQ(idsOf(provider.trails()), (QStringList{newer->id, older->id}));
  EXPECT_EQ(changed.count(), 0);

  // The list handed out is the caller's own.
  QList<Trail> copy = provider.trails();
  copy.clear();
  EXPECT_EQ(provider.trails().size(), 2);

  const Trail latest = stored(kProviderTrailStart.addSecs(10800));
  // The trail went in through the service, behind the provider's back, so the provider still
  // answers from the list it read first.
  EXPECT_EQ(provider.trails().size(), 2);
  provider.loadTrails();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(idsOf(provider.trails()), (QStringList{latest->id, newer->id, older->id}));
}

TEST_F(ExplorerTrailProviderTest, ADeleteReloadsAndNotifies) {
  const Trail older = stored(kProviderTrailStart);
  const Trail newer = stored(kProviderTrailStart.addSecs(3600));
  ExplorerTrailProvider provider(&service);
  QSignalSpy changed(&provider, &ChangeNotifier::changed);

  // The first trail is the newest, so the older one must be left over.
  runTask(provider.deleteTrail(provider.trails().first()));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(idsOf(provider.trails()), QStringList{older->id});
  // Asking the service as well shows that the delete reached the store and not just the provider's
  // list.
  EXPECT_EQ(idsOf(service.getCompleted()), QStringList{older->id});
}

}  // namespace
