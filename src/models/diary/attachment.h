#pragma once
// A gallery item as the server lists it: a photo, video, voice recording, drawing-game picture or
// other file, with its media paths in several sizes and the diary events it is linked to.
//
// Attachments exist only as JSON (server answers and the gallery's offline copy); they have no box
// adapter. Readers fail with RecordTypeError on a missing or mistyped required member, so one bad
// entry fails the whole list it stands in. Reading what toJson writes gives the same record.

#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"

struct EventAttachment;

// One event an attachment is linked to.
struct AttachmentEvent {
  qint64 nId = 0;
  std::optional<QString> sNote = {};
  std::optional<double> fPoints = {};      // finite
  std::optional<QString> dtInserted = {};  // the server's insertion time text

  // "nId" a number (cut to an integer); "sNote" text or null; "fPoints" a number or a decimal
  // text (a text that is no number fails), anything else none; "dtInserted" a text, the "date" of
  // an object, or the text form of anything else.
  static AttachmentEvent fromJson(const Json& json);
  // "nId", "sNote", "fPoints", "dtInserted", nulls kept.
  Json toJson() const;
  bool operator==(const AttachmentEvent&) const = default;
};

struct Attachment {
  qint64 nId = 0;
  QString sName;
  std::optional<QString> sDescription;
  QString sFile;
  std::optional<QString> sPersonName;
  QString sUrlFull;
  std::optional<QString> sUrlSmall;
  std::optional<QString> sUrlMini;
  std::optional<QString> sMediaType;
  std::optional<QString> sType;
  std::optional<QString> sMimeType;
  std::optional<qint64> nDuration;
  std::optional<QString> sUrlThumbnail;
  std::optional<QString> sUrlMedium;
  std::optional<QString> sUrlLarge;
  std::optional<QList<AttachmentEvent>> aEvents;  // none: the server sent no list

  // "nId" a number (cut to an integer), "sName", "sFile", "sUrlFull" texts; the other texts text
  // or null; "nDuration" an integer, a number cut to one, or a whole decimal text (else none);
  // "aEvents" a list of objects or null.
  static Attachment fromJson(const Json& json);
  // All sixteen keys in field order, nulls kept ("aEvents" null when there is no list).
  Json toJson() const;

  // The media kind is sMediaType, else sType; with neither, the file's extension decides.
  bool isVideo() const;
  // Any of sMediaType "audio", sType "audio"/"audio_comment", an "audio/" MIME type or an audio
  // file extension.
  bool isAudio() const;
  // A picture saved by the drawing games.
  bool isGameAttachment() const;
  bool isImage() const { return !isVideo() && !isAudio() && !isGameAttachment(); }

  // The diary's view of this item (media paths and kind only).
  EventAttachment toEventAttachment() const;

  bool operator==(const Attachment&) const = default;
};
