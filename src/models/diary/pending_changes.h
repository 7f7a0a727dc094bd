#pragma once
// What the user created while the server may be out of reach, queued in the local boxes until a
// sync run sends it: events, campers, comments, attachments (each with a status), QR checkpoint
// scans and chat messages.
//
// Every record here is a stored object (qorm::QormObject): the one read from its box is the one
// every list holds, so a status saved in place shows everywhere at once. A copy is a new record in
// no box.
//
// Box adapters (type ids 10, 11, 12, 13, 20, 31) write the field table of record_fields.h with
// every field, nulls included, but for the owner's fields, added after files were written: those
// are left out while unknown, so a record without an owner writes and reads as before. Reading
// takes defaults for statusIndex (0), PendingComment::type
// ("text") and PendingAttachment::isVideo (false); every nullable field may be missing; any other
// missing field fails the read with RecordTypeError.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"
#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"

// The same four values, in this order, for each of the four queues with a status.
enum class PendingEventStatus { pending, syncing, synced, error };
enum class PendingCamperStatus { pending, syncing, synced, error };
enum class PendingCommentStatus { pending, syncing, synced, error };
enum class PendingAttachmentStatus { pending, syncing, synced, error };

inline constexpr int kPendingStatusPending = 0;
inline constexpr int kPendingStatusSyncing = 1;
inline constexpr int kPendingStatusSynced = 2;
inline constexpr int kPendingStatusError = 3;

// "PendingEventStatus.pending" and so on.
QString toString(PendingEventStatus status);
QString toString(PendingCamperStatus status);
QString toString(PendingCommentStatus status);
QString toString(PendingAttachmentStatus status);

// The value at a status index. Writers store only 0 to 3; an index outside that range (a damaged
// or hand-edited record) reads as error, so the item stays listed and is tried again.
template <class Status>
Status pendingStatusAt(qint64 statusIndex) {
  if (statusIndex < 0 || statusIndex > kPendingStatusError) return Status::error;
  return static_cast<Status>(statusIndex);
}

// A queued diary event; box key: localId (the creation time in milliseconds).
struct PendingEvent : qorm::QormObject {
  QString localId;
  QList<qint64> personIds;
  QString note;       // trimmed
  double points = 0;  // finite
  QDateTime createdAt;
  qint64 statusIndex = kPendingStatusPending;
  std::optional<QString> errorMessage;
  // The owner (models/data_owner.h), stamped when queued; items queued before they carried one
  // have none and are the stored last owner's.
  std::optional<QString> ownerOrigin;
  std::optional<QString> ownerUserId;

  PendingEventStatus status() const { return pendingStatusAt<PendingEventStatus>(statusIndex); }
};

// A queued new camper; box key: localId.
//
// The password is a secret: it never goes into a box file. DatabaseService::savePendingCamper
// moves it into secure storage under passwordStorageKey(localId) and stores the record without it;
// the adapter writes null for it whatever the record holds. A record read from an older file may
// still carry one; DatabaseService moves it to secure storage when it opens the box. Request bodies
// are built from a copy that takes the password back (withPassword), so the stored record never
// holds it.
struct PendingCamper : qorm::QormObject {
  QString localId;
  QString sName;
  QString sSurname;
  qint64 nGroupId = 0;
  std::optional<QString> sNickname;
  std::optional<QString> sEmail;
  std::optional<QString> sTel;
  std::optional<qint64> nNotify;
  std::optional<QString> password;
  QDateTime createdAt;
  qint64 statusIndex = kPendingStatusPending;
  std::optional<QString> errorMessage;
  // The owner (models/data_owner.h), stamped when queued; items queued before they carried one
  // have none and are the stored last owner's.
  std::optional<QString> ownerOrigin;
  std::optional<QString> ownerUserId;

  PendingCamperStatus status() const { return pendingStatusAt<PendingCamperStatus>(statusIndex); }

  // The secure-storage key of the password of the queued camper `localId`.
  static QString passwordStorageKey(const QString& localId);

  // A copy (in no box) holding `password`.
  PendingCamper withPassword(std::optional<QString> password) const;

  // The create-camper body: "sName", "sSurname", "nGroupId"; "sNickname", "sEmail", "sTel" only
  // when not empty; "nNotify" only when set (0 is sent); "sPassword" only when not empty.
  Json toApiJson() const;
};

// A queued comment: a text, a voice recording or a library sound; box key: localId ("<ms>",
// "audio_<ms>" or "sound_<ms>").
struct PendingComment : qorm::QormObject {
  QString localId;
  qint64 eventId = 0;
  QString text;  // empty for audio and sound comments
  QDateTime createdAt;
  qint64 statusIndex = kPendingStatusPending;
  std::optional<QString> errorMessage;
  QString type = QStringLiteral("text");  // "text", "audio" or "sound"
  std::optional<QString> audioFilePath;
  std::optional<qint64> durationMs;
  std::optional<QString> mimeType;
  std::optional<QString> clientId;
  std::optional<QString> soundId;
  // The owner (models/data_owner.h), stamped when queued; items queued before they carried one
  // have none and are the stored last owner's.
  std::optional<QString> ownerOrigin;
  std::optional<QString> ownerUserId;

  PendingCommentStatus status() const { return pendingStatusAt<PendingCommentStatus>(statusIndex); }

  // A sound comment for the event: localId "sound_" and the milliseconds of one clock reading,
  // createdAt from a second reading, empty text, status pending.
  static PendingComment createPendingSoundComment(qint64 eventId, const QString& soundId);
};

// A queued photo or video upload; box key: localId ("<ms>_<file name>", also the name of the local
// copy under the queue folder).
struct PendingAttachment : qorm::QormObject {
  QString localId;
  qint64 eventId = 0;
  QString filePath;
  QString fileName;  // the name it is uploaded under
  QDateTime createdAt;
  qint64 statusIndex = kPendingStatusPending;
  std::optional<QString> errorMessage;
  bool isVideo = false;
  // The owner (models/data_owner.h), stamped when queued; items queued before they carried one
  // have none and are the stored last owner's.
  std::optional<QString> ownerOrigin;
  std::optional<QString> ownerUserId;

  PendingAttachmentStatus status() const {
    return pendingStatusAt<PendingAttachmentStatus>(statusIndex);
  }
};

// A queued QR checkpoint scan, stored under the box's automatic integer key and deleted once sent.
struct PendingQrScan : qorm::QormObject {
  qint64 nId = 0;  // the QR game
  QString sCode;
  QDateTime dtScannedAt;  // local time
  std::optional<double> fLat;
  std::optional<double> fLng;
  // Set when the server refused the scan itself (a 4xx answer): it is kept for the user to see
  // but never sent again, so it no longer holds back the other scans of its game.
  std::optional<QString> errorMessage;
  // The owner (models/data_owner.h), stamped when queued; scans queued before they carried one
  // have none and are the stored last owner's.
  std::optional<QString> ownerOrigin;
  std::optional<QString> ownerUserId;

  // "sCode", "dtScannedAt" (UTC ISO 8601 with milliseconds and Z), then "fLat" and "fLng" when
  // known.
  Json toApiJson() const;
};

// A chat message the chat server has not confirmed; box key: localId (a version-4 UUID).
struct PendingChatMessage : qorm::QormObject {
  QString localId;
  QString room;
  QString text;
  std::optional<qint64> attachmentId;
  QDateTime createdAt;
  qint64 statusIndex = kPendingStatusPending;  // never changed by the chat
  std::optional<QString> errorMessage;
  // The writer: only the signed-in person's own messages are loaded and sent. Records written
  // before the writer was kept have none and stay in the box untouched.
  std::optional<qint64> personId;
  // The room's newest confirmed message id when this message first went out; null while it never
  // has. Ids grow within a room, so only the writer's messages above it can be its delivery: the
  // device's clock, which may be minutes off the server's, decides nothing.
  std::optional<qint64> sentAfterId;
  // The writer's server (the user part is personId), stamped when queued; a message queued
  // before it was kept is the stored last owner's server's.
  std::optional<QString> ownerOrigin;
};

class PendingEventAdapter : public qorm::TypeAdapter<PendingEvent> {
 public:
  static constexpr int kTypeId = 10;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingEvent> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingEvent& value) const override;
};

class PendingCamperAdapter : public qorm::TypeAdapter<PendingCamper> {
 public:
  static constexpr int kTypeId = 11;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingCamper> read(qorm::BinaryReader& reader) const override;
  // Index 8 (the password) is always written as null.
  void write(qorm::BinaryWriter& writer, const PendingCamper& value) const override;
};

class PendingCommentAdapter : public qorm::TypeAdapter<PendingComment> {
 public:
  static constexpr int kTypeId = 12;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingComment> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingComment& value) const override;
};

class PendingAttachmentAdapter : public qorm::TypeAdapter<PendingAttachment> {
 public:
  static constexpr int kTypeId = 13;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingAttachment> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingAttachment& value) const override;
};

class PendingQrScanAdapter : public qorm::TypeAdapter<PendingQrScan> {
 public:
  static constexpr int kTypeId = 20;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingQrScan> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingQrScan& value) const override;
};

class PendingChatMessageAdapter : public qorm::TypeAdapter<PendingChatMessage> {
 public:
  static constexpr int kTypeId = 31;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingChatMessage> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingChatMessage& value) const override;
};
