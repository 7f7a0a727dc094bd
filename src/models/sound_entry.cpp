/*
 * Reads sounds from the server's JSON through the shared record_json readers, whose
 * RecordTypeError passes through uncaught. A list is read entry by entry in the order given, so
 * the first bad entry ends it and no partial list comes back.
 */
#include "models/sound_entry.h"

#include "models/record_fields.h"

namespace {
constexpr const char* kSoundRecord = "SoundEntry";
}

SoundEntry SoundEntry::fromJson(const Json& json) {
  using namespace record_json;
  requireObject(json, kSoundRecord);
  SoundEntry entry;
  entry.id = requiredString(json, "id", kSoundRecord);
  entry.nameCs = requiredString(json, "nameCs", kSoundRecord);
  // Checked for their kind although nothing shows them.
  optionalString(json, "nameEn", kSoundRecord);
  // Unlike "nameEn", this key must be present: an entry without a category fails, though the text
  // is not kept.
  requiredString(json, "category", kSoundRecord);
  optionalNumberAsInt(json, "proposedBy", kSoundRecord);
  entry.emoji = requiredString(json, "emoji", kSoundRecord);
  entry.url = requiredString(json, "url", kSoundRecord);
  // A fraction is cut off, so 1500.9 becomes 1500.
  entry.durationMs = int(optionalNumberAsInt(json, "durationMs", kSoundRecord).value_or(0));
  // Missing or null leaves peaks as none, while an empty JSON list gives a list that is present
  // but empty.
  if (const Json* peaks = member(json, "peaks")) {
    if (!peaks->is_array()) throw RecordTypeError("SoundEntry: \"peaks\" must be a list.");
    QList<double> values;
    values.reserve(qsizetype(peaks->size()));
    for (const Json& peak : *peaks) {
      if (!peak.is_number()) throw RecordTypeError("SoundEntry: \"peaks\" must hold numbers.");
      values << peak.get<double>();
    }
    entry.peaks = std::move(values);
  }
  entry.proposerName = optionalString(json, "proposerName", kSoundRecord);
  return entry;
}

QList<SoundEntry> SoundEntry::listFromJson(const QList<Json>& list) {
  QList<SoundEntry> entries;
  entries.reserve(list.size());
  for (const Json& json : list) entries << fromJson(json);
  return entries;
}
