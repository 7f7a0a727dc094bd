#pragma once
// Whether a queued change is still shown and counted: while its status is anything but synced.
// The status is read through the record's own status values, so an index outside 0 to 3 (a damaged
// record) reads as error and stays visible.

#include <memory>

#include "models/diary/pending_changes.h"

template <class Record>
bool isPendingChangeVisible(const Record& record) {
  using Status = decltype(record.status());
  return record.status() != Status::synced;
}

template <class Record>
bool isPendingChangeVisible(const std::shared_ptr<Record>& record) {
  return record && isPendingChangeVisible(*record);
}
