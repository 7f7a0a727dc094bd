/*
 * Reads diary events with their persons, comments and attachments from the server's JSON, writes
 * them back, and stores them in the box. Event::fromJson drives the reading: it picks the primary
 * person first, fills gaps in the event's own members from that person, then hands each nested
 * list to the item type's own reader. The event_json helpers absorb the differing kinds a value
 * may arrive in, while the record_json readers are strict, so an error in a nested item ends the
 * reading of the whole event. Writing uses one fixed key per member, even where reading accepts
 * two.
 */
#include "models/diary/event.h"

#include "models/box_schema.h"

#include <cmath>

#include "utils/clock.h"
#include "utils/safe_file_name.h"

using record_json::member;

namespace event_json {

// Gives 0 for whatever yields no integer, so a caller cannot tell a missing id from a real 0;
// nullableIntFromJson is the one that keeps them apart. 7.9 gives 7, "12" gives 12 and true gives
// 0.
qint64 intFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return 0;
  if (value->is_number()) return record_json::truncateNumber(*value).value_or(0);
  if (value->is_string()) {
    return record_json::parseIntText(QString::fromStdString(value->get<std::string>())).value_or(0);
  }
  return 0;
}

// Turns any non-null kind into text instead of failing: a number 12 becomes "12". An empty text
// stays a present value.
std::optional<QString> stringFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  return record_json::textForm(*value);
}

// Numbers are compared as doubles, so 1 and 1.0 are both true; 2, and the texts "1" and "true",
// are false.
bool boolFromJson(const Json* value) {
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() == 1.0;
  return false;
}

std::optional<qint64> nullableIntFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number()) return record_json::truncateNumber(*value);
  if (value->is_string()) {
    return record_json::parseIntText(QString::fromStdString(value->get<std::string>()));
  }
  return std::nullopt;
}

// A text becomes a stamp with only its date filled in, unchecked at this point. An object must
// carry all three stamp members or the reading fails. Other kinds, such as a bare number, count as
// no time.
std::optional<EventTimestamp> timestampFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_string()) {
    return EventTimestamp::fromText(QString::fromStdString(value->get<std::string>()));
  }
  if (value->is_object()) return EventTimestamp::fromJson(*value);
  return std::nullopt;
}

}  // namespace event_json

namespace {

// The first member present and not null among `keys`, or nullptr.
const Json* firstOf(const Json& json, std::initializer_list<const char*> keys) {
  // A null under an earlier key does not hide a later one: {"aComments": null, "comments": []}
  // yields the empty list under "comments".
  for (const char* key : keys) {
    if (const Json* value = member(json, key)) return value;
  }
  return nullptr;
}

// Keeps "no list sent" (none) apart from "an empty list sent" (an empty QList). The first non-null
// key decides alone: if it holds something other than a list the reading fails, even when a later
// key holds a proper one. `what` serves only the error texts, which therefore show one name
// whichever key was used.
template <class T>
std::optional<QList<T>> readList(const Json& json, std::initializer_list<const char*> keys,
                                 const char* what) {
  const Json* value = firstOf(json, keys);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) {
    throw RecordTypeError(std::string("Event: \"") + what + "\" must be a list.");
  }
  QList<T> out;
  out.reserve(static_cast<qsizetype>(value->size()));
  for (const Json& item : *value) {
    record_json::requireObject(item, std::string("Event: an item of \"") + what + "\"");
    out.push_back(T::fromJson(item));
  }
  return out;
}

// `Holder` is a std::optional or a CompactOptional of a QList.
template <class Holder>
Json listJson(const Holder& list) {
  // None is written as null and an empty list as [], the same distinction readList makes, so it
  // survives writing and reading back.
  if (!list) return nullptr;
  Json out = Json::array();
  for (const auto& item : *list) out.push_back(item.toJson());
  return out;
}

// The first element of the persons list marked primary ("isPrimary" tested before "bPrimary", only
// the boolean true counts), else the first element when it is an object.
std::optional<Json> primaryPersonJson(const Json& json) {
  // Returns a copy of the person, which the caller must keep alive while it points into it. With
  // persons 4, 7 and 9 where only 7 is marked, 7 is returned; with no mark at all, 4.
  const Json* persons = firstOf(json, {"aPersons", "persons"});
  if (persons == nullptr || !persons->is_array() || persons->empty()) return std::nullopt;
  for (const Json& person : *persons) {
    // Passing over such an element only concerns the search for the primary person;
    // Event::fromJson reads the same list again through readList, which requires each item to be
    // an object.
    if (!person.is_object()) continue;
    for (const char* key : {"isPrimary", "bPrimary"}) {
      auto it = person.find(key);
      if (it != person.end() && it->is_boolean() && it->get<bool>()) return person;
    }
  }
  if (persons->front().is_object()) return persons->front();
  return std::nullopt;
}

}  // namespace

// ---- CompactTimestamp ----

CompactTimestamp::CompactTimestamp(const EventTimestamp& stamp)
    : _date(stamp.date),
      _timezone(box_fields::sharedTextHolder(stamp.timezone)),
      _timezoneType(stamp.timezone_type) {}

// None leaves the members as default construction set them. Whether _date is set is what marks a
// stamp as present in the functions below.
CompactTimestamp::CompactTimestamp(const std::optional<EventTimestamp>& stamp) {
  if (stamp) *this = CompactTimestamp(*stamp);
}

// Unlike std::optional, dereferencing an empty stamp is defined here and gives a default
// EventTimestamp. The result is assembled anew on each call and returned by value, so changing it
// does not change the stored stamp.
EventTimestamp CompactTimestamp::operator*() const {
  if (!_date) return {};
  // The braces fill the members by position: date, timezone_type, timezone. A timezone holder
  // without a text reads as an empty one.
  return EventTimestamp{*_date, _timezoneType, _timezone.value_or(QString())};
}

// The checked counterpart of operator*: it throws on an empty stamp, as std::optional::value does.
EventTimestamp CompactTimestamp::value() const {
  if (!_date) throw std::bad_optional_access();
  return **this;
}

std::optional<EventTimestamp> CompactTimestamp::toOptional() const {
  if (!_date) return std::nullopt;
  return **this;
}

// ---- EventTimestamp ----

EventTimestamp EventTimestamp::fromText(const QString& date) {
  // The two timezone members keep their defaults, and the text is not parsed until dateTime is
  // called.
  EventTimestamp stamp;
  stamp.date = date;
  return stamp;
}

EventTimestamp EventTimestamp::fromJson(const Json& json) {
  EventTimestamp stamp;
  stamp.date = record_json::requiredString(json, "date", "EventTimestamp");
  stamp.timezone_type = record_json::requiredNumberAsInt(json, "timezone_type", "EventTimestamp");
  stamp.timezone = record_json::requiredString(json, "timezone", "EventTimestamp");
  return stamp;
}

Json EventTimestamp::toJson() const {
  Json out = Json::object();
  out["date"] = date.toStdString();
  out["timezone_type"] = static_cast<std::int64_t>(timezone_type);
  out["timezone"] = timezone.toStdString();
  return out;
}

// Only the date text is looked at; timezone and timezone_type play no part. A result in local time
// is returned as it is, one with any other time spec is converted to UTC, so callers should
// compare moments and not the displayed fields. An unreadable text gives the clock's current time,
// which means two calls on the same stamp may differ.
QDateTime EventTimestamp::dateTime() const {
  if (auto parsed = json::toDateTime(Json(date.toStdString()))) {
    if (parsed->timeSpec() != Qt::LocalTime) return parsed->toUTC();
    return *parsed;
  }
  return Clock::instance().now();
}

// ---- EventPerson ----

EventPerson EventPerson::fromJson(const Json& json) {
  EventPerson person;
  // Both spellings of the id are accepted, "nPerson" winning when both are set; toJson writes
  // "nPerson" alone, which this line reads back.
  person.personId = event_json::intFromJson(firstOf(json, {"nPerson", "nId"}));
  // More generous than the search for the primary person, which accepts only the boolean true: a
  // number 1 sets the flag here but does not make the person primary there.
  person.bPrimary = event_json::boolFromJson(firstOf(json, {"bPrimary", "isPrimary"}));
  person.points = record_json::optionalNumberAsDouble(json, "fPoints", "EventPerson");
  person.sName = record_json::optionalString(json, "sName", "EventPerson");
  person.sSurname = record_json::optionalString(json, "sSurname", "EventPerson");
  person.sNickname = record_json::optionalString(json, "sNickname", "EventPerson");
  person.nNotify = record_json::optionalNumberAsInt(json, "nNotify", "EventPerson");
  return person;
}

Json EventPerson::toJson() const {
  Json out = Json::object();
  out["nPerson"] = static_cast<std::int64_t>(personId);
  out["bPrimary"] = bPrimary;
  // JSON has no form for infinity or NaN, so the points do not go into the body directly but
  // through finiteDouble, with the key's name for its message.
  out["fPoints"] = record_json::finiteDouble(points, "fPoints");
  out["sName"] = record_json::text(sName);
  out["sSurname"] = record_json::text(sSurname);
  out["sNickname"] = record_json::text(sNickname);
  out["nNotify"] = record_json::integer(nNotify);
  return out;
}

// Gives a single part, not a joined name: an empty sName with sSurname "Fox" and sNickname "Foxy"
// gives "Fox". An absent part and an empty one are passed over alike, and with nothing left the
// result is an empty text.
QString EventPerson::displayName() const {
  for (const auto* part : {&sName, &sSurname, &sNickname}) {
    if (*part && !(*part)->isEmpty()) return **part;
  }
  return QString();
}

// ---- EventCommentAudio ----

EventCommentAudio EventCommentAudio::fromJson(const Json& json) {
  EventCommentAudio audio;
  audio.sUrl = record_json::requiredString(json, "sUrl", "EventCommentAudio");
  audio.sMimeType = record_json::optionalString(json, "sMimeType", "EventCommentAudio");
  // An unknown length becomes 0, whereas an unknown size on the next line stays none. Both accept
  // a number or an integer as text, so "1500" gives 1500.
  audio.nDurationMs = event_json::nullableIntFromJson(member(json, "nDurationMs")).value_or(0);
  audio.nSizeBytes = event_json::nullableIntFromJson(member(json, "nSizeBytes"));
  audio.sOriginalName = record_json::optionalString(json, "sOriginalName", "EventCommentAudio");
  return audio;
}

Json EventCommentAudio::toJson() const {
  Json out = Json::object();
  out["sUrl"] = sUrl.toStdString();
  out["sMimeType"] = record_json::text(sMimeType);
  out["nDurationMs"] = static_cast<std::int64_t>(nDurationMs);
  out["nSizeBytes"] = record_json::integer(nSizeBytes);
  out["sOriginalName"] = record_json::text(sOriginalName);
  return out;
}

// ---- EventComment ----

EventComment EventComment::fromJson(const Json& json) {
  EventComment comment;
  comment.nId = event_json::intFromJson(member(json, "nId"));
  comment.sNote = event_json::stringFromJson(member(json, "sNote")).value_or(QString());
  // The only member a comment cannot be read without; the id, note and person before and after it
  // fall back to 0 or an empty text.
  comment.sName = record_json::requiredString(json, "sName", "EventComment");
  comment.personId = event_json::intFromJson(member(json, "nPerson"));
  comment.dtInserted = event_json::timestampFromJson(member(json, "dtInserted"));
  comment.sType =
      event_json::stringFromJson(member(json, "sType")).value_or(QStringLiteral("text"));
  // A missing or null "audio" is simply no recording. One that is present must be an object with
  // "sUrl", otherwise the comment fails and the event with it.
  if (const Json* audio = member(json, "audio")) {
    record_json::requireObject(*audio, "EventComment: \"audio\"");
    comment.audio = EventCommentAudio::fromJson(*audio);
  }
  comment.soundId = record_json::optionalString(json, "soundId", "EventComment");
  comment.soundUrl = record_json::optionalString(json, "soundUrl", "EventComment");
  comment.soundEmoji = record_json::optionalString(json, "soundEmoji", "EventComment");
  comment.soundNameCs = record_json::optionalString(json, "soundNameCs", "EventComment");
  // Goes through the strict reader, unlike nDurationMs of a recording, which also takes a number
  // written as text.
  comment.soundDurationMs =
      record_json::optionalNumberAsInt(json, "soundDurationMs", "EventComment");
  return comment;
}

Json EventComment::toJson() const {
  Json out = Json::object();
  out["nId"] = static_cast<std::int64_t>(nId);
  out["sNote"] = sNote.toStdString();
  out["sName"] = sName.toStdString();
  out["nPerson"] = static_cast<std::int64_t>(personId);
  // The explicit Json(nullptr) gives both branches of the conditional the same type; the key is
  // written as null and not left out.
  out["dtInserted"] = dtInserted ? dtInserted->toJson() : Json(nullptr);
  out["sType"] = sType.toStdString();
  out["audio"] = audio ? audio->toJson() : Json(nullptr);
  out["soundId"] = record_json::text(soundId);
  out["soundUrl"] = record_json::text(soundUrl);
  out["soundEmoji"] = record_json::text(soundEmoji);
  out["soundNameCs"] = record_json::text(soundNameCs);
  out["soundDurationMs"] = record_json::integer(soundDurationMs);
  return out;
}

// The type alone is not enough: a comment marked "audio" without a recording, or with an empty
// URL, is not treated as playable.
bool EventComment::isAudio() const { return sType == u"audio" && audio && !audio->sUrl.isEmpty(); }

// An empty soundId still counts, since only its presence is tested.
bool EventComment::isSound() const { return sType == u"sound" && soundId.has_value(); }

// ---- EventAttachment ----

EventAttachment EventAttachment::fromJson(const Json& json) {
  EventAttachment a;
  a.nId = event_json::intFromJson(member(json, "nId"));
  // File, name and full-size URL are required; the other sizes may be absent, so code that shows
  // an attachment can rely on sUrlFull being set but not on any smaller picture.
  a.sFile = record_json::requiredString(json, "sFile", "EventAttachment");
  a.sName = record_json::requiredString(json, "sName", "EventAttachment");
  a.sUrlFull = record_json::requiredString(json, "sUrlFull", "EventAttachment");
  a.sUrlSmall = record_json::optionalString(json, "sUrlSmall", "EventAttachment");
  a.sUrlMini = record_json::optionalString(json, "sUrlMini", "EventAttachment");
  a.sMediaType = record_json::optionalString(json, "sMediaType", "EventAttachment");
  a.sUrlThumbnail = record_json::optionalString(json, "sUrlThumbnail", "EventAttachment");
  a.sUrlMedium = record_json::optionalString(json, "sUrlMedium", "EventAttachment");
  a.sUrlLarge = record_json::optionalString(json, "sUrlLarge", "EventAttachment");
  return a;
}

Json EventAttachment::toJson() const {
  Json out = Json::object();
  out["nId"] = static_cast<std::int64_t>(nId);
  out["sFile"] = sFile.toStdString();
  out["sName"] = sName.toStdString();
  out["sUrlFull"] = sUrlFull.toStdString();
  out["sUrlSmall"] = record_json::text(sUrlSmall);
  out["sUrlMini"] = record_json::text(sUrlMini);
  out["sMediaType"] = record_json::text(sMediaType);
  out["sUrlThumbnail"] = record_json::text(sUrlThumbnail);
  out["sUrlMedium"] = record_json::text(sUrlMedium);
  out["sUrlLarge"] = record_json::text(sUrlLarge);
  return out;
}

bool EventAttachment::isVideo() const {
  // A media type that is present settles the matter, even an unfamiliar one: "image" with the file
  // "a.mp4" is no video. The extension is asked only when there is none.
  if (sMediaType) return *sMediaType == u"video";
  return endsWithAnyIgnoringCase(sFile, {".mp4", ".mov", ".avi", ".webm"});
}

bool EventAttachment::isAudio() const {
  if (sMediaType) return *sMediaType == u"audio";
  // ".webm" is in the video list too, so without a media type "clip.webm" answers true to both
  // isAudio and isVideo; whichever test a caller makes first decides how it is treated.
  return endsWithAnyIgnoringCase(
      sFile, {".m4a", ".aac", ".mp3", ".webm", ".wav", ".ogg", ".opus", ".flac"});
}

// ---- Event ----

Event Event::fromJson(const Json& json) {
  Event event;
  // The copy has to live to the end of the function, because primaryObject points into it.
  const std::optional<Json> primary = primaryPersonJson(json);
  const Json* primaryObject = primary ? &*primary : nullptr;

  event.nId = event_json::intFromJson(member(json, "nId"));

  const Json* person = member(json, "nPerson");
  // The event's own "nPerson" wins whenever it is not null, even if it is 0. Without it,
  // {"persons":[{"nId":7,"isPrimary":true}]} gives 7, and an event without persons ends up with 0.
  if (person == nullptr && primaryObject != nullptr) person = member(*primaryObject, "nId");
  event.personId = event_json::intFromJson(person);

  event.sNote = record_json::optionalString(json, "sNote", "Event");
  event.dtTimeStamp = event_json::timestampFromJson(member(json, "dtTimeStamp"));
  // Kept as text whatever kind was sent, so a number 2 is stored as "2"; pointsValue does the
  // conversion when a number is needed.
  event.points = event_json::stringFromJson(member(json, "fPoints"));

  // Tested for presence first, so an empty name sent by the server is kept and does not fall back
  // to the primary person's; a null one does.
  if (member(json, "sPersonName") != nullptr) {
    event.sPersonName = record_json::optionalString(json, "sPersonName", "Event");
  } else if (primaryObject != nullptr) {
    event.sPersonName = record_json::optionalString(*primaryObject, "sName", "Event");
  }

  event.nOriginatorId = event_json::intFromJson(member(json, "nOriginatorId"));
  event.sOriginatorName = record_json::optionalString(json, "sOriginatorName", "Event");
  event.aComments = readList<EventComment>(json, {"aComments", "comments"}, "aComments");
  event.aAttachments =
      readList<EventAttachment>(json, {"aAttachments", "attachments"}, "aAttachments");
  event.aPersons = readList<EventPerson>(json, {"aPersons", "persons"}, "aPersons");
  return event;
}

// Writes the values as resolved by fromJson: an id or name borrowed from the primary person
// appears here as the event's own, so reading the result no longer depends on that fallback.
Json Event::toJson() const {
  Json out = Json::object();
  out["nId"] = static_cast<std::int64_t>(nId);
  out["nPerson"] = static_cast<std::int64_t>(personId);
  out["sNote"] = record_json::text(sNote);
  out["dtTimeStamp"] = dtTimeStamp ? dtTimeStamp->toJson() : Json(nullptr);
  out["fPoints"] = record_json::text(points);
  out["sPersonName"] = record_json::text(sPersonName);
  out["nOriginatorId"] = static_cast<std::int64_t>(nOriginatorId);
  out["sOriginatorName"] = record_json::text(sOriginatorName);
  out["aComments"] = listJson(aComments);
  out["aAttachments"] = listJson(aAttachments);
  out["aPersons"] = listJson(aPersons);
  return out;
}

double Event::pointsValue() const {
  const QString text = points.value_or(QString()).trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

// ---- Box adapters ----

namespace {

const BoxSchema<Event>& eventSchema() {
  using R = Event;
  // The names are those of the members, not of the JSON: personId and points here are "nPerson"
  // and "fPoints" there. Renaming a JSON key therefore does not touch the stored form.
  static const BoxSchema<R> schema(
      "Event",
      {boxField(0, "nId", &R::nId), boxField(1, "personId", &R::personId),
       boxField(2, "sNote", &R::sNote), boxField(3, "dtTimeStamp", &R::dtTimeStamp),
       boxFieldRepeated(4, "points", &R::points),
       boxFieldRepeated(5, "sPersonName", &R::sPersonName),
       boxField(6, "nOriginatorId", &R::nOriginatorId),
       boxFieldRepeated(7, "sOriginatorName", &R::sOriginatorName),
       boxField(8, "aComments", &R::aComments), boxField(9, "aAttachments", &R::aAttachments),
       boxField(10, "aPersons", &R::aPersons)});
  return schema;
}

const BoxSchema<EventTimestamp>& eventTimestampSchema() {
  using R = EventTimestamp;
  static const BoxSchema<R> schema(
      "EventTimestamp",
      {boxField(0, "date", &R::date), boxField(1, "timezone_type", &R::timezone_type),
       boxFieldRepeated(2, "timezone", &R::timezone)});
  return schema;
}

const BoxSchema<EventComment>& eventCommentSchema() {
  using R = EventComment;
  // The fallback for sType is the same "text" that fromJson uses, so a comment lacking a type is
  // treated alike from either source.
  static const BoxSchema<R> schema(
      "EventComment",
      {boxField(0, "nId", &R::nId), boxField(1, "sNote", &R::sNote),
       boxFieldRepeated(2, "sName", &R::sName), boxField(3, "personId", &R::personId),
       boxField(4, "dtInserted", &R::dtInserted),
       boxFieldOr(5, "sType", &R::sType, QStringLiteral("text")), boxField(6, "audio", &R::audio),
       boxField(7, "soundId", &R::soundId), boxField(8, "soundUrl", &R::soundUrl),
       boxField(9, "soundEmoji", &R::soundEmoji), boxField(10, "soundNameCs", &R::soundNameCs),
       boxField(11, "soundDurationMs", &R::soundDurationMs)});
  return schema;
}

const BoxSchema<EventCommentAudio>& eventCommentAudioSchema() {
  using R = EventCommentAudio;
  static const BoxSchema<R> schema(
      "EventCommentAudio",
      {boxField(0, "sUrl", &R::sUrl), boxField(1, "sMimeType", &R::sMimeType),
       boxField(2, "nDurationMs", &R::nDurationMs), boxField(3, "nSizeBytes", &R::nSizeBytes),
       boxField(4, "sOriginalName", &R::sOriginalName)});
  return schema;
}

const BoxSchema<EventAttachment>& eventAttachmentSchema() {
  using R = EventAttachment;
  static const BoxSchema<R> schema(
      "EventAttachment",
      {boxField(0, "nId", &R::nId), boxField(1, "sFile", &R::sFile),
       boxField(2, "sName", &R::sName), boxField(3, "sUrlFull", &R::sUrlFull),
       boxField(4, "sUrlSmall", &R::sUrlSmall), boxField(5, "sUrlMini", &R::sUrlMini),
       boxFieldRepeated(6, "sMediaType", &R::sMediaType),
       boxField(7, "sUrlThumbnail", &R::sUrlThumbnail), boxField(8, "sUrlMedium", &R::sUrlMedium),
       boxField(9, "sUrlLarge", &R::sUrlLarge)});
  return schema;
}

const BoxSchema<EventPerson>& eventPersonSchema() {
  using R = EventPerson;
  static const BoxSchema<R> schema(
      "EventPerson",
      {boxField(0, "personId", &R::personId), boxField(1, "bPrimary", &R::bPrimary),
       // Named as the server names it when a writer refuses it.
       boxField(2, "fPoints", &R::points), boxFieldRepeated(3, "sName", &R::sName),
       boxFieldRepeated(4, "sSurname", &R::sSurname),
       boxFieldRepeated(5, "sNickname", &R::sNickname), boxField(6, "nNotify", &R::nNotify)});
  return schema;
}

}  // namespace

// The adapters keep no state of their own. Each pair of read and write asks the same schema
// function, so a field added to a schema takes effect in both directions at once.
std::shared_ptr<Event> EventAdapter::read(qorm::BinaryReader& reader) const {
  return eventSchema().read(reader);
}
void EventAdapter::write(qorm::BinaryWriter& writer, const Event& e) const {
  eventSchema().write(writer, e);
}

std::shared_ptr<EventTimestamp> EventTimestampAdapter::read(qorm::BinaryReader& reader) const {
  return eventTimestampSchema().read(reader);
}
void EventTimestampAdapter::write(qorm::BinaryWriter& writer, const EventTimestamp& t) const {
  eventTimestampSchema().write(writer, t);
}

std::shared_ptr<EventComment> EventCommentAdapter::read(qorm::BinaryReader& reader) const {
  return eventCommentSchema().read(reader);
}
void EventCommentAdapter::write(qorm::BinaryWriter& writer, const EventComment& c) const {
  eventCommentSchema().write(writer, c);
}

std::shared_ptr<EventCommentAudio> EventCommentAudioAdapter::read(
    qorm::BinaryReader& reader) const {
  return eventCommentAudioSchema().read(reader);
}
void EventCommentAudioAdapter::write(qorm::BinaryWriter& writer, const EventCommentAudio& a) const {
  eventCommentAudioSchema().write(writer, a);
}

std::shared_ptr<EventAttachment> EventAttachmentAdapter::read(qorm::BinaryReader& reader) const {
  return eventAttachmentSchema().read(reader);
}
void EventAttachmentAdapter::write(qorm::BinaryWriter& writer, const EventAttachment& a) const {
  eventAttachmentSchema().write(writer, a);
}

std::shared_ptr<EventPerson> EventPersonAdapter::read(qorm::BinaryReader& reader) const {
  return eventPersonSchema().read(reader);
}
void EventPersonAdapter::write(qorm::BinaryWriter& writer, const EventPerson& p) const {
  eventPersonSchema().write(writer, p);
}
