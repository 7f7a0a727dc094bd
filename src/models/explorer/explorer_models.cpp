/*
 * Builds the explorer's records from decoded JSON and refuses input that breaks their rules. Each
 * `fromJson` first checks that it has an object, then reads key by key through the `record_json`
 * helpers, passing its record name along for the error text. Dates take one of two paths over the
 * same parser: a cell detail's time must read, while a sharing time may come back empty and leaves
 * the caller to decide. Whole lists go through `rowsOf`, which turns a row's failure into a line
 * of text, so one bad row does not cost the rest.
 */
#include "models/explorer/explorer_models.h"

#include "models/record_fields.h"
#include "utils/outside_bounds.h"

using record_json::boundedName;
using record_json::optionalNumberAsInt;
using record_json::optionalString;
using record_json::requiredNumberAsDouble;
using record_json::requiredNumberAsInt;
using record_json::requiredString;

namespace explorer_models_detail {

// Works on its own copy and touches the first blank only: "2024-07-01 10:15:00" becomes
// "2024-07-01T10:15:00", and a text without a blank comes back unchanged.
QString withFirstBlankAsT(QString text) {
  const qsizetype blank = text.indexOf(u' ');
  if (blank >= 0) text[blank] = u'T';
  return text;
}

// Tries the form with milliseconds first, then the plain one. It reports failure as none instead
// of throwing, because its callers differ: `cellDetailTime` turns none into an error,
// `sharingTime` passes it on.
std::optional<QDateTime> readIso(const QString& text) {
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at;
}

// A cell detail's time: the server's local time of day unless the text names a zone.
QDateTime cellDetailTime(const Json& json, const char* key) {
  // The original text stays in `text`; only the parser sees the version with the "T". No zone is
  // added here, which is what keeps a bare time local.
  const QString text = requiredString(json, key, "CellDetail");
  if (std::optional<QDateTime> at = readIso(withFirstBlankAsT(text))) return *at;
  throw RecordTypeError(std::string("CellDetail: \"") + key + "\" must be a date-time.");
}

// Neither value is kept. The reads are there for what they reject, so removing them would loosen
// which records are accepted.
void requireOptionalDates(const Json& json, const char* record) {
  (void)optionalString(json, "dtCreated", record);
  (void)optionalString(json, "dtUpdated", record);
}

// Folds an absent number into 0, so the caller can no longer tell the two apart. Where that
// difference matters, as with `stepsToDiscover`, the optional is read directly instead.
qint64 numberOrZero(const Json& json, const char* key, const char* record) {
  return optionalNumberAsInt(json, key, record).value_or(0);
}

}  // namespace explorer_models_detail

using namespace explorer_models_detail;

// The "Z" goes on after the blank is replaced, so "2024-07-01 10:15:00" is parsed as
// "2024-07-01T10:15:00Z". An empty text becomes a lone "Z", which does not read and gives none.
std::optional<QDateTime> explorer_time::sharingTime(const QString& text) {
  return readIso(withFirstBlankAsT(text) + u'Z');
}

ExplorerModeStats ExplorerModeStats::fromJson(const Json& json) {
  constexpr const char* kRecord = "ExplorerModeStats";
  record_json::requireObject(json, kRecord);
  // Fills the struct by position, so the order here must follow the declaration: cells, then
  // points. Both are `qint64`, and the compiler would accept them swapped.
  return {requiredNumberAsInt(json, "cells", kRecord),
          requiredNumberAsInt(json, "points", kRecord)};
}

ExplorerScore ExplorerScore::fromJson(const Json& json) {
  constexpr const char* kRecord = "ExplorerScore";
  record_json::requireObject(json, kRecord);
  ExplorerScore score;
  score.totalPoints = requiredNumberAsInt(json, "totalPoints", kRecord);
  score.totalSteps = numberOrZero(json, "totalSteps", kRecord);
  score.revisitSteps = numberOrZero(json, "revisitSteps", kRecord);
  // Needs `totalSteps` to be read already, since that is its fallback. With "totalSteps" 1200 and
  // no all-time figure this is 1200; with neither it is 0.
  score.totalStepsAllTime =
      optionalNumberAsInt(json, "totalStepsAllTime", kRecord).value_or(score.totalSteps);
  const Json* byMode = record_json::member(json, "byMode");
  // The null test has to come first, because the second test dereferences the pointer. The lambda
  // below relies on both having passed.
  if (byMode == nullptr || !byMode->is_object()) {
    throw RecordTypeError("ExplorerScore: \"byMode\" must be an object.");
  }
  // A mode that is absent yields zero counts, but one that is present must be a full record: a
  // "walk" without "points" fails the whole score.
  const auto mode = [&](const char* key) {
    const Json* stats = record_json::member(*byMode, key);
    return stats ? ExplorerModeStats::fromJson(*stats) : ExplorerModeStats{};
  };
  score.walk = mode("walk");
  score.run = mode("run");
  score.vehicle = mode("vehicle");
  return score;
}

ExplorerRegionProgress ExplorerRegionProgress::fromJson(const Json& json) {
  constexpr const char* kRecord = "ExplorerRegionProgress";
  record_json::requireObject(json, kRecord);
  (void)requiredNumberAsInt(json, "nId", kRecord);
  ExplorerRegionProgress region;
  region.name = requiredString(json, "sName", kRecord);
  region.type = requiredString(json, "sType", kRecord);
  region.code = optionalString(json, "sCode", kRecord);
  region.totalCells = requiredNumberAsInt(json, "totalCells", kRecord);
  region.exploredCells = requiredNumberAsInt(json, "exploredCells", kRecord);
  // Taken as the server sends it, not worked out from the two counts above.
  region.percent = requiredNumberAsDouble(json, "percent", kRecord);
  return region;
}

ExplorerLeaderboardEntry ExplorerLeaderboardEntry::fromJson(const Json& json) {
  constexpr const char* kRecord = "ExplorerLeaderboardEntry";
  record_json::requireObject(json, kRecord);
  ExplorerLeaderboardEntry entry;
  entry.rank = requiredNumberAsInt(json, "rank", kRecord);
  entry.personId = requiredNumberAsInt(json, "nPersonId", kRecord);
  // The three name parts pass through `boundedName` as well as the kind check. The nickname stays
  // optional through it, so `displayName` can still see that there is none.
  entry.name = boundedName(requiredString(json, "sName", kRecord), "sName", kRecord);
  entry.nickname = boundedName(optionalString(json, "sNickname", kRecord), "sNickname", kRecord);
  entry.surname = boundedName(requiredString(json, "sSurname", kRecord), "sSurname", kRecord);
  entry.cells = requiredNumberAsInt(json, "nCells", kRecord);
  entry.points = requiredNumberAsInt(json, "nPoints", kRecord);
  return entry;
}

CellDetail CellDetail::fromJson(const Json& json) {
  constexpr const char* kRecord = "CellDetail";
  record_json::requireObject(json, kRecord);
  (void)requiredString(json, "h3Index", kRecord);
  CellDetail detail;
  detail.travelMode = requiredString(json, "travelMode", kRecord);
  detail.exploredAt = cellDetailTime(json, "exploredAt");
  // Kept optional, unlike the three counts below, so a cell without this figure does not look like
  // one discovered in 0 steps.
  detail.stepsToDiscover = optionalNumberAsInt(json, "stepsToDiscover", kRecord);
  detail.revisitCount = numberOrZero(json, "revisitCount", kRecord);
  detail.revisitSteps = numberOrZero(json, "revisitSteps", kRecord);
  detail.totalSteps = numberOrZero(json, "totalSteps", kRecord);
  detail.lastVisitedAt = cellDetailTime(json, "lastVisitedAt");
  return detail;
}

IncomingPosition IncomingPosition::fromJson(const Json& json) {
  constexpr const char* kRecord = "IncomingPosition";
  record_json::requireObject(json, kRecord);
  (void)requiredNumberAsInt(json, "nOwnerId", kRecord);
  (void)requiredString(json, "sShareMode", kRecord);
  IncomingPosition position;
  position.name = boundedName(requiredString(json, "sName", kRecord), "sName", kRecord);
  position.nickname = boundedName(optionalString(json, "sNickname", kRecord), "sNickname", kRecord);
  position.surname = boundedName(requiredString(json, "sSurname", kRecord), "sSurname", kRecord);
  position.h3Index = requiredString(json, "sH3Index", kRecord);
  // The time is parsed only to prove that it reads; its value is not stored. An unreadable one
  // refuses the whole position, whereas an unreadable last sync below merely leaves `lastSync`
  // empty.
  if (!explorer_time::sharingTime(requiredString(json, "dtExploredAt", kRecord))) {
    throw RecordTypeError("IncomingPosition: \"dtExploredAt\" must be a date-time.");
  }
  // An owner who never synced, or a time that does not read, has no last sync.
  if (const Json* lastSync = record_json::member(json, "dtLastExplorerSync");
      lastSync && lastSync->is_string()) {
    position.lastSync =
        explorer_time::sharingTime(QString::fromStdString(lastSync->get<std::string>()));
  } else if (lastSync) {
    throw RecordTypeError("IncomingPosition: \"dtLastExplorerSync\" must be a text or null.");
  }
  position.lat = record_json::optionalNumberAsDouble(json, "fLat", kRecord);
  position.lng = record_json::optionalNumberAsDouble(json, "fLng", kRecord);
  // A position is drawn where it says: one that is not on the globe (1e308, 91, 181) would be
  // pinned to the map's edge instead, so it is refused.
  if (!outside_bounds::isOnGlobe(position.lat.value_or(0), position.lng.value_or(0))) {
    throw RecordTypeError("IncomingPosition: \"fLat\" and \"fLng\" are not a place on the globe.");
  }
  return position;
}

QString ExplorerShareScope::targetText() const {
  // Tests whether an id is present, not its value, so a group id of 0 gives "0" and not "all".
  return targetGroupId ? QString::number(*targetGroupId) : QStringLiteral("all");
}

ExplorerShareScope ExplorerShareScope::fromJson(const Json& json) {
  constexpr const char* kRecord = "ExplorerShareScope";
  record_json::requireObject(json, kRecord);
  ExplorerShareScope scope;
  scope.scope = requiredString(json, "sScope", kRecord);
  // Read independently of `scope`; `targetText` goes by this id alone.
  scope.targetGroupId = optionalNumberAsInt(json, "nTargetGroupId", kRecord);
  scope.groupName = optionalString(json, "sGroupName", kRecord);
  scope.shareMode = requiredString(json, "sShareMode", kRecord);
  requireOptionalDates(json, kRecord);
  return scope;
}

QString ExplorerLeaderboardEntry::displayName() const {
  return nicknameOrFullName(nickname, name, surname);
}

QString LocationShareEntry::displayName() const {
  return nicknameOrFullName(nickname, name, surname);
}

LocationShareEntry LocationShareEntry::fromJson(const Json& json) {
  constexpr const char* kRecord = "LocationShareEntry";
  record_json::requireObject(json, kRecord);
  LocationShareEntry entry;
  entry.viewerId = requiredNumberAsInt(json, "nViewerId", kRecord);
  entry.shareMode = requiredString(json, "sShareMode", kRecord);
  entry.name = boundedName(requiredString(json, "sName", kRecord), "sName", kRecord);
  entry.nickname = boundedName(optionalString(json, "sNickname", kRecord), "sNickname", kRecord);
  entry.surname = boundedName(requiredString(json, "sSurname", kRecord), "sSurname", kRecord);
  requireOptionalDates(json, kRecord);
  return entry;
}

namespace explorer_models_detail {

// Converts the rows one at a time; `Record::fromJson` is the step that may fail. With three rows
// of which the second is bad, the result holds the first and third, in that order, and `skipped`
// gains one text. `skipped` is never cleared here, so texts from earlier calls stay in it.
template <class Record>
QList<Record> rowsOf(const QList<Json>& rows, QStringList& skipped) {
  QList<Record> out;
  record_json::readEachRow(
      rows, [&out](const Json& row) { out << Record::fromJson(row); },
      [&skipped](const QString& error) { skipped << error; });
  return out;
}

}  // namespace explorer_models_detail

// This and the next function are the plain entry points to `rowsOf`, whose template can therefore
// stay in the source file.
QList<IncomingPosition> incomingPositionsOf(const QList<Json>& rows, QStringList& skipped) {
  return explorer_models_detail::rowsOf<IncomingPosition>(rows, skipped);
}

QList<ExplorerLeaderboardEntry> explorerLeaderboardOf(const QList<Json>& rows,
                                                      QStringList& skipped) {
  return explorer_models_detail::rowsOf<ExplorerLeaderboardEntry>(rows, skipped);
}
