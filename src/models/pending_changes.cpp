/*
 * Carries pending records between three forms: the object in memory, the numbered fields of a box,
 * and the JSON body for the server. Each adapter's read and write must agree on the index and kind
 * of every field, because a value is found by its index. The status travels as a plain index and
 * reads as pending when absent. The JSON bodies leave out local bookkeeping such as the status and
 * the error message.
 */
#include "models/pending_changes.h"

#include "utils/clock.h"

namespace {

// Any position other than the first three gives "error", so an index outside the known range reads
// as an error too.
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

// Joins the two with a dot, so a pending event gives "PendingEventStatus.pending". The toString
// overloads differ only in this prefix and rely on their enumerators sharing the kPendingStatus
// positions.
QString statusText(const char* enumeration, int position) {
  return QLatin1String(enumeration) + u'.' + QLatin1String(statusName(position));
}

// A missing value and an empty one are treated alike: the key stays out of the body instead of
// being sent as null or as an empty text.
void putIfNotEmpty(Json& body, const char* key, const std::optional<QString>& value) {
  if (value && !value->isEmpty()) body[key] = value->toStdString();
}

}  // namespace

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
  // The key is built from the local id, so a password can be found again only while the camper
  // keeps the same localId.
  return QStringLiteral("pending_camper_password_") + localId;
}

// Works on a copy and leaves this record untouched; passing no value gives a copy without a
// password.
PendingCamper PendingCamper::withPassword(std::optional<QString> newPassword) const {
  PendingCamper copy(*this);
  copy.password = std::move(newPassword);
  return copy;
}

// Name, surname and group are always in the body, even when empty or zero; the other keys appear
// only when there is something to send. The password must be in the record by then, because a
// camper stored by the adapter below comes back without one.
Json PendingCamper::toApiJson() const {
  Json body = Json::object();
  body["sName"] = sName.toStdString();
  body["sSurname"] = sSurname.toStdString();
  body["nGroupId"] = static_cast<std::int64_t>(nGroupId);
  putIfNotEmpty(body, "sNickname", sNickname);
  putIfNotEmpty(body, "sEmail", sEmail);
  putIfNotEmpty(body, "sTel", sTel);
  // Tested for presence only, so a stored 0 is sent and stays different from a missing value.
  if (nNotify) body["nNotify"] = static_cast<std::int64_t>(*nNotify);
  putIfNotEmpty(body, "sPassword", password);
  return body;
}

PendingComment PendingComment::createPendingSoundComment(qint64 eventId, const QString& soundId) {
  PendingComment comment;
  // The id is the prefix and the clock's milliseconds, for example sound_1700000000000.
  comment.localId = QStringLiteral("sound_") + QString::number(Clock::instance().nowMs());
  comment.eventId = eventId;
  comment.type = QStringLiteral("sound");
  comment.soundId = soundId;
  comment.createdAt = Clock::instance().now();
  return comment;
}

// The time is sent in UTC whatever zone the record holds. Each coordinate is tested by itself, so
// a scan can go out with both, one or none; nId and errorMessage are not sent.
Json PendingQrScan::toApiJson() const {
  Json body = Json::object();
  body["sCode"] = sCode.toStdString();
  body["dtScannedAt"] = json::toUtcIso(dtScannedAt).toStdString();
  if (fLat) body["fLat"] = record_json::finiteDouble(*fLat, "fLat");
  if (fLng) body["fLng"] = record_json::finiteDouble(*fLng, "fLng");
  return body;
}

// ---- Box adapters ----

using namespace box_fields;

std::shared_ptr<PendingEvent> PendingEventAdapter::read(qorm::BinaryReader& reader) const {
  // Qualified, since a bare read would find the adapter's own method instead of the helper.
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingEvent>();
  r->localId = requiredString(f, 0, "PendingEvent");
  r->personIds = requiredIntList(f, 1, "PendingEvent");
  r->note = requiredString(f, 2, "PendingEvent");
  r->points = requiredDouble(f, 3, "PendingEvent");
  r->createdAt = requiredDateTime(f, 4, "PendingEvent");
  // An absent status counts as pending, so the change is still seen as waiting to be sent.
  r->statusIndex = optionalInt(f, 5, "PendingEvent").value_or(kPendingStatusPending);
  r->errorMessage = optionalString(f, 6, "PendingEvent");
  return r;
}

void PendingEventAdapter::write(qorm::BinaryWriter& writer, const PendingEvent& r) const {
  // The count given to Writer must equal the number of fields that follow, here indexes 0 to 6. A
  // new field needs the next free index, a raised count and a matching line in read, where reading
  // it as optional keeps records without it readable.
  Writer(writer, 7)
      .field(0, text(r.localId))
      .field(1, intList(r.personIds))
      .field(2, text(r.note))
      .field(3, finiteDouble(r.points, "PendingEvent.points"))
      .field(4, dateTime(r.createdAt, "PendingEvent.createdAt"))
      .field(5, qorm::Value(r.statusIndex))
      .field(6, text(r.errorMessage));
}

std::shared_ptr<PendingCamper> PendingCamperAdapter::read(qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingCamper>();
  r->localId = requiredString(f, 0, "PendingCamper");
  r->sName = requiredString(f, 1, "PendingCamper");
  r->sSurname = requiredString(f, 2, "PendingCamper");
  r->nGroupId = requiredInt(f, 3, "PendingCamper");
  r->sNickname = optionalString(f, 4, "PendingCamper");
  r->sEmail = optionalString(f, 5, "PendingCamper");
  r->sTel = optionalString(f, 6, "PendingCamper");
  r->nNotify = optionalInt(f, 7, "PendingCamper");
  // write puts null at index 8, so a record it stored comes back without a password; one has to be
  // set again, for example through withPassword, before toApiJson can send it.
  r->password = optionalString(f, 8, "PendingCamper");
  r->createdAt = requiredDateTime(f, 9, "PendingCamper");
  r->statusIndex = optionalInt(f, 10, "PendingCamper").value_or(kPendingStatusPending);
  r->errorMessage = optionalString(f, 11, "PendingCamper");
  return r;
}

void PendingCamperAdapter::write(qorm::BinaryWriter& writer, const PendingCamper& r) const {
  // The password's index is written as null rather than left out, which keeps the later indexes
  // and the count of 12 in place.
  Writer(writer, 12)
      .field(0, text(r.localId))
      .field(1, text(r.sName))
      .field(2, text(r.sSurname))
      .field(3, qorm::Value(r.nGroupId))
      .field(4, text(r.sNickname))
      .field(5, text(r.sEmail))
      .field(6, text(r.sTel))
      .field(7, integer(r.nNotify))
      .field(8, qorm::Value())  // the password lives in secure storage only
      .field(9, dateTime(r.createdAt, "PendingCamper.createdAt"))
      .field(10, qorm::Value(r.statusIndex))
      .field(11, text(r.errorMessage));
}

std::shared_ptr<PendingComment> PendingCommentAdapter::read(qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingComment>();
  r->localId = requiredString(f, 0, "PendingComment");
  r->eventId = requiredInt(f, 1, "PendingComment");
  r->text = requiredString(f, 2, "PendingComment");
  r->createdAt = requiredDateTime(f, 3, "PendingComment");
  r->statusIndex = optionalInt(f, 4, "PendingComment").value_or(kPendingStatusPending);
  r->errorMessage = optionalString(f, 5, "PendingComment");
  // A comment stored without a type is a text comment; createPendingSoundComment sets "sound"
  // instead.
  r->type = optionalString(f, 6, "PendingComment").value_or(QStringLiteral("text"));
  r->audioFilePath = optionalString(f, 7, "PendingComment");
  r->durationMs = optionalInt(f, 8, "PendingComment");
  r->mimeType = optionalString(f, 9, "PendingComment");
  r->clientId = optionalString(f, 10, "PendingComment");
  r->soundId = optionalString(f, 11, "PendingComment");
  return r;
}

void PendingCommentAdapter::write(qorm::BinaryWriter& writer, const PendingComment& r) const {
  Writer(writer, 12)
      .field(0, text(r.localId))
      .field(1, qorm::Value(r.eventId))
      .field(2, text(r.text))
      .field(3, dateTime(r.createdAt, "PendingComment.createdAt"))
      .field(4, qorm::Value(r.statusIndex))
      .field(5, text(r.errorMessage))
      .field(6, text(r.type))
      .field(7, text(r.audioFilePath))
      .field(8, integer(r.durationMs))
      .field(9, text(r.mimeType))
      .field(10, text(r.clientId))
      .field(11, text(r.soundId));
}

std::shared_ptr<PendingAttachment> PendingAttachmentAdapter::read(
    qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingAttachment>();
  r->localId = requiredString(f, 0, "PendingAttachment");
  r->eventId = requiredInt(f, 1, "PendingAttachment");
  r->filePath = requiredString(f, 2, "PendingAttachment");
  r->fileName = requiredString(f, 3, "PendingAttachment");
  r->createdAt = requiredDateTime(f, 4, "PendingAttachment");
  r->statusIndex = optionalInt(f, 5, "PendingAttachment").value_or(kPendingStatusPending);
  r->errorMessage = optionalString(f, 6, "PendingAttachment");
  r->isVideo = optionalBool(f, 7, "PendingAttachment").value_or(false);
  return r;
}

void PendingAttachmentAdapter::write(qorm::BinaryWriter& writer, const PendingAttachment& r) const {
  Writer(writer, 8)
      .field(0, text(r.localId))
      .field(1, qorm::Value(r.eventId))
      .field(2, text(r.filePath))
      .field(3, text(r.fileName))
      .field(4, dateTime(r.createdAt, "PendingAttachment.createdAt"))
      .field(5, qorm::Value(r.statusIndex))
      .field(6, text(r.errorMessage))
      .field(7, qorm::Value(r.isVideo));
}

std::shared_ptr<PendingQrScan> PendingQrScanAdapter::read(qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingQrScan>();
  r->nId = requiredInt(f, 0, "PendingQrScan");
  r->sCode = requiredString(f, 1, "PendingQrScan");
  r->dtScannedAt = requiredDateTime(f, 2, "PendingQrScan");
  r->fLat = optionalDouble(f, 3, "PendingQrScan");
  r->fLng = optionalDouble(f, 4, "PendingQrScan");
  // A waiting scan is stored with five fields and has no index 5, while a refused one has six;
  // reading it as optional serves both.
  r->errorMessage = optionalString(f, 5, "PendingQrScan");
  return r;
}

void PendingQrScanAdapter::write(qorm::BinaryWriter& writer, const PendingQrScan& r) const {
  // The refusal is written only when there is one, so a waiting scan keeps the five fields that
  // files written before it know.
  Writer fields(writer, r.errorMessage ? 6 : 5);
  fields.field(0, qorm::Value(r.nId))
      .field(1, text(r.sCode))
      .field(2, dateTime(r.dtScannedAt, "PendingQrScan.dtScannedAt"))
      .field(3, finiteDouble(r.fLat, "PendingQrScan.fLat"))
      .field(4, finiteDouble(r.fLng, "PendingQrScan.fLng"));
  // Tests the same condition as the count above, since a record announced with six fields must get
  // its sixth. A message that is present but empty also counts as one.
  if (r.errorMessage) fields.field(5, text(r.errorMessage));
}

std::shared_ptr<PendingChatMessage> PendingChatMessageAdapter::read(
    qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingChatMessage>();
  r->localId = requiredString(f, 0, "PendingChatMessage");
  r->room = requiredString(f, 1, "PendingChatMessage");
  r->text = requiredString(f, 2, "PendingChatMessage");
  // Stays optional, so a message without an attachment is kept apart from one with the id 0.
  r->attachmentId = optionalInt(f, 3, "PendingChatMessage");
  r->createdAt = requiredDateTime(f, 4, "PendingChatMessage");
  r->statusIndex = optionalInt(f, 5, "PendingChatMessage").value_or(kPendingStatusPending);
  r->errorMessage = optionalString(f, 6, "PendingChatMessage");
  return r;
}

void PendingChatMessageAdapter::write(qorm::BinaryWriter& writer,
                                      const PendingChatMessage& r) const {
  Writer(writer, 7)
      .field(0, text(r.localId))
      .field(1, text(r.room))
      .field(2, text(r.text))
      .field(3, integer(r.attachmentId))
      .field(4, dateTime(r.createdAt, "PendingChatMessage.createdAt"))
      .field(5, qorm::Value(r.statusIndex))
      .field(6, text(r.errorMessage));
}
