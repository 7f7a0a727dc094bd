/*
 * Builds the stopwatch records and maps them to their two outside forms, the upload JSON and the
 * box bytes. Each adapter hands its reader or writer to a schema, a table that ties a field index
 * to a member together with its default or its rule for null. Reading and writing go through the
 * same table, so the two directions cannot drift apart. The upload body is built separately and
 * knows nothing of the indexes.
 */
#include "models/stopwatch/stopwatch_records.h"

#include "models/box_schema.h"
#include "models/record_fields.h"

// The parameters take isRaceMode before synced, while the fields and their indexes have synced
// first. Both are bool, so arguments given in the wrong order still compile.
StopwatchEvent::StopwatchEvent(QString id, QString name, QDateTime createdAt, bool isRaceMode,
                               bool synced, QList<qint64> participantIds)
    : id(std::move(id)),
      name(std::move(name)),
      createdAt(std::move(createdAt)),
      synced(synced),
      isRaceMode(isRaceMode),
      participantIds(std::move(participantIds)) {}

// ownerOrigin is no parameter: it stays without a value until someone assigns it after
// construction.
StopwatchResult::StopwatchResult(QString eventId, qint64 camperId, QString camperName,
                                 qint64 elapsedMilliseconds, QDateTime recordedAt, bool synced,
                                 QList<qint64> lapTimes, std::optional<qint64> measuredBy)
    : eventId(std::move(eventId)),
      camperId(camperId),
      camperName(std::move(camperName)),
      elapsedMilliseconds(elapsedMilliseconds),
      recordedAt(std::move(recordedAt)),
      synced(synced),
      lapTimes(std::move(lapTimes)),
      measuredBy(measuredBy) {}

Json StopwatchResult::toApiJson() const {
  Json body = Json::object();
  body["eventId"] = eventId.toStdString();
  // The cast gives the JSON value the same integer type on every platform, since qint64 is long
  // long and std::int64_t may be plain long.
  body["camperId"] = static_cast<std::int64_t>(camperId);
  body["elapsedMilliseconds"] = static_cast<std::int64_t>(elapsedMilliseconds);
  // The stored time has whole milliseconds, so the three digits of microseconds never show.
  body["recordedAt"] = json::toUtcIso(recordedAt).toStdString();
  return body;
}

// Every caller shares one constant object that lives as long as the process, so the reference may
// be kept. Its error list is empty, hence hasErrors() is false.
const StopwatchSyncResult& StopwatchSyncResult::empty() {
  static const StopwatchSyncResult none;
  return none;
}

namespace {

// A list of integers that reads as empty when missing or null.
template <class R>
BoxField<R> intListOrEmpty(int index, QList<qint64> R::*member) {
  // Both lambdas capture by value, because they run long after this call has returned.
  return BoxField<R>{index,
                     [index, member](R& r, const box_fields::Fields& f, const char* record) {
                       const auto it = f.find(index);
                       // Missing and null are settled here, so requiredIntList sees only a value
                       // that is present and can still reject one of another kind.
                       if (it == f.end() || it->second.isNull()) {
                         (r.*member).clear();
                         return;
                       }
                       r.*member = box_fields::requiredIntList(f, index, record);
                     },
                     [member](const R& r, const char*) { return box_fields::intList(r.*member); },
                     {}};
}

const BoxSchema<StopwatchEvent>& stopwatchEventSchema() {
  using R = StopwatchEvent;
  // Built on the first call and reused afterwards. The numbers are the stored indexes: giving a
  // member another number would make existing records read into the wrong field.
  static const BoxSchema<R> schema(
      "StopwatchEvent",
      {boxField(0, "id", &R::id), boxField(1, "name", &R::name),
       boxField(2, "createdAt", &R::createdAt), boxFieldOr(3, "synced", &R::synced, false),
       boxFieldOr(4, "isRaceMode", &R::isRaceMode, false),
       intListOrEmpty<R>(5, &R::participantIds)});
  return schema;
}

const BoxSchema<StopwatchResult>& stopwatchResultSchema() {
  using R = StopwatchResult;
  static const BoxSchema<R> schema(
      "StopwatchResult",
      {boxField(0, "eventId", &R::eventId), boxField(1, "camperId", &R::camperId),
       boxField(2, "camperName", &R::camperName),
       boxField(3, "elapsedMilliseconds", &R::elapsedMilliseconds),
       boxField(4, "recordedAt", &R::recordedAt), boxFieldOr(5, "synced", &R::synced, false),
       intListOrEmpty<R>(6, &R::lapTimes), boxField(7, "measuredBy", &R::measuredBy),
       boxFieldOmittedWhenNull(8, "ownerOrigin", &R::ownerOrigin)});
  return schema;
}

}  // namespace

std::shared_ptr<StopwatchEvent> StopwatchEventAdapter::read(qorm::BinaryReader& reader) const {
  return stopwatchEventSchema().read(reader);
}

void StopwatchEventAdapter::write(qorm::BinaryWriter& writer, const StopwatchEvent& e) const {
  stopwatchEventSchema().write(writer, e);
}

std::shared_ptr<StopwatchResult> StopwatchResultAdapter::read(qorm::BinaryReader& reader) const {
  return stopwatchResultSchema().read(reader);
}

void StopwatchResultAdapter::write(qorm::BinaryWriter& writer, const StopwatchResult& r) const {
  stopwatchResultSchema().write(writer, r);
}
