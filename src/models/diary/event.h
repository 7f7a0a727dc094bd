#pragma once
// The diary event and its parts: time stamp, persons, comments (text, voice, library sound) and
// attachments. Plain values: built by their JSON reader or box adapter, never changed afterwards.
//
// JSON readers are tolerant where the server is known to vary (ids as texts, points as numbers or
// texts, older list names, a primary person marked in two ways) and fail with RecordTypeError where
// a required text is missing or a value is of the wrong kind; one failing part fails the whole
// event. JSON writers put every key, nulls included, in a fixed order and always use the primary
// key names. Box adapters (type ids 1, 2, 6, 7, 14, 27) write one field table per record.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "models/compact_text.h"
#include "models/record_fields.h"
#include "qorm/registry/type_adapter.h"

// The server's date-time object: the text with its zone kind and name.
struct EventTimestamp {
  QString date;
  qint64 timezone_type = 3;
  QString timezone = QStringLiteral("UTC");

  // A plain text in JSON becomes the date with zone kind 3 and "UTC".
  static EventTimestamp fromText(const QString& date);
  static EventTimestamp fromJson(const Json& json);
  Json toJson() const;

  // `date` as an ISO 8601 date-time (T or a space between date and time, a fraction of a second
  // allowed): local time without a zone suffix, that instant (in UTC) with Z or an offset. When it
  // does not parse, the current local time. Never fails.
  QDateTime dateTime() const;
};

// An optional EventTimestamp in 24 bytes, for the hundred thousand events a box may hold: the date
// as a CompactText, the zone's name through one shared block per name. Reading it makes an
// EventTimestamp: operator* and toOptional return one by value, operator-> a holder of one.
class CompactTimestamp {
 public:
  using Optional = std::optional<EventTimestamp>;

  CompactTimestamp() = default;
  CompactTimestamp(std::nullopt_t) {}
  CompactTimestamp(const EventTimestamp& stamp);
  CompactTimestamp(const std::optional<EventTimestamp>& stamp);

  bool has_value() const { return _date.has_value(); }
  explicit operator bool() const { return has_value(); }
  void reset() { *this = CompactTimestamp(); }

  // The time stamp; none reads as a default one here, as a caller that tested has_value never sees.
  EventTimestamp operator*() const;
  EventTimestamp value() const;

  struct Arrow {
    EventTimestamp stamp;
    const EventTimestamp* operator->() const { return &stamp; }
  };
  Arrow operator->() const { return Arrow{**this}; }

  std::optional<EventTimestamp> toOptional() const;
  operator std::optional<EventTimestamp>() const { return toOptional(); }

  friend bool operator==(const CompactTimestamp& a, const CompactTimestamp& b) {
    return a._date == b._date && a._timezoneType == b._timezoneType && a._timezone == b._timezone;
  }

 private:
  CompactText _date;  // none: no time stamp
  CompactOptional<QString> _timezone;
  qint64 _timezoneType = 3;
};

// One person of an event.
struct EventPerson {
  qint64 personId = 0;
  bool bPrimary = false;
  std::optional<double> points = {};  // this person's own points, finite
  std::optional<QString> sName = {};
  std::optional<QString> sSurname = {};
  std::optional<QString> sNickname = {};
  std::optional<qint64> nNotify = {};

  static EventPerson fromJson(const Json& json);
  Json toJson() const;

  // The first non-empty of sName, sSurname, sNickname, else "".
  QString displayName() const;
};

// The recording of a voice comment.
struct EventCommentAudio {
  QString sUrl = {};
  std::optional<QString> sMimeType = {};
  qint64 nDurationMs = 0;
  std::optional<qint64> nSizeBytes = {};
  std::optional<QString> sOriginalName = {};

  static EventCommentAudio fromJson(const Json& json);
  Json toJson() const;
};

struct EventComment {
  qint64 nId = 0;
  QString sNote = {};
  QString sName = {};
  qint64 personId = 0;
  std::optional<EventTimestamp> dtInserted = {};
  QString sType = QStringLiteral("text");  // "text", "audio" or "sound"
  std::optional<EventCommentAudio> audio = {};
  std::optional<QString> soundId = {};
  std::optional<QString> soundUrl = {};
  std::optional<QString> soundEmoji = {};
  std::optional<QString> soundNameCs = {};
  std::optional<qint64> soundDurationMs = {};

  static EventComment fromJson(const Json& json);
  Json toJson() const;

  // A voice comment with a recording to play.
  bool isAudio() const;
  // A library sound.
  bool isSound() const;
};

// A file attached to an event; the URL fields are server media paths.
struct EventAttachment {
  qint64 nId = 0;
  QString sFile = {};
  QString sName = {};
  QString sUrlFull = {};
  std::optional<QString> sUrlSmall = {};
  std::optional<QString> sUrlMini = {};
  std::optional<QString> sMediaType = {};  // "video", "audio" or another kind (an image)
  std::optional<QString> sUrlThumbnail = {};
  std::optional<QString> sUrlMedium = {};
  std::optional<QString> sUrlLarge = {};

  static EventAttachment fromJson(const Json& json);
  Json toJson() const;

  // By sMediaType when present, else by the file's extension (".webm" counts as a video).
  bool isVideo() const;
  bool isAudio() const;
  bool isImage() const { return !isVideo() && !isAudio(); }
};

// A hundred thousand of these may be held at once, so the members that are mostly missing, empty
// or repeated (the points, the names, the lists) are CompactOptionals: 8 bytes each, and a box
// read shares the blocks of equal names and of every empty list. The note and the time stamp,
// which each event has a copy of its own of, are kept as UTF-8 (CompactText, CompactTimestamp).
struct Event {
  qint64 nId = 0;
  qint64 personId = 0;  // the primary person; 0 when none is given
  CompactText sNote = {};
  CompactTimestamp dtTimeStamp = {};
  CompactOptional<QString> points = {};  // the text of a decimal number
  CompactOptional<QString> sPersonName = {};
  qint64 nOriginatorId = 0;  // 0: created by the system
  CompactOptional<QString> sOriginatorName = {};
  CompactOptional<QList<EventComment>> aComments = {};
  CompactOptional<QList<EventAttachment>> aAttachments = {};
  CompactOptional<QList<EventPerson>> aPersons = {};

  static Event fromJson(const Json& json);
  Json toJson() const;

  // `points` as a finite decimal number (white space around it allowed); 0 for none, an empty text
  // or a text that is no finite number.
  double pointsValue() const;
};

// The readers' value conversions, shared with other records.
namespace event_json {
// Integer ids: missing or null 0, an integer itself, a text its integer value (else 0), a real
// number cut towards zero, anything else 0.
qint64 intFromJson(const Json* value);
// Missing or null none, anything else its text form.
std::optional<QString> stringFromJson(const Json* value);
// True for true or a number equal to 1, false for everything else.
bool boolFromJson(const Json* value);
// Missing or null none, an integer itself, a text its integer value (else none), a real number cut
// towards zero, anything else none.
std::optional<qint64> nullableIntFromJson(const Json* value);
// None for missing, null or another kind; a text becomes EventTimestamp::fromText; an object is
// read by EventTimestamp::fromJson (and may fail).
std::optional<EventTimestamp> timestampFromJson(const Json* value);
}  // namespace event_json

class EventAdapter : public qorm::TypeAdapter<Event> {
 public:
  static constexpr int kTypeId = 1;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<Event> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const Event& value) const override;
};

class EventTimestampAdapter : public qorm::TypeAdapter<EventTimestamp> {
 public:
  static constexpr int kTypeId = 2;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<EventTimestamp> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const EventTimestamp& value) const override;
};

class EventCommentAdapter : public qorm::TypeAdapter<EventComment> {
 public:
  static constexpr int kTypeId = 6;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<EventComment> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const EventComment& value) const override;
};

class EventCommentAudioAdapter : public qorm::TypeAdapter<EventCommentAudio> {
 public:
  static constexpr int kTypeId = 27;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<EventCommentAudio> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const EventCommentAudio& value) const override;
};

class EventAttachmentAdapter : public qorm::TypeAdapter<EventAttachment> {
 public:
  static constexpr int kTypeId = 7;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<EventAttachment> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const EventAttachment& value) const override;
};

class EventPersonAdapter : public qorm::TypeAdapter<EventPerson> {
 public:
  static constexpr int kTypeId = 14;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<EventPerson> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const EventPerson& value) const override;
};
