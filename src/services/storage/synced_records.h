#pragma once
// The records of a box that is its own send queue: each carries `synced`, set once the server has
// taken it, so one box is both the history and what is still to send.

#include <memory>

#include "models/qorm_for_qt.h"
#include "services/storage/database_service.h"

// The box's records the server has not taken yet, in the box's order.
template <class R>
RecordList<R> unsyncedRecords(const std::shared_ptr<qorm::Box<R>>& box) {
  RecordList<R> records;
  for (const auto& record : box->values()) {
    if (record && !record->synced) records << record;
  }
  return records;
}

// Stores the record as taken by the server. A failing store leaves it unsent in memory too, as it
// still is on disk, so the next pass sends it again; the failure goes on to the caller.
template <class R>
void storeAsSynced(R& record) {
  // A store that throws, whatever it throws, leaves the flag as it was.
  struct PutBackUnlessStored {
    R& record;
    bool stored = false;
    ~PutBackUnlessStored() {
      if (!stored) record.synced = false;
    }
  } guard{record};
  record.synced = true;
  record.save();
  guard.stored = true;
}
