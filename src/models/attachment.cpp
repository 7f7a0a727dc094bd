/*
 * Reads attachments and the events they hang on from server JSON, writes them back, and sorts them
 * into video, audio or game pictures. Attachment::fromJson hands each entry of "aEvents" to
 * AttachmentEvent::fromJson, and toJson mirrors that nesting. The identifying fields are strict,
 * while duration and insertion time accept several forms. The kind tests work from the loaded
 * fields alone, and toEventAttachment passes a subset of them on to the event model.
 */
#include "models/attachment.h"

#include <cmath>

#include "models/event.h"
#include "utils/safe_file_name.h"

namespace {

constexpr const char* kAttachment = "Attachment";
constexpr const char* kAttachmentEvent = "AttachmentEvent";

// Missing or null none; an integer itself; another number cut; a whole decimal text; else none.
std::optional<qint64> lenientInt(const Json* value) {
  if (!value) return std::nullopt;
  // A duration of 12.9 gives 12 and the text "95" gives 95. A boolean, list or object gives none
  // rather than an error.
  if (value->is_number()) return record_json::truncateNumber(*value);
  if (value->is_string()) {
    return record_json::parseIntText(QString::fromStdString(value->get<std::string>()));
  }
  return std::nullopt;
}

}  // namespace

// Only nId is required. Points arrive as a number or as a text, and the insertion time as a plain
// value or as an object with a "date" member.
AttachmentEvent AttachmentEvent::fromJson(const Json& json) {
  record_json::requireObject(json, kAttachmentEvent);
  AttachmentEvent event;
  event.nId = record_json::requiredNumberAsInt(json, "nId", kAttachmentEvent);
  event.sNote = record_json::optionalString(json, "sNote", kAttachmentEvent);
  if (const Json* points = record_json::member(json, "fPoints")) {
    if (points->is_number()) {
      // A value that is neither number nor text matches no branch and leaves fPoints as it was
      // initialised.
      event.fPoints = record_json::optionalNumberAsDouble(json, "fPoints", kAttachmentEvent);
    } else if (points->is_string()) {
      bool ok = false;
      const double value =
          QString::fromStdString(points->get<std::string>()).trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(value)) {
        throw RecordTypeError("AttachmentEvent: \"fPoints\" must be a decimal number, found \"" +
                              points->get<std::string>() + "\".");
      }
      event.fPoints = value;
    }
  }
  if (const Json* inserted = record_json::member(json, "dtInserted")) {
    if (inserted->is_object()) {
      const Json* date = record_json::member(*inserted, "date");
      // An object without a text under "date" leaves the time empty instead of failing the event.
      if (date && date->is_string())
        event.dtInserted = QString::fromStdString(date->get<std::string>());
    } else {
      event.dtInserted = record_json::textForm(*inserted);
    }
  }
  return event;
}

Json AttachmentEvent::toJson() const {
  return Json{{"nId", nId},
              {"sNote", record_json::text(sNote)},
              {"fPoints", record_json::finiteDouble(fPoints, "fPoints")},
              {"dtInserted", record_json::text(dtInserted)}};
}

// nId, sName, sFile and sUrlFull must be there, or the read fails with no attachment returned. The
// other fields may be absent.
Attachment Attachment::fromJson(const Json& json) {
  using namespace record_json;
  requireObject(json, kAttachment);
  Attachment a;
  a.nId = requiredNumberAsInt(json, "nId", kAttachment);
  a.sName = requiredString(json, "sName", kAttachment);
  a.sDescription = optionalString(json, "sDescription", kAttachment);
  a.sFile = requiredString(json, "sFile", kAttachment);
  a.sPersonName = optionalString(json, "sPersonName", kAttachment);
  a.sUrlFull = requiredString(json, "sUrlFull", kAttachment);
  a.sUrlSmall = optionalString(json, "sUrlSmall", kAttachment);
  a.sUrlMini = optionalString(json, "sUrlMini", kAttachment);
  a.sMediaType = optionalString(json, "sMediaType", kAttachment);
  a.sType = optionalString(json, "sType", kAttachment);
  a.sMimeType = optionalString(json, "sMimeType", kAttachment);
  // Unlike the required id, an unreadable duration is dropped, so it cannot cost the whole
  // attachment.
  a.nDuration = lenientInt(member(json, "nDuration"));
  a.sUrlThumbnail = optionalString(json, "sUrlThumbnail", kAttachment);
  a.sUrlMedium = optionalString(json, "sUrlMedium", kAttachment);
  a.sUrlLarge = optionalString(json, "sUrlLarge", kAttachment);
  // Absent and empty stay different: no "aEvents" leaves the list unset, while [] gives a list
  // with no entries. One bad entry fails the whole attachment.
  if (const Json* events = member(json, "aEvents")) {
    if (!events->is_array()) {
      throw RecordTypeError("Attachment: \"aEvents\" must be a list or null.");
    }
    QList<AttachmentEvent> list;
    for (const Json& entry : *events) list << AttachmentEvent::fromJson(entry);
    a.aEvents = std::move(list);
  }
  return a;
}

Json Attachment::toJson() const {
  using record_json::text;
  // Stays null when the list is unset and becomes [] when it is empty, so a round trip keeps the
  // difference.
  Json events = nullptr;
  if (aEvents) {
    events = Json::array();
    for (const AttachmentEvent& event : *aEvents) events.push_back(event.toJson());
  }
  return Json{{"nId", nId},
              {"sName", sName.toStdString()},
              {"sDescription", text(sDescription)},
              {"sFile", sFile.toStdString()},
              {"sPersonName", text(sPersonName)},
              {"sUrlFull", sUrlFull.toStdString()},
              {"sUrlSmall", text(sUrlSmall)},
              {"sUrlMini", text(sUrlMini)},
              {"sMediaType", text(sMediaType)},
              {"sType", text(sType)},
              {"sMimeType", text(sMimeType)},
              {"nDuration", record_json::integer(nDuration)},
              {"sUrlThumbnail", text(sUrlThumbnail)},
              {"sUrlMedium", text(sUrlMedium)},
              {"sUrlLarge", text(sUrlLarge)},
              {"aEvents", events}};
}

// A stated kind settles the matter, sMediaType before sType. The file ending is asked only when
// both are absent: "clip.mp4" marked "image" is not a video, and the same file without a mark is.
bool Attachment::isVideo() const {
  const std::optional<QString>& kind = sMediaType ? sMediaType : sType;
  if (kind) return kind->toLower() == QLatin1String("video");
  return endsWithAnyIgnoringCase(sFile, {".mp4", ".mov", ".avi", ".webm"});
}

// Here any single sign is enough, and a differing sMediaType does not end the search: "note.m4a"
// marked "image" still counts as audio. The result can therefore be true together with isVideo,
// for example for "a.ogg" marked "video".
bool Attachment::isAudio() const {
  if (sMediaType && sMediaType->toLower() == QLatin1String("audio")) return true;
  if (sType) {
    const QString type = sType->toLower();
    if (type == QLatin1String("audio") || type == QLatin1String("audio_comment")) return true;
  }
  if (sMimeType && sMimeType->toLower().startsWith(QLatin1String("audio/"))) return true;
  return endsWithAnyIgnoringCase(sFile, {".mp3", ".m4a", ".aac", ".wav", ".ogg", ".opus", ".flac"});
}

// One marker in any of the four fields is enough, whatever its case. The description is searched
// for the words with a space, the other fields for the form with underscores.
bool Attachment::isGameAttachment() const {
  return sName.toLower().contains(QLatin1String("creative_game_")) ||
         (sDescription && sDescription->toLower().contains(QLatin1String("creative game"))) ||
         sFile.toLower().contains(QLatin1String("creative_game_")) ||
         (sType && sType->toLower().contains(QLatin1String("creative_game")));
}

// Description, person, sType, MIME type, duration and events are not carried over. A kind known
// only from sType is therefore lost in the copy, since only sMediaType travels.
EventAttachment Attachment::toEventAttachment() const {
  EventAttachment item;
  item.nId = nId;
  item.sFile = sFile;
  item.sName = sName;
  item.sUrlFull = sUrlFull;
  item.sUrlSmall = sUrlSmall;
  item.sUrlMini = sUrlMini;
  item.sMediaType = sMediaType;
  item.sUrlThumbnail = sUrlThumbnail;
  item.sUrlMedium = sUrlMedium;
  item.sUrlLarge = sUrlLarge;
  return item;
}
