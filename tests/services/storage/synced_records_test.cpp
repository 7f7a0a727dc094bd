// A record marked as taken by the server is stored with its flag set; a store that fails, with any
// kind of failure, leaves the flag as it was in memory too, so the next pass sends the record
// again, and the failure reaches the caller.

#include "services/storage/synced_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct FakeRecord {
  bool synced = false;
  std::function<void()> store;
  bool storedAsSynced = false;

  void save() {
    if (store) store();
    storedAsSynced = synced;
  }
};

// Not a std::exception: what a lower layer may throw that a handler naming types would miss.
struct OddFailure {};

TEST(StoreAsSynced, AStoredRecordKeepsItsFlag) {
  FakeRecord record;
  storeAsSynced(record);
  EXPECT_TRUE(record.synced);
  EXPECT_TRUE(record.storedAsSynced);
}

TEST(StoreAsSynced, AFailedStoreLeavesTheRecordUnsentWhateverItThrows) {
  const struct {
    const char* name;
    std::function<void()> fail;
  } rows[] = {
      {"a runtime error", [] { throw std::runtime_error("disk full"); }},
      {"a failure of another kind", [] { throw OddFailure{}; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeRecord record;
    record.store = row.fail;
    bool reached = false;
    try {
      storeAsSynced(record);
    } catch (const std::runtime_error&) {
      reached = true;
    } catch (const OddFailure&) {
      reached = true;
    }
    EXPECT_TRUE(reached);
    EXPECT_FALSE(record.synced);
    EXPECT_FALSE(record.storedAsSynced);
  }
}

}  // namespace
