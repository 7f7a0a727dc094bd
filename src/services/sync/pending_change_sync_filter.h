#pragma once
// Whether the sync run sends a queued change: when its status is pending or error. A record being
// sent (syncing) or already sent (synced) is not sent again. The status is read through the
// record's own status values, so an index outside 0 to 3 reads as error and is tried again.

#include <memory>

#include "models/diary/pending_changes.h"

template <class Record>
bool isPendingChangeSyncable(const Record& record) {
  using Status = decltype(record.status());
  const Status status = record.status();
  return status == Status::pending || status == Status::error;
}

template <class Record>
bool isPendingChangeSyncable(const std::shared_ptr<Record>& record) {
  return record && isPendingChangeSyncable(*record);
}
