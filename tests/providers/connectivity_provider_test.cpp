/*
 * Checks how a provider turns lists of reported connection types into one online flag and
 * announces its changes. The provider takes ownership of a fake source and asks it for a first
 * answer, which the tests can hold back, release and then deliver by running the event loop. From
 * then on the provider listens to the source, and a change pushed through the fake shows at once.
 * A notification counter tells an announced result from a silent one.
 */
#include "providers/connectivity_provider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/connectivity/fake_connectivity_source.h"

namespace {

struct Fixture {
  explicit Fixture(QList<ConnectionType> first, bool hold = false) {
    auto owned = std::make_unique<FakeConnectivitySource>(std::move(first));
    // The hold is set before the provider gets the source, so that even a check started during
    // construction waits for release().
    owned->holdAnswers(hold);
    source = owned.get();
    provider = std::make_unique<ConnectivityProvider>(std::move(owned));
    QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
  }
  void settle() { QCoreApplication::processEvents(); }

  // Borrowed: the provider owns the source, so this pointer is good only while the provider lives.
  FakeConnectivitySource* source;
  std::unique_ptr<ConnectivityProvider> provider;
  int notifications = 0;
};

TEST(ConnectivityProvider, OnlineWhenAnyReportedTypeIsNotNone) {
  using T = ConnectionType;
  const std::pair<QList<T>, bool> cases[] = {
      {{}, false},
      {{T::none}, false},
      {{T::none, T::none}, false},
      {{T::wifi}, true},
      {{T::none, T::ethernet}, true},
      {{T::other}, true},
  };
  for (const auto& [types, online] : cases) {
    EXPECT_EQ(ConnectivityProvider::isOnlineFor(types), online) << types.size();
  }
}

TEST(ConnectivityProvider, OnlineUntilTheFirstAnswerWhichIsAlwaysAnnounced) {
  Fixture f({ConnectionType::wifi}, /*hold=*/true);
  EXPECT_TRUE(f.provider->isOnline());
  EXPECT_EQ(f.source->listeners(), 0);  // subscribed only after the first answer
  f.source->release();
  f.settle();
  EXPECT_TRUE(f.provider->isOnline());
  EXPECT_EQ(f.notifications, 1);
  EXPECT_EQ(f.source->listeners(), 1);
}

TEST(ConnectivityProvider, LaterChangesAreAnnouncedOnlyWhenTheFlagChanges) {
  Fixture f({ConnectionType::none}, /*hold=*/true);
  f.source->release();
  f.settle();
  EXPECT_FALSE(f.provider->isOnline());
  ASSERT_EQ(f.notifications, 1);

  f.source->change({ConnectionType::none});
  EXPECT_EQ(f.notifications, 1);
  f.source->change({ConnectionType::ethernet});
  EXPECT_TRUE(f.provider->isOnline());
  EXPECT_EQ(f.notifications, 2);
  // The list differs from the one before, but the flag stays true, so the count stays at 2.
  f.source->change({ConnectionType::wifi, ConnectionType::ethernet});
  EXPECT_EQ(f.notifications, 2);
  f.source->change({});
  EXPECT_FALSE(f.provider->isOnline());
  EXPECT_EQ(f.notifications, 3);
}

TEST(ConnectivityProvider, DisposeCancelsTheSubscriptionAndReleasesListeners) {
  Fixture f({ConnectionType::wifi}, /*hold=*/true);
  f.source->release();
  f.settle();
  ASSERT_EQ(f.source->listeners(), 1);
  f.provider->dispose();
  EXPECT_EQ(f.source->listeners(), 0);
  f.source->change({ConnectionType::none});
  EXPECT_TRUE(f.provider->isOnline());
  f.provider->notifyListeners();
  EXPECT_EQ(f.notifications, 1);  // only the first answer reached the listener
}

TEST(ConnectivityProvider, DisposedBeforeTheFirstAnswerNeverSubscribes) {
  Fixture f({ConnectionType::none}, /*hold=*/true);
  f.provider->dispose();
  f.source->release();
  f.settle();
  // The source reports none, yet the late answer is dropped and the initial true stays.
  EXPECT_TRUE(f.provider->isOnline());
  EXPECT_EQ(f.source->listeners(), 0);
  EXPECT_EQ(f.notifications, 0);
}

TEST(ConnectivityProvider, AFailedFirstCheckKeepsOnlineAndStillFollowsChanges) {
  auto owned = std::make_unique<FakeConnectivitySource>();
  // Failing has to be set before the provider exists, which Fixture has no parameter for, so this
  // test builds its own pair.
  owned->setFailing(true);
  FakeConnectivitySource* source = owned.get();
  ConnectivityProvider provider(std::move(owned));
  QCoreApplication::processEvents();
  EXPECT_TRUE(provider.isOnline());
  source->change({ConnectionType::none});
  EXPECT_FALSE(provider.isOnline());
}

}  // namespace
