/*
 * Gives queued records their three outward forms: status names, request bodies for the server and
 * field tables for the local boxes. For each record kind one function builds the table on first
 * use and keeps it for the life of the program. The adapter's read and write both go through that
 * one table, so the two directions cannot drift apart. Request bodies are built separately, field
 * by field, so a new record field reaches the server only if toApiJson is extended too.
 */
#include "models/diary/pending_changes.h"

#include "models/box_schema.h"

#include "utils/clock.h"

namespace {

// Index 3 has no case of its own: it shares the default with every unknown index, which matches
// how pendingStatusAt reads a damaged record.
const char* statusName(int position) {
  switch (position) {
    case kPendingStatusPending:
      return "pending";
    case kPendingStatusSyncing:
      return "syncing";
    case kPendingStatusSynced:
      return "synced";
    default:
      return "error";
  }
}

// Joins the enumeration's name and the value's name with a dot: "PendingCamperStatus" and 2 give
// "PendingCamperStatus.synced".
QString statusText(const char* enumeration, int position) {
  return QLatin1String(enumeration) + u'.' + QLatin1String(statusName(position));
}

// An unset text and an empty one are treated alike: the key is left out, never sent as null or "".
// The text is not trimmed, so a single space is still sent.
void putIfNotEmpty(Json& body, const char* key, const std::optional<QString>& value) {
  if (value && !value->isEmpty()) body[key] = value->toStdString();
}

}  // namespace

// The cast relies on the enumerators standing in the order of the kPendingStatus constants;
// reordering either would make this and the three overloads below return the wrong name.
QString toString(PendingEventStatus status) {
  return statusText("PendingEventStatus", static_cast<int>(status));
}
QString toString(PendingCamperStatus status) {
  return statusText("PendingCamperStatus", static_cast<int>(status));
}
QString toString(PendingCommentStatus status) {
  return statusText("PendingCommentStatus", static_cast<int>(status));
}
QString toString(PendingAttachmentStatus status) {
  return statusText("PendingAttachmentStatus", static_cast<int>(status));
}

// ---- Records ----

QString PendingCamper::passwordStorageKey(const QString& localId) {
  // The key depends on the localId alone, so a record's localId must not change while its password
  // is stored. Changing the prefix would leave passwords already stored under the old keys
  // unreachable.
  return QStringLiteral("pending_camper_password_") + localId;
}

// Works in both directions: a value puts the password into the copy, and std::nullopt gives a copy
// without one. This record itself stays unchanged.
PendingCamper PendingCamper::withPassword(std::optional<QString> newPassword) const {
  PendingCamper copy(*this);
  copy.password = std::move(newPassword);
  return copy;
}

// Takes the password from this record only and does not look into secure storage. For a record
// whose password was moved there, call this on the copy made by withPassword, or the body goes out
// without "sPassword".
Json PendingCamper::toApiJson() const {
  Json body = Json::object();
  body["sName"] = sName.toStdString();
  body["sSurname"] = sSurname.toStdString();
  body["nGroupId"] = static_cast<std::int64_t>(nGroupId);
  putIfNotEmpty(body, "sNickname", sNickname);
  putIfNotEmpty(body, "sEmail", sEmail);
  putIfNotEmpty(body, "sTel", sTel);
  if (nNotify) body["nNotify"] = static_cast<std::int64_t>(*nNotify);
  putIfNotEmpty(body, "sPassword", password);
  return body;
}

// Fills in only what a sound comment needs and leaves the rest to the member defaults. The owner
// fields are still unset on return, so they have to be stamped by whoever queues the comment.
PendingComment PendingComment::createPendingSoundComment(qint64 eventId, const QString& soundId) {
  PendingComment comment;
  comment.localId = QStringLiteral("sound_") + QString::number(Clock::instance().nowMs());
  comment.eventId = eventId;
  comment.type = QStringLiteral("sound");
  comment.soundId = soundId;
  comment.createdAt = Clock::instance().now();
  return comment;
}

// The game's nId is not part of the body, so the sender has to name the game by other means.
Json PendingQrScan::toApiJson() const {
  Json body = Json::object();
  body["sCode"] = sCode.toStdString();
  // The scan time is held as local time and converted here: a scan at 14:00 in a zone two hours
  // ahead of UTC is sent as 12:00 with a Z.
  body["dtScannedAt"] = json::toUtcIso(dtScannedAt).toStdString();
  // JSON has no form for NaN or infinity, hence the pass through finiteDouble. Each coordinate is
  // tested on its own, so one can be sent without the other.
  if (fLat) body["fLat"] = record_json::finiteDouble(*fLat, "fLat");
  if (fLng) body["fLng"] = record_json::finiteDouble(*fLng, "fLng");
  return body;
}

// ---- Box adapters: one schema per record ----

namespace {

// The number in each entry identifies the field in the box file. Existing numbers must keep their
// meaning, or records already written would be read into the wrong members; a new field takes the
// next free number and must tolerate being absent from older records.
const BoxSchema<PendingEvent>& pendingEventSchema() {
  using R = PendingEvent;
  static const BoxSchema<R> schema(
      "PendingEvent", {boxField(0, "localId", &R::localId), boxField(1, "personIds", &R::personIds),
                       boxField(2, "note", &R::note), boxField(3, "points", &R::points),
                       boxField(4, "createdAt", &R::createdAt),
                       boxFieldOr(5, "statusIndex", &R::statusIndex, kPendingStatusPending),
                       boxField(6, "errorMessage", &R::errorMessage),
                       boxFieldOmittedWhenNull(7, "ownerOrigin", &R::ownerOrigin),
                       boxFieldOmittedWhenNull(8, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// The password keeps its number 8 although its value is never written: older files may still hold
// one there, and reusing the number would load that secret into another field.
const BoxSchema<PendingCamper>& pendingCamperSchema() {
  using R = PendingCamper;
  static const BoxSchema<R> schema(
      "PendingCamper",
      {boxField(0, "localId", &R::localId), boxField(1, "sName", &R::sName),
       boxField(2, "sSurname", &R::sSurname), boxField(3, "nGroupId", &R::nGroupId),
       boxField(4, "sNickname", &R::sNickname), boxField(5, "sEmail", &R::sEmail),
       boxField(6, "sTel", &R::sTel), boxField(7, "nNotify", &R::nNotify),
       // The password lives in secure storage only.
       boxFieldWrittenAsNull(8, &R::password), boxField(9, "createdAt", &R::createdAt),
       boxFieldOr(10, "statusIndex", &R::statusIndex, kPendingStatusPending),
       boxField(11, "errorMessage", &R::errorMessage),
       boxFieldOmittedWhenNull(12, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(13, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// One table serves all three comment types. A fresh result of createPendingSoundComment writes 7
// to 10 as null and its sound at 11, and leaves 12 and 13 out until an owner is stamped, so twelve
// of the fourteen fields are stored.
const BoxSchema<PendingComment>& pendingCommentSchema() {
  using R = PendingComment;
  static const BoxSchema<R> schema(
      "PendingComment",
      {boxField(0, "localId", &R::localId), boxField(1, "eventId", &R::eventId),
       boxField(2, "text", &R::text), boxField(3, "createdAt", &R::createdAt),
       boxFieldOr(4, "statusIndex", &R::statusIndex, kPendingStatusPending),
       boxField(5, "errorMessage", &R::errorMessage),
       boxFieldOr(6, "type", &R::type, QStringLiteral("text")),
       boxField(7, "audioFilePath", &R::audioFilePath), boxField(8, "durationMs", &R::durationMs),
       boxField(9, "mimeType", &R::mimeType), boxField(10, "clientId", &R::clientId),
       boxField(11, "soundId", &R::soundId),
       boxFieldOmittedWhenNull(12, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(13, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// A record without field 7 is read as a photo, since isVideo then takes false.
const BoxSchema<PendingAttachment>& pendingAttachmentSchema() {
  using R = PendingAttachment;
  static const BoxSchema<R> schema(
      "PendingAttachment",
      {boxField(0, "localId", &R::localId), boxField(1, "eventId", &R::eventId),
       boxField(2, "filePath", &R::filePath), boxField(3, "fileName", &R::fileName),
       boxField(4, "createdAt", &R::createdAt),
       boxFieldOr(5, "statusIndex", &R::statusIndex, kPendingStatusPending),
       boxField(6, "errorMessage", &R::errorMessage), boxFieldOr(7, "isVideo", &R::isVideo, false),
       boxFieldOmittedWhenNull(8, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(9, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// Scans have no status index. Unlike in the other five tables, errorMessage is left out when null,
// so a scan with neither error nor owner stores just the fields 0 to 4.
const BoxSchema<PendingQrScan>& pendingQrScanSchema() {
  using R = PendingQrScan;
  static const BoxSchema<R> schema(
      "PendingQrScan",
      {boxField(0, "nId", &R::nId), boxField(1, "sCode", &R::sCode),
       boxField(2, "dtScannedAt", &R::dtScannedAt), boxField(3, "fLat", &R::fLat),
       boxField(4, "fLng", &R::fLng), boxFieldOmittedWhenNull(5, "errorMessage", &R::errorMessage),
       boxFieldOmittedWhenNull(6, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(7, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// The three optional fields at the end are left out independently, so the stored numbers may have
// a gap: a message with a writer and an origin that has not gone out yet stores 7 and 9 but not 8.
const BoxSchema<PendingChatMessage>& pendingChatMessageSchema() {
  using R = PendingChatMessage;
  static const BoxSchema<R> schema(
      "PendingChatMessage",
      {boxField(0, "localId", &R::localId), boxField(1, "room", &R::room),
       boxField(2, "text", &R::text), boxField(3, "attachmentId", &R::attachmentId),
       boxField(4, "createdAt", &R::createdAt),
       boxFieldOr(5, "statusIndex", &R::statusIndex, kPendingStatusPending),
       boxField(6, "errorMessage", &R::errorMessage),
       boxFieldOmittedWhenNull(7, "personId", &R::personId),
       boxFieldOmittedWhenNull(8, "sentAfterId", &R::sentAfterId),
       boxFieldOmittedWhenNull(9, "ownerOrigin", &R::ownerOrigin)});
  return schema;
}

}  // namespace

std::shared_ptr<PendingEvent> PendingEventAdapter::read(qorm::BinaryReader& reader) const {
  return pendingEventSchema().read(reader);
}
void PendingEventAdapter::write(qorm::BinaryWriter& writer, const PendingEvent& r) const {
  pendingEventSchema().write(writer, r);
}

std::shared_ptr<PendingCamper> PendingCamperAdapter::read(qorm::BinaryReader& reader) const {
  return pendingCamperSchema().read(reader);
}
// A camper written and read back returns without its password, even if the record in memory held
// one.
void PendingCamperAdapter::write(qorm::BinaryWriter& writer, const PendingCamper& r) const {
  pendingCamperSchema().write(writer, r);
}

std::shared_ptr<PendingComment> PendingCommentAdapter::read(qorm::BinaryReader& reader) const {
  return pendingCommentSchema().read(reader);
}
void PendingCommentAdapter::write(qorm::BinaryWriter& writer, const PendingComment& r) const {
  pendingCommentSchema().write(writer, r);
}

std::shared_ptr<PendingAttachment> PendingAttachmentAdapter::read(
    qorm::BinaryReader& reader) const {
  return pendingAttachmentSchema().read(reader);
}
void PendingAttachmentAdapter::write(qorm::BinaryWriter& writer, const PendingAttachment& r) const {
  pendingAttachmentSchema().write(writer, r);
}

// The box's automatic key is not among the fields, so it cannot be learned from the record
// returned here; nId is the game and may repeat between scans.
std::shared_ptr<PendingQrScan> PendingQrScanAdapter::read(qorm::BinaryReader& reader) const {
  return pendingQrScanSchema().read(reader);
}
void PendingQrScanAdapter::write(qorm::BinaryWriter& writer, const PendingQrScan& r) const {
  pendingQrScanSchema().write(writer, r);
}

std::shared_ptr<PendingChatMessage> PendingChatMessageAdapter::read(
    qorm::BinaryReader& reader) const {
  return pendingChatMessageSchema().read(reader);
}
void PendingChatMessageAdapter::write(qorm::BinaryWriter& writer,
                                      const PendingChatMessage& r) const {
  pendingChatMessageSchema().write(writer, r);
}
