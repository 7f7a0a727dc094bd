// The health data readers over the box "health_import", and the rule that signing out empties it.

#include <gtest/gtest.h>

#include "models/qorm_for_qt.h"
#include "models/record_fields.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/health_sync_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/health/health_import_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"

using testing_support::runTask;

namespace {

// Tests reading heart rates and daily steps out of a key-value box, and the emptying of that box
// when the auth state turns signed out. SetUp installs the fake store, initialises the database
// and only then opens the box. Each test writes raw entries through that handle and reads them
// back through the service, so the two meet only in the stored keys and values.
class HealthImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    runTask(database.init());
    box = openedBox<qorm::Value>(DatabaseService::kHealthImportBox);
  }
  // Runs before the fixture's members are destroyed, so the installed pointer is dropped while the
  // fake store still exists.
  void TearDown() override { SecureStore::install(nullptr); }

  static qorm::Value rates(std::initializer_list<qorm::ValueMap::Entry> entries) {
    return qorm::Value(qorm::ValueMap(entries));
  }

  FakeSecureStore secure;
  DatabaseService database;
  std::shared_ptr<qorm::Box<qorm::Value>> box;
  // The cached readers under test need none of the three collaborators, hence the null pointers.
  HealthImportService health{nullptr, nullptr, nullptr};
};

}  // namespace

TEST_F(HealthImportTest, HeartRateNeedsAllThreeMembers) {
  box->put(std::string("hr_17"), rates({{"min", 60}, {"avg", 75}}));
  EXPECT_EQ(health.heartRateForTrail(QStringLiteral("17")), std::nullopt);
  // Overwrites the same key, so the missing "max" is the only difference between the two results.
  box->put(std::string("hr_17"), rates({{"min", 60}, {"avg", 75}, {"max", 120}}));
  EXPECT_EQ(health.heartRateForTrail(QStringLiteral("17")), (TrailHeartRate{60, 75, 120}));

  box->put(std::string("hr_18"), qorm::Value(72));
  EXPECT_EQ(health.heartRateForTrail(QStringLiteral("18")), std::nullopt) << "not a map";
  EXPECT_EQ(health.heartRateForTrail(QStringLiteral("19")), std::nullopt) << "absent";

  // A member of the wrong kind is an error, unlike a missing one: 60.5 is no whole number, so the
  // read throws instead of returning nullopt.
  box->put(std::string("hr_20"), rates({{"min", 60.5}, {"avg", 75}, {"max", 120}}));
  EXPECT_THROW(health.heartRateForTrail(QStringLiteral("20")), RecordTypeError);
}

TEST_F(HealthImportTest, ABoxNobodyHasOpenedYetIsReadAllTheSame) {
  box->put(std::string("hr_17"), rates({{"min", 60}, {"avg", 75}, {"max", 120}}));
  testing_support::closeAllBoxes();
  DatabaseService next;
  runTask(next.init());
  // Without this precondition the read below could succeed merely because init had already opened
  // the box.
  ASSERT_FALSE(qorm::Qorm().isBoxOpen(DatabaseService::kHealthImportBox));
  EXPECT_EQ(health.heartRateForTrail(QStringLiteral("17")), (TrailHeartRate{60, 75, 120}));
}

TEST_F(HealthImportTest, DailyStepsOldestFirstSkippingWhatDoesNotRead) {
  // The later day goes in first, so the order checked below comes from the dates and not from
  // insertion.
  box->put(std::string("steps_2024-07-02"), qorm::Value(8000));
  box->put(std::string("steps_2024-07-01"), qorm::Value(5000));
  box->put(std::string("steps_someday"), qorm::Value(100));
  box->put(std::string("steps_2024-07-03"), qorm::Value("9000"));
  box->put(std::string("hr_2024-07-04"), qorm::Value(1));
  // Box keys may be integers too; the reader has to pass over them without taking them for text.
  box->put(std::int64_t{7}, qorm::Value(1));

  const QMap<QDateTime, qint64> steps = health.cachedDailySteps();
  // Of six entries two remain: "someday" is no date, "9000" is text, "hr_" is another prefix and 7
  // is no string key.
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps.firstKey().date(), QDate(2024, 7, 1));
  EXPECT_EQ(steps.first(), 5000);
  EXPECT_EQ(steps.lastKey().date(), QDate(2024, 7, 2));
  EXPECT_EQ(steps.last(), 8000);
}

TEST_F(HealthImportTest, SigningOutEmptiesTheBox) {
  box->put(std::string("steps_2024-07-01"), qorm::Value(5000));
  box->put(std::string("hr_17"), rates({{"min", 60}, {"avg", 75}, {"max", 120}}));

  AuthService auth(&secure);
  ApiService api(&auth, nullptr);
  AuthProvider provider(&auth, &api);
  secure.values().insert(QStringLiteral("access_token"), QStringLiteral("a"));
  runTask(provider.checkAuthStatus());
  ASSERT_TRUE(provider.isAuthenticated());

  HealthConnectService connector;
  HealthSyncProvider sync(std::make_unique<HealthImportService>(&api, &connector, nullptr),
                          &connector, std::make_unique<SettingsService>(), &provider);
  // Notifies by hand because the sync provider was built after the sign-in; a notification alone
  // must not clear the two entries.
  provider.notifyListeners();
  EXPECT_EQ(box->length(), 2u) << "kept while signed in";

  secure.values().clear();
  // With the token gone, this second check flips the state to signed out, and the box is already
  // empty when the task ends.
  runTask(provider.checkAuthStatus());
  ASSERT_FALSE(provider.isAuthenticated());
  EXPECT_EQ(box->length(), 0u);
  EXPECT_TRUE(sync.dailySteps().isEmpty());
  EXPECT_EQ(sync.heartRateForTrail(QStringLiteral("17")), std::nullopt);
}
