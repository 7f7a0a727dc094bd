/*
 * Holds a diary of groups, campers, events and attachments in memory and turns it into JSON
 * answers. Records sit in maps keyed by id; events also have a newest-first list of pointers,
 * built when first asked for and marked stale by calls that may change an event. Demo data is read
 * into a separate store, merged only when all of it is valid, and then given sample media. Points
 * and karma are not stored but worked out from the events on each call, so they follow edits and
 * deletions at once.
 */
#include "devserver/diary/diary_store.h"

#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "devserver/diary/demo_media.h"

namespace devserver {

namespace {

std::string s(const QString& text) { return text.toStdString(); }

// Null tells the client that no value was given, which an empty string would not.
Json optionalText(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

// The year is taken in local time: one hour ahead of UTC, an event at 23:30 UTC on 31 December
// belongs to the next year. Without a year each event matches.
bool inYear(const QDateTime& utc, std::optional<int> year) {
  return !year || utc.toLocalTime().date().year() == *year;
}

// A missing member and one of another kind both give an empty string, so callers that need the
// text check isEmpty().
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

// Unlike textOf, this keeps an absent text apart from an empty one.
std::optional<QString> optionalTextOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The demo data's time of an event: "date" (local ISO text) or "daysAgo" with an optional local
// "time" ("HH:mm"), so the demo diary always holds recent entries.
std::optional<QDateTime> demoTime(const Json& entry) {
  // "date" wins when both forms are given.
  if (entry.contains("date")) {
    if (!entry["date"].is_string()) return std::nullopt;
    // Text without an offset is read as local time, hence the conversion to UTC below.
    QDateTime time = QDateTime::fromString(textOf(entry, "date"), Qt::ISODate);
    if (!time.isValid()) return std::nullopt;
    return time.toUTC();
  }
  // value() throws when the member has a kind that cannot become a number; loadDemoData turns that
  // into an error message.
  const qint64 daysAgo = entry.value("daysAgo", 0);
  // Noon is the default, so an entry with neither "date" nor "time" falls at 12:00 local time,
  // today if "daysAgo" is missing too.
  QTime clock(12, 0);
  if (entry.contains("time")) {
    clock = QTime::fromString(textOf(entry, "time"), QStringLiteral("HH:mm"));
    if (!clock.isValid()) return std::nullopt;
  }
  // The days are subtracted from the local date before the clock is applied: "daysAgo" 2 with
  // "time" "08:30" is 08:30 local time on the day before yesterday.
  return QDateTime(QDate::currentDate().addDays(-daysAgo), clock).toUTC();
}

}  // namespace

// The match is exact and case-sensitive, so "Like" is refused. The set is built once, on the first
// call.
bool isReactionType(const QString& type) {
  static const QSet<QString> types{QStringLiteral("like"), QStringLiteral("love"),
                                   QStringLiteral("haha"), QStringLiteral("wow"),
                                   QStringLiteral("sad"),  QStringLiteral("angry"),
                                   QStringLiteral("fire"), QStringLiteral("poop")};
  return types.contains(type);
}

// ---- Demo data ----

bool DiaryStore::loadDemoData(const Json& root, QString* error) {
  // The checked reading fills a separate store, so an exception halfway leaves this one as it was.
  try {
    return loadDemoDataChecked(root, error);
  } catch (const Json::exception& mistyped) {
    // A member of another kind than documented ("daysAgo": "2"): refused like any other.
    if (error) *error = QStringLiteral("demo data: ") + QString::fromUtf8(mistyped.what());
    return false;
  }
}

bool DiaryStore::loadDemoDataChecked(const Json& root, QString* error) {
  // The caller may pass no error pointer. Returning false here lets each check report and leave in
  // one statement.
  const auto fail = [error](const QString& message) {
    if (error) *error = message;
    return false;
  };
  // A missing list gives null and counts as empty, while a list that is present but not an array
  // is refused.
  const auto listOf = [&root](const char* key) -> const Json* {
    const auto it = root.find(key);
    return it == root.end() ? nullptr : &*it;
  };
  // Takes the place of a missing list, so that the loops can bind a reference in both cases
  // without copying the array.
  const Json empty = Json::array();

  DiaryStore loaded;  // filled first, taken over only when everything reads
  // Groups, campers and events are read in this order because campers are checked against the
  // groups and events against the campers.
  const Json* groups = listOf("groups");
  if (groups && !groups->is_array()) return fail(QStringLiteral("\"groups\" must be an array"));
  for (const Json& entry : groups ? *groups : empty) {
    // is_object() must come first, as value() throws on anything else. The null default makes a
    // missing id fail the same test as one of the wrong kind.
    if (!entry.is_object() || !entry.value("id", Json()).is_number_integer() ||
        textOf(entry, "name").isEmpty()) {
      return fail(QStringLiteral("every demo group needs an integer \"id\" and a \"name\""));
    }
    // A later group with the same id replaces the earlier one.
    loaded.putGroup(
        {entry["id"].get<qint64>(), textOf(entry, "name"), textOf(entry, "eventPrefix")});
  }

  const Json* campers = listOf("campers");
  if (campers && !campers->is_array()) return fail(QStringLiteral("\"campers\" must be an array"));
  for (const Json& entry : campers ? *campers : empty) {
    if (!entry.is_object() || !entry.value("id", Json()).is_number_integer() ||
        !entry.value("groupId", Json()).is_number_integer() || textOf(entry, "name").isEmpty()) {
      return fail(QStringLiteral(
          "every demo camper needs an integer \"id\", an integer \"groupId\" and a \"name\""));
    }
    DevCamper camper;
    camper.id = entry["id"].get<qint64>();
    camper.groupId = entry["groupId"].get<qint64>();
    // The group is looked up in the data being read, so a group that exists only in this store
    // does not count.
    if (!loaded.group(camper.groupId)) {
      return fail(QStringLiteral("demo camper %1 names an unknown group").arg(camper.id));
    }
    camper.name = textOf(entry, "name");
    camper.surname = textOf(entry, "surname");
    camper.nickname = textOf(entry, "nickname");
    camper.email = optionalTextOf(entry, "email");
    camper.tel = optionalTextOf(entry, "tel");
    // Anything but an integer leaves notify unset, which goes out as null.
    if (entry.value("notify", Json()).is_number_integer()) camper.notify = entry["notify"];
    camper.disabled = entry.value("disabled", 0);
    loaded.putCamper(std::move(camper));
  }

  const Json* events = listOf("events");
  if (events && !events->is_array()) return fail(QStringLiteral("\"events\" must be an array"));
  for (const Json& entry : events ? *events : empty) {
    if (!entry.is_object() || !entry.value("persons", Json()).is_array() ||
        entry["persons"].empty()) {
      return fail(QStringLiteral("every demo event needs a non-empty \"persons\" array"));
    }
    DevEvent event;
    // An id of 0 asks putEvent for the next free one; until then the error messages name the event
    // as 0.
    event.id = entry.value("id", Json()).is_number_integer() ? entry["id"].get<qint64>() : 0;
    event.note = textOf(entry, "note");
    if (!entry.value("points", Json()).is_number()) {
      return fail(QStringLiteral("demo event %1 needs numeric \"points\"").arg(event.id));
    }
    event.points = entry["points"].get<double>();
    const std::optional<QDateTime> time = demoTime(entry);
    if (!time) return fail(QStringLiteral("demo event %1 has an unreadable time").arg(event.id));
    event.timeUtc = *time;
    event.originatorId = entry.value("originatorId", 0);
    event.originatorName = textOf(entry, "originatorName");
    // A name given in the data wins. Otherwise the originator is looked up among the campers just
    // read, and an unknown one keeps an empty name.
    if (event.originatorName.isEmpty() && event.originatorId != 0) {
      event.originatorName = loaded.personName(event.originatorId).value_or(QString());
    }
    // A person is either a bare id or an object with an id and optional points. With event points
    // of 2, [3, {"id": 4, "points": 5}] gives camper 3 the event's 2 and camper 4 their own 5.
    for (const Json& person : entry["persons"]) {
      DevEventPerson member;
      if (person.is_number_integer()) {
        member.personId = person.get<qint64>();
      } else if (person.is_object() && person.value("id", Json()).is_number_integer()) {
        member.personId = person["id"].get<qint64>();
        if (person.value("points", Json()).is_number()) member.points = person["points"];
      } else {
        return fail(QStringLiteral("demo event %1 has an unreadable person").arg(event.id));
      }
      // Checked here because an unknown person would otherwise go out with empty names and be
      // missing from the camper totals.
      if (!loaded.camper(member.personId)) {
        return fail(QStringLiteral("demo event %1 names an unknown camper").arg(event.id));
      }
      // The list is still empty only for the first person, so exactly that one becomes primary.
      member.primary = event.persons.isEmpty();
      event.persons << member;
    }
    const Json comments = entry.value("comments", Json::array());
    if (!comments.is_array()) {
      return fail(QStringLiteral("demo event %1 has unreadable comments").arg(event.id));
    }
    for (const Json& note : comments) {
      if (!note.is_object() || !note.value("personId", Json()).is_number_integer()) {
        return fail(QStringLiteral("demo event %1 has an unreadable comment").arg(event.id));
      }
      DevComment comment;
      comment.id = loaded.nextCommentId();
      comment.personId = note["personId"].get<qint64>();
      // Unlike the event's persons, a comment's author need not be a known camper.
      comment.name = loaded.personName(comment.personId).value_or(QStringLiteral("?"));
      comment.type = QStringLiteral("text");
      comment.note = textOf(note, "note");
      // Comments are spaced ten minutes apart: the first is 600 seconds after the event, the
      // second 1200.
      comment.insertedUtc = event.timeUtc.addSecs(600 * (event.comments.size() + 1));
      event.comments << comment;
    }
    const Json reactions = entry.value("reactions", Json::object());
    if (!reactions.is_object()) {
      return fail(QStringLiteral("demo event %1 has unreadable reactions").arg(event.id));
    }
    // JSON keys are text, so the user's id is parsed from the key. The type is checked first,
    // which keeps unknown reactions out of the counts.
    for (const auto& [userId, type] : reactions.items()) {
      if (!type.is_string() || !isReactionType(QString::fromStdString(type.get<std::string>()))) {
        return fail(QStringLiteral("demo event %1 has an unreadable reaction").arg(event.id));
      }
      event.reactions.insert(QString::fromStdString(userId).toLongLong(),
                             QString::fromStdString(type.get<std::string>()));
    }
    loaded.putEvent(std::move(event));
  }

  // From here on nothing is refused. Ids were settled in `loaded`, so a record replaces one with
  // the same id here and the others stay. putEvent stamps each event as modified now.
  for (const DevGroup& group : loaded._groups) putGroup(group);
  for (const DevCamper& camper : loaded._campers) putCamper(camper);
  for (const DevEvent& event : loaded._events) putEvent(event);
  // Taking the larger value keeps the counter from falling behind either store.
  _lastCommentId = std::max(_lastCommentId, loaded._lastCommentId);
  // This must follow the events, as the media are linked to their ids. It does nothing when
  // attachments exist, so a second load does not add the samples again.
  seedDemoMedia(*this);
  return true;
}

// ---- Groups and campers ----

void DiaryStore::putGroup(DevGroup group) { _groups.insert(group.id, std::move(group)); }

// The result points into the map and is null for an unknown id; look it up again after changing
// the groups.
const DevGroup* DiaryStore::group(qint64 id) const {
  const auto it = _groups.constFind(id);
  return it == _groups.constEnd() ? nullptr : &*it;
}

QList<DevGroup> DiaryStore::groups() const { return _groups.values(); }

// An id of 0 gets the highest id plus one, so after campers 1 and 5 the next is 6. A known id
// replaces the stored camper. The returned reference is to the stored record, not to the argument.
const DevCamper& DiaryStore::putCamper(DevCamper camper) {
  if (camper.id == 0) camper.id = _campers.isEmpty() ? 1 : _campers.lastKey() + 1;
  const qint64 id = camper.id;
  _campers.insert(id, std::move(camper));
  return _campers[id];
}

const DevCamper* DiaryStore::camper(qint64 id) const {
  const auto it = _campers.constFind(id);
  return it == _campers.constEnd() ? nullptr : &*it;
}

// Lets the caller edit the stored camper in place. No sorted list depends on campers, so nothing
// has to be marked stale as it is for events.
DevCamper* DiaryStore::camper(qint64 id) {
  const auto it = _campers.find(id);
  return it == _campers.end() ? nullptr : &*it;
}

QList<DevCamper> DiaryStore::campers() const { return _campers.values(); }

// No value for an unknown id leaves the fallback to the caller: some use "?", others an empty
// name.
std::optional<QString> DiaryStore::personName(qint64 id) const {
  const DevCamper* person = camper(id);
  if (!person) return std::nullopt;
  return person->name + u' ' + person->surname;
}

// ---- Events ----

const DevEvent& DiaryStore::putEvent(DevEvent event) {
  // Deleted ids count too, so a new event does not take the id of one reported as deleted: with 5
  // live and 7 deleted the next is 8.
  if (event.id == 0) {
    const qint64 lastLive = _events.isEmpty() ? 0 : _events.lastKey();
    const qint64 lastDeleted = _deletedEvents.isEmpty() ? 0 : _deletedEvents.lastKey();
    event.id = std::max(lastLive, lastDeleted) + 1;
  }
  // Replaces whatever time the caller set, so that a query by modification time finds the event.
  event.modifiedUtc = QDateTime::currentDateTimeUtc();
  const qint64 id = event.id;
  _sorted.valid = false;
  // Storing an event under a deleted id brings it back, so it must leave the deleted list.
  _deletedEvents.remove(id);
  _events.insert(id, std::move(event));
  return _events[id];
}

// Reading through this overload keeps the sorted list valid; the non-const one forces a new sort
// on the next query.
const DevEvent* DiaryStore::event(qint64 id) const {
  const auto it = _events.constFind(id);
  return it == _events.constEnd() ? nullptr : &*it;
}

DevEvent* DiaryStore::event(qint64 id) {
  // The caller may change the event's time, which moves it in the sorted list.
  _sorted.valid = false;
  const auto it = _events.find(id);
  return it == _events.end() ? nullptr : &*it;
}

// To be called after an edit in place, which does not by itself change the modification time. An
// unknown id is ignored.
void DiaryStore::touchEvent(qint64 id) {
  if (DevEvent* found = event(id)) found->modifiedUtc = QDateTime::currentDateTimeUtc();
}

bool DiaryStore::deleteEvent(qint64 id) {
  // The sorted list holds a pointer to the event, which would dangle after the removal.
  _sorted.valid = false;
  if (!_events.remove(id)) return false;
  // The time of deletion is kept so that deletedEventIds can answer for a given moment.
  _deletedEvents.insert(id, QDateTime::currentDateTimeUtc());
  // Attachments outlive the event and only lose their link to it.
  for (DevAttachment& attachment : _attachments) attachment.eventIds.removeAll(id);
  return true;
}

// Sorts only when the list is stale. The pointers lead into the event map, so they must not be
// kept across calls that add, replace or remove events.
const QList<const DevEvent*>& DiaryStore::newestFirst() const {
  if (_sorted.valid) return _sorted.events;
  QList<const DevEvent*> sorted;
  sorted.reserve(_events.size());
  for (const DevEvent& candidate : _events) sorted << &candidate;
  // Events at the same time are ordered by id, the higher first. As ids are unique, the order is
  // fully determined.
  std::stable_sort(sorted.begin(), sorted.end(), [](const DevEvent* a, const DevEvent* b) {
    if (a->timeUtc != b->timeUtc) return a->timeUtc > b->timeUtc;
    return a->id > b->id;
  });
  _sorted.events = std::move(sorted);
  _sorted.valid = true;
  return _sorted.events;
}

QList<const DevEvent*> DiaryStore::events(std::optional<int> year,
                                          std::optional<QDateTime> modifiedSince) const {
  const QList<const DevEvent*>& sorted = newestFirst();
  // Without filters the whole sorted list is returned as it is.
  if (!year && !modifiedSince) return sorted;
  QList<const DevEvent*> found;
  for (const DevEvent* candidate : sorted) {
    if (!inYear(candidate->timeUtc, year)) continue;
    // The limit itself is excluded: an event modified exactly at that moment is not returned again
    // to a caller that passes its last known time.
    if (modifiedSince && candidate->modifiedUtc <= *modifiedSince) continue;
    found << candidate;
  }
  return found;
}

// The ids come in ascending order. The limit is excluded, as in events(), and without one all
// deletions are listed.
QList<qint64> DiaryStore::deletedEventIds(std::optional<QDateTime> since) const {
  QList<qint64> ids;
  for (auto it = _deletedEvents.constBegin(); it != _deletedEvents.constEnd(); ++it) {
    if (!since || it.value() > *since) ids << it.key();
  }
  return ids;
}

// ---- Attachments and media ----

bool DiaryStore::previewReady(const DevAttachment& item) {
  // The stand-in serves the full file as its previews.
  return item.previewReadyUtc && QDateTime::currentDateTimeUtc() >= *item.previewReadyUtc;
}

// Stores the file and the record and links both ways: the record lists its events and each known
// event lists the attachment. The id in the argument is ignored, while a valid insertion time is
// kept.
const DevAttachment& DiaryStore::addAttachment(DevAttachment attachment, DevMedia media) {
  attachment.id = _attachments.isEmpty() ? 1 : _attachments.lastKey() + 1;
  if (!attachment.insertedUtc.isValid()) attachment.insertedUtc = QDateTime::currentDateTimeUtc();
  // The preview links stay null in the JSON until this time has passed.
  attachment.previewReadyUtc = QDateTime::currentDateTimeUtc().addMSecs(kPreviewDelayMs);
  // The stored name starts with the id, so two uploads of one file name never collide.
  attachment.file = QString::number(attachment.id) + u'_' + attachment.file;
  // The key is the same path that the JSON forms give as the file's URL, so the three places must
  // change together.
  putMedia(QStringLiteral("/media/attachments/") + attachment.file, std::move(media));
  const qint64 id = attachment.id;
  for (const qint64 eventId : attachment.eventIds) {
    // Unknown events are skipped. A linked event counts as modified, so clients that ask for
    // changes see the new attachment.
    if (DevEvent* linked = event(eventId)) {
      linked->attachmentIds << id;
      linked->modifiedUtc = QDateTime::currentDateTimeUtc();
    }
  }
  // The record is moved only now, because the steps above still read its file name and event ids.
  _attachments.insert(id, std::move(attachment));
  return _attachments[id];
}

const DevAttachment* DiaryStore::attachment(qint64 id) const {
  const auto it = _attachments.constFind(id);
  return it == _attachments.constEnd() ? nullptr : &*it;
}

DevAttachment* DiaryStore::attachment(qint64 id) {
  const auto it = _attachments.find(id);
  return it == _attachments.end() ? nullptr : &*it;
}

// Walks the map backwards, so the highest id comes first. The iterator is decremented before it is
// read because constEnd() points past the last item.
QList<const DevAttachment*> DiaryStore::attachments() const {
  QList<const DevAttachment*> found;
  for (auto it = _attachments.constEnd(); it != _attachments.constBegin();) found << &*--it;
  return found;
}

// The path is the full one, as in "/media/attachments/1_demo_1.bmp", and null means that nothing
// is stored under it.
const DevMedia* DiaryStore::media(const QString& path) const {
  const auto it = _media.constFind(path);
  return it == _media.constEnd() ? nullptr : &*it;
}

// A fresh UUID replaces any id in the argument. The caller gets the id and reaches the upload
// through videoUpload.
QString DiaryStore::openVideoUpload(DevVideoUpload upload) {
  upload.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString id = upload.id;
  _videoUploads.insert(id, std::move(upload));
  return id;
}

DevVideoUpload* DiaryStore::videoUpload(const QString& id) {
  const auto it = _videoUploads.find(id);
  return it == _videoUploads.end() ? nullptr : &*it;
}

// ---- Wire forms ----

Json DiaryStore::timestampJson(const QDateTime& utc) {
  const QDateTime local = utc.toLocalTime();
  // Qt formats milliseconds, and the three zeros extend them to six digits: .250 becomes .250000.
  // The three members have the shape in which PHP encodes a DateTime, where type 3 means a zone
  // given by its identifier.
  return {{"date", s(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + "000")},
          {"timezone_type", 3},
          {"timezone", localZoneId()}};
}

std::string DiaryStore::localZoneId() {
  // Looking the zone up reads the system's zone files; a page of events names it fifty times.
  // A test that moves the process to another zone sets TZ, which is read again every time.
  thread_local QByteArray zoneSetting;
  // Being thread_local, the cached values need no lock; each thread looks the zone up for itself.
  thread_local std::string id;
  // An unset TZ equals the initial zoneSetting, so without this flag the first call would return
  // an empty id.
  thread_local bool known = false;
  const QByteArray setting = qgetenv("TZ");
  if (!known || setting != zoneSetting) {
    zoneSetting = setting;
    id = QTimeZone::systemTimeZone().id().toStdString();
    known = true;
  }
  return id;
}

// Gives two decimals, so 2.5 becomes "2.50". snprintf cuts a longer number at the end of the
// buffer instead of writing past it.
std::string DiaryStore::pointsText(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", points);
  return text;
}

Json DiaryStore::groupJson(const DevGroup& group) const {
  return {{"nId", group.id}, {"sName", s(group.name)}, {"sEventPrefix", s(group.eventPrefix)}};
}

// Members are not dropped when a value is missing: optional ones become null, and the name of an
// unknown group becomes an empty string.
Json DiaryStore::camperJson(const DevCamper& camper) const {
  const DevGroup* home = group(camper.groupId);
  return {{"nId", camper.id},
          {"nGroupId", camper.groupId},
          {"sName", s(camper.name)},
          {"sGroupName", home ? s(home->name) : std::string()},
          {"sSurname", s(camper.surname)},
          {"sNickname", s(camper.nickname)},
          {"sEmail", optionalText(camper.email)},
          {"sTel", optionalText(camper.tel)},
          {"nNotify", camper.notify ? Json(*camper.notify) : Json(nullptr)},
          {"bDisabled", camper.disabled},
          {"sProfileImage", optionalText(camper.profileImage)}};
}

Json DiaryStore::commentJson(const DevComment& comment) const {
  // Stays null for a comment without a recording.
  Json audio = nullptr;
  if (comment.audio) {
    audio = {{"sUrl", s(comment.audio->url)},
             {"sMimeType", s(comment.audio->mimeType)},
             {"nDurationMs", comment.audio->durationMs},
             {"nSizeBytes", comment.audio->sizeBytes},
             {"sOriginalName", s(comment.audio->originalName)}};
  }
  const bool sound = comment.type == QLatin1String("sound");
  // The server answers a sound comment with the library sound it points to.
  const std::optional<Json> entry =
      sound && _soundLookup ? _soundLookup(comment.soundId) : std::nullopt;
  // A missing entry or key becomes null, so the sound members are present in each comment,
  // whatever its type.
  const auto fromEntry = [&entry](const char* key) {
    return entry && entry->contains(key) ? (*entry)[key] : Json(nullptr);
  };
  return {{"nId", comment.id},
          {"sNote", s(comment.note)},
          {"sName", s(comment.name)},
          {"nPerson", comment.personId},
          {"dtInserted", timestampJson(comment.insertedUtc)},
          {"sType", s(comment.type)},
          {"audio", audio},
          {"soundId", sound ? Json(s(comment.soundId)) : Json(nullptr)},
          {"soundUrl", fromEntry("url")},
          {"soundEmoji", fromEntry("emoji")},
          {"soundNameCs", fromEntry("nameCs")},
          {"soundDurationMs", fromEntry("durationMs")}};
}

// Reactions are not part of this form; reactionsJson gives them, because its answer depends on the
// user who asks.
Json DiaryStore::eventJson(const DevEvent& event) const {
  const DevEventPerson* primary = nullptr;
  Json persons = Json::array();
  for (const DevEventPerson& member : event.persons) {
    // If several persons are marked primary, the first one counts.
    if (member.primary && !primary) primary = &member;
    const DevCamper* person = camper(member.personId);
    // A person's points are a number, or null where the event's own points apply, while the
    // event's points go out as text. Persons who are not campers keep their id and get empty
    // names.
    persons.push_back({{"nPerson", member.personId},
                       {"bPrimary", member.primary},
                       {"fPoints", member.points ? Json(*member.points) : Json(nullptr)},
                       {"sName", person ? s(person->name) : std::string()},
                       {"sSurname", person ? s(person->surname) : std::string()},
                       {"sNickname", person ? s(person->nickname) : std::string()},
                       {"nNotify", person && person->notify ? Json(*person->notify) : Json()}});
  }
  // When nobody is marked, the first person takes the part. Only an event without persons goes out
  // with nPerson 0 and a null name.
  if (!primary && !event.persons.isEmpty()) primary = &event.persons.first();
  const DevCamper* primaryCamper = primary ? camper(primary->personId) : nullptr;

  Json comments = Json::array();
  for (const DevComment& comment : event.comments) comments.push_back(commentJson(comment));
  Json attachments = Json::array();
  for (const qint64 id : event.attachmentIds) {
    const DevAttachment* item = attachment(id);
    // An id without a stored attachment is left out.
    if (!item) continue;
    const std::string url = "/media/attachments/" + s(item->file);
    const Json preview = previewReady(*item) ? Json(url) : Json(nullptr);
    attachments.push_back({{"nId", item->id},
                           {"sFile", s(item->file)},
                           {"sName", s(item->name)},
                           {"sUrlFull", url},
                           {"sUrlSmall", preview},
                           {"sUrlMini", preview},
                           {"sMediaType", s(item->mediaType)},
                           {"sUrlThumbnail", nullptr},
                           {"sUrlMedium", nullptr},
                           {"sUrlLarge", nullptr}});
  }
  return {{"nId", event.id},
          {"nPerson", primary ? primary->personId : 0},
          {"sNote", s(event.note)},
          {"dtTimeStamp", timestampJson(event.timeUtc)},
          {"fPoints", pointsText(event.points)},
          {"sPersonName", primaryCamper ? Json(s(primaryCamper->name)) : Json(nullptr)},
          {"nOriginatorId", event.originatorId},
          {"sOriginatorName", s(event.originatorName)},
          {"aComments", comments},
          {"aAttachments", attachments},
          {"aPersons", persons}};
}

// The linked events are listed with their current note and points; their dtInserted is the time of
// the event, not of the attachment. Ids of unknown events are left out.
Json DiaryStore::attachmentJson(const DevAttachment& item) const {
  Json linked = Json::array();
  for (const qint64 eventId : item.eventIds) {
    const DevEvent* owner = event(eventId);
    if (!owner) continue;
    linked.push_back({{"nId", owner->id},
                      {"sNote", s(owner->note)},
                      {"fPoints", pointsText(owner->points)},
                      {"dtInserted", timestampJson(owner->timeUtc)}});
  }
  return {{"nId", item.id},
          {"sName", s(item.name)},
          {"sDescription", item.description.isEmpty() ? Json(nullptr) : Json(s(item.description))},
          {"sFile", s(item.file)},
          {"sPersonName", item.personName.isEmpty() ? Json(nullptr) : Json(s(item.personName))},
          {"sUrlFull", "/media/attachments/" + s(item.file)},
          {"sUrlSmall", previewReady(item) ? Json("/media/attachments/" + s(item.file)) : Json()},
          {"sUrlMini", previewReady(item) ? Json("/media/attachments/" + s(item.file)) : Json()},
          {"sMediaType", s(item.mediaType)},
          {"sType", s(item.mediaType)},
          {"sMimeType", item.mimeType.isEmpty() ? Json(nullptr) : Json(s(item.mimeType))},
          {"nDuration", item.duration ? Json(*item.duration) : Json(nullptr)},
          {"sUrlThumbnail", nullptr},
          {"sUrlMedium", nullptr},
          {"sUrlLarge", nullptr},
          {"aEvents", linked}};
}

Json DiaryStore::reactionsJson(const DevEvent& event, qint64 userId) const {
  // Reactions are kept by user, so the counts are gathered here: two "like" and one "wow" give
  // {"like": 2, "wow": 1}. Types that nobody used are absent.
  QMap<QString, int> counts;
  for (const QString& type : event.reactions) ++counts[type];
  // Starting from an object makes an event without reactions answer {} and not null.
  Json countsJson = Json::object();
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
    countsJson[s(it.key())] = it.value();
  }
  const auto mine = event.reactions.constFind(userId);
  return {{"counts", countsJson},
          {"myType", mine == event.reactions.constEnd() ? Json(nullptr) : Json(s(*mine))}};
}

// A person's own points replace the event's and are not added to them. Someone who is not in the
// event gets 0, so callers can sum over all events without checking.
double DiaryStore::pointsOf(const DevEvent& event, qint64 personId) const {
  for (const DevEventPerson& member : event.persons) {
    if (member.personId == personId) return member.points.value_or(event.points);
  }
  return 0;
}

Json DiaryStore::summaryJson(std::optional<int> year) const {
  const QList<const DevEvent*> inYearEvents = events(year);
  Json persons = Json::array();
  double total = 0;
  // Each camper gets a row, also with no events in the year. The total adds up what campers
  // received, so an event of 2 points for three campers counts as 6.
  for (const DevCamper& person : _campers) {
    double points = 0;
    for (const DevEvent* event : inYearEvents) points += pointsOf(*event, person.id);
    total += points;
    const DevGroup* home = group(person.groupId);
    persons.push_back({{"nPerson", person.id},
                       {"fPoints", pointsText(points)},
                       {"sPersonName", s(person.name)},
                       {"sName", home ? s(home->name) : std::string()},
                       {"nPersonId", person.id},
                       {"Ssurname", s(person.surname)},
                       {"nGroupId", person.groupId}});
  }
  const QString updated =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // Rounding to cents removes the residue of adding binary fractions: 0.1 + 0.2 becomes 0.3. The
  // number of persons does not depend on the year, but the number of events does.
  return {{"persons", persons},
          {"summary",
           {{"nTotalPersons", _campers.size()},
            {"fTotalPoints", std::round(total * 100) / 100},
            {"nTotalEvents", inYearEvents.size()},
            {"dtUpdatedAt", s(updated)}}}};
}

// ---- Karma ----
//
// The stand-in's own simple rule: everyone starts at 50, gains the points received and a tenth of
// the rewards handed out.

double DiaryStore::KarmaFigures::karma() const { return 50 + received + rewards / 10; }

// Received points come from events the person is in, rewards and punishments from events the
// person originated, and one event can count for both. With 12 received and 30 in rewards, karma()
// is 50 + 12 + 3 = 65; punishments do not enter it.
DiaryStore::KarmaFigures DiaryStore::karmaOf(qint64 personId, std::optional<int> year) const {
  KarmaFigures figures;
  for (const DevEvent* event : events(year)) {
    figures.received += pointsOf(*event, personId);
    if (event->originatorId != personId) continue;
    for (const DevEventPerson& member : event->persons) {
      const double points = member.points.value_or(event->points);
      if (points > 0) figures.rewards += points;
      // Points are negative here, so subtracting them keeps punishments as a positive sum: -3 adds
      // 3.
      if (points < 0) figures.punishments -= points;
    }
  }
  return figures;
}

Json DiaryStore::karmaStatusJson(double karma) {
  const auto status = [](const char* label, const char* cls, const char* icon, bool gold) {
    return Json{{"label", label}, {"class", cls}, {"icon", icon}, {"gold", gold}};
  };
  // The limits are tested from the top down, so their order matters. Exactly 120 is still the
  // second level and exactly 80 reaches it, while the starting karma of 50 falls in the third.
  if (karma > 120) return status("Legenda", "legend", "🏆", true);
  if (karma >= 80) return status("Hvězda", "star", "⭐", false);
  if (karma >= 30) return status("Slušňák", "good", "🙂", false);
  if (karma >= 0) return status("Nováček", "rookie", "🌱", false);
  return status("Rošťák", "rascal", "😈", false);
}

Json DiaryStore::karmaLeaderboardJson(std::optional<int> year) const {
  struct Row {
    const DevCamper* person;
    KarmaFigures figures;
  };
  QList<Row> rows;
  // karmaOf goes through the year's events for each camper, so the work grows with campers times
  // events.
  for (const DevCamper& person : _campers) rows << Row{&person, karmaOf(person.id, year)};
  // The campers come from the map in id order and a stable sort keeps it, so equal karma is listed
  // by ascending id.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.figures.karma() > b.figures.karma();
  });
  Json list = Json::array();
  for (const Row& row : rows) {
    const DevGroup* home = group(row.person->groupId);
    list.push_back({{"nId", row.person->id},
                    {"sName", s(row.person->name)},
                    {"sSurname", s(row.person->surname)},
                    {"sNickname", s(row.person->nickname)},
                    {"sGroupName", home ? Json(s(home->name)) : Json(nullptr)},
                    {"fReceived", row.figures.received},
                    {"fGiven", row.figures.rewards - row.figures.punishments},
                    {"fSelfKarma", 0.0},
                    {"fKarma", row.figures.karma()},
                    {"status", karmaStatusJson(row.figures.karma())}});
  }
  return list;
}

Json DiaryStore::karmaDashboardJson(std::optional<int> year) const {
  const QDate today = QDate::currentDate();
  QList<const DevEvent*> todays;
  for (const DevEvent* event : events(year)) {
    // The day is the local one. As the year was applied first, a year other than the current one
    // leaves the dashboard empty.
    if (event->timeUtc.toLocalTime().date() == today) todays << event;
  }
  QMap<qint64, double> received;
  QMap<qint64, int> handedOut;
  double rewards = 0, punishments = 0;
  for (const DevEvent* event : todays) {
    for (const DevEventPerson& member : event->persons) {
      const double points = member.points.value_or(event->points);
      received[member.personId] += points;
      if (points > 0) rewards += points;
      if (points < 0) punishments -= points;
    }
    // Counts events, not persons: one event for five campers adds 1. An id of 0 means that there
    // is no originator.
    if (event->originatorId != 0) ++handedOut[event->originatorId];
  }
  // Shared by the three cards; each passes 0 for the figure it does not use.
  const auto person = [this](qint64 id, double total, int count) -> Json {
    return {{"nId", id},
            {"sName", s(personName(id).value_or(QStringLiteral("?")))},
            {"fTotal", total},
            {"cnt", count}};
  };
  Json rocket = nullptr, blackhole = nullptr, influencer = nullptr;
  if (!received.isEmpty()) {
    // The iterators compare the summed points and key() gives the person. On a tie the first one
    // found wins, which is the lowest id.
    const auto best = std::max_element(received.constBegin(), received.constEnd());
    const auto worst = std::min_element(received.constBegin(), received.constEnd());
    // The sign is checked because the best sum of a bad day can still be negative: with -1 and -4
    // there is no rocket, and the blackhole is the one with -4.
    if (*best > 0) rocket = person(best.key(), *best, 0);
    if (*worst < 0) blackhole = person(worst.key(), *worst, 0);
  }
  if (!handedOut.isEmpty()) {
    const auto most = std::max_element(handedOut.constBegin(), handedOut.constEnd());
    influencer = person(most.key(), 0, *most);
  }
  Json quote = nullptr;
  // The list is newest first, so the quote is the latest note of the day. Its laughs are counted
  // but do not affect the choice.
  for (const DevEvent* event : todays) {
    if (event->note.isEmpty()) continue;
    int haha = 0;
    for (const QString& type : event->reactions) haha += type == QLatin1String("haha");
    quote = {{"nId", event->id},
             {"sNote", s(event->note)},
             {"sPersonName", s(event->originatorName)},
             {"hahaCount", haha}};
    break;
  }
  return {{"rocket", rocket},
          {"blackhole", blackhole},
          {"influencer", influencer},
          {"topKat", nullptr},
          {"todayStats",
           {{"eventsCount", todays.size()}, {"fRewards", rewards}, {"fPunishments", punishments}}},
          {"quote", quote}};
}

Json DiaryStore::karmaPersonJson(qint64 personId, std::optional<int> year) const {
  const double karma = karmaOf(personId, year).karma();
  // Stays an empty object up to 120. The limit matches the top level in karmaStatusJson, so the
  // two should be changed together.
  Json profile = Json::object();
  if (karma > 120) {
    profile["karmaTitle"] = {{"emoji", "🏆"},
                             {"title", "Legenda tábora"},
                             {"description", "Karma nad 120"},
                             {"class", "legend"}};
  }
  return {{"nPersonId", personId},
          {"fKarma", karma},
          {"status", karmaStatusJson(karma)},
          {"profile", profile},
          {"nYear", year ? Json(*year) : Json(nullptr)}};
}

Json DiaryStore::karmaHistoryJson(qint64 personId, std::optional<int> year) const {
  QList<const DevEvent*> list = events(year);
  // events() returned a list of its own, so turning it round does not disturb the cached order.
  std::reverse(list.begin(), list.end());  // oldest first
  Json history = Json::array();
  // Starts at the same 50 as karma() and adds received points only: 4 and then -1 give 54 and 53.
  // The tenth of the rewards handed out is not included.
  double karma = 50;
  for (const DevEvent* event : list) {
    bool member = false;
    // Membership is tested and not the points, so an event worth 0 still gets its entry.
    for (const DevEventPerson& person : event->persons) member |= person.personId == personId;
    if (!member) continue;
    karma += pointsOf(*event, personId);
    history.push_back(
        {{"date", s(event->timeUtc.toLocalTime().toString(Qt::ISODate))}, {"karma", karma}});
  }
  return {{"nPersonId", personId},
          {"nYear", year ? Json(*year) : Json(nullptr)},
          {"history", history},
          {"count", history.size()}};
}

Json DiaryStore::karmaGivenJson(qint64 personId, std::optional<int> year) const {
  const KarmaFigures figures = karmaOf(personId, year);
  // Both texts stay empty for a person who has handed out neither rewards nor punishments.
  std::string emoji, text;
  if (figures.rewards > figures.punishments) {
    emoji = "😇";
    text = "Rozdává víc odměn než trestů.";
  } else if (figures.punishments > 0) {
    emoji = "😠";
    text = "Rozdává víc trestů než odměn.";
  }
  return {{"nPersonId", personId},
          {"nYear", year ? Json(*year) : Json(nullptr)},
          {"fReward", figures.rewards},
          {"fPunishment", figures.punishments},
          {"sEmoji", emoji},
          {"sText", text}};
}

}  // namespace devserver
