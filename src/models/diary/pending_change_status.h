#pragma once
// What a queued change's status means to the rest of the application:
// - the sync run sends it while its status is pending or error; a record being sent (syncing) or
//   already sent (synced) is not sent again;
// - it is shown and counted while its status is anything but synced.
// The status is read through the record's own status values, so an index outside 0 to 3 (a damaged
// record) reads as error: it is tried again and stays visible.

#include <memory>

#include "models/diary/pending_changes.h"

template <class Record>
bool isPendingChangeSyncable(const Record& record) {
  using Status = decltype(record.status());
  const Status status = record.status();
  return status == Status::pending || status == Status::error;
}

template <class Record>
bool isPendingChangeVisible(const Record& record) {
  using Status = decltype(record.status());
  return record.status() != Status::synced;
}

// Either rule over a shared record; a null record satisfies neither.
template <class Record>
bool isPendingChangeSyncable(const std::shared_ptr<Record>& record) {
  return record && isPendingChangeSyncable(*record);
}

template <class Record>
bool isPendingChangeVisible(const std::shared_ptr<Record>& record) {
  return record && isPendingChangeVisible(*record);
}
