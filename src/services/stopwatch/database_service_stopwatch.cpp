// The stopwatch's part of the local database: the disciplines and their measured times.

#include <algorithm>

#include "models/qorm_for_qt.h"
#include "models/stopwatch/stopwatch_records.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/storage/synced_records.h"

namespace {

auto stopwatchEventsBox() {
  return openedBox<StopwatchEvent>(DatabaseService::kStopwatchEventsBox);
}
auto stopwatchResultsBox() {
  return openedBox<StopwatchResult>(DatabaseService::kStopwatchResultsBox);
}

}  // namespace

// Newest first; disciplines created at the same moment keep the box's order. Empty records are
// dropped before the sort because its comparison dereferences both sides.
RecordList<StopwatchEvent> DatabaseService::getStopwatchEvents() const {
  RecordList<StopwatchEvent> events;
  for (const auto& event : stopwatchEventsBox()->values()) {
    if (event) events << event;
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a->createdAt > b->createdAt; });
  return events;
}

QCoro::Task<void> DatabaseService::saveStopwatchEvent(std::shared_ptr<StopwatchEvent> event) {
  // Copied first because the pointer is moved away in the next call, where the order in which
  // arguments are evaluated is not fixed. The id is also the key deleteStopwatchEvent deletes by.
  const QString id = event->id;
  stopwatchEventsBox()->put(qorm::Key(id.toStdString()), std::move(event));
  co_return;
}

// Removes the discipline and then every result that names it, unsent ones included, so no result
// stays behind without its discipline.
QCoro::Task<void> DatabaseService::deleteStopwatchEvent(QString eventId) {
  stopwatchEventsBox()->deleteKey(qorm::Key(eventId.toStdString()));
  auto results = stopwatchResultsBox();
  for (const auto& result : results->values()) {
    if (result && result->eventId == eventId && result->isInBox()) result->deleteFromBox();
  }
  co_return;
}

// Fastest first: 61200 ms comes before 61350 ms, and equal times keep the box's order. Sent and
// unsent results are both listed.
RecordList<StopwatchResult> DatabaseService::getStopwatchResults(const QString& eventId) const {
  RecordList<StopwatchResult> results;
  for (const auto& result : stopwatchResultsBox()->values()) {
    if (result && result->eventId == eventId) results << result;
  }
  std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
    return a->elapsedMilliseconds < b->elapsedMilliseconds;
  });
  return results;
}

QCoro::Task<void> DatabaseService::saveStopwatchResult(std::shared_ptr<StopwatchResult> result) {
  // Added without a key from the caller, unlike the disciplines; results are found by going
  // through the values and comparing their eventId.
  stopwatchResultsBox()->add(std::move(result));
  co_return;
}

RecordList<StopwatchResult> DatabaseService::getUnsyncedStopwatchResults() const {
  return unsyncedRecords(stopwatchResultsBox());
}

// The send pass calls this only after the server request for the result has returned without an
// exception. The result must not be null.
QCoro::Task<void> DatabaseService::markStopwatchResultSynced(
    std::shared_ptr<StopwatchResult> result) {
  storeAsSynced(*result);
  co_return;
}

namespace {

// A result's measurer is a person id; an owner's user id is its text.
bool stopwatchResultIsOwners(const StopwatchResult& result, const std::optional<DataOwner>& owner) {
  // A measurer of 42 is compared as "42"; a result without one passes none on, so it is not
  // mistaken for a person with the id 0.
  const std::optional<QString> measurer =
      result.measuredBy ? std::optional<QString>(QString::number(*result.measuredBy))
                        : std::nullopt;
  return isOwnersItem(owner, result.ownerOrigin, measurer);
}

}  // namespace

int DatabaseService::countUnsyncedStopwatchResults(const std::optional<DataOwner>& owner) {
  // Zero is the answer only when the box is neither open nor waiting to open. A waiting box goes
  // on to the count, since unsent results in it matter just as much.
  if (!qorm::Qorm().isBoxOpen(kStopwatchResultsBox) &&
      !BoxCatalog::waitingBoxes().contains(QString::fromLatin1(kStopwatchResultsBox))) {
    return 0;
  }
  int count = 0;
  for (const auto& result : stopwatchResultsBox()->values()) {
    if (result && !result->synced && stopwatchResultIsOwners(*result, owner)) ++count;
  }
  return count;
}

// Uses the same unsent and owner tests as countUnsyncedStopwatchResults, so a change to one must
// be made in the other, or the number reported would differ from what is removed. Results already
// sent stay.
void DatabaseService::clearUnsyncedStopwatchResults(const std::optional<DataOwner>& owner) {
  // A box still waiting to open holds the previous user's results all the same.
  BoxCatalog::openIfWaiting(kStopwatchResultsBox);
  // Must come after the attempt to open: tested earlier, a waiting box would look closed and its
  // results would be left behind.
  if (!qorm::Qorm().isBoxOpen(kStopwatchResultsBox)) return;
  for (const auto& result : stopwatchResultsBox()->values()) {
    if (result && !result->synced && result->isInBox() && stopwatchResultIsOwners(*result, owner))
      result->deleteFromBox();
  }
}
