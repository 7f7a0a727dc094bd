/*
 * Builds the storage and network forms of the arcade records. Finished and unfinished games go to
 * and from the box through one schema each, which the adapters at the end call for both
 * directions. A finished game also has an upload body, and a leaderboard row is only read from
 * JSON. The metadata map needs its own field description, because it is converted between JSON and
 * the engine's values.
 */
#include "models/arcade/arcade_records.h"

#include "models/box_schema.h"
#include "models/qorm_json.h"
#include "models/record_fields.h"

// Metadata that is not an object, such as null or a list, is replaced by {}, so the record starts
// with the map its box field expects. The owner fields stay empty here and are set separately.
ArcadeGameResult::ArcadeGameResult(QString game, QString variant, qint64 score,
                                   qint64 playTimeSeconds, QDateTime playedAt, bool synced,
                                   Json metadata)
    : game(std::move(game)),
      variant(std::move(variant)),
      score(score),
      playTimeSeconds(playTimeSeconds),
      playedAt(std::move(playedAt)),
      synced(synced),
      metadata(metadata.is_object() ? std::move(metadata) : Json::object()) {}

// Leaves out the synced flag and the owner, which only the local record carries.
Json ArcadeGameResult::toApiJson() const {
  Json body = Json::object();
  body["game"] = game.toStdString();
  body["variant"] = variant.toStdString();
  body["score"] = static_cast<std::int64_t>(score);
  body["playTimeSeconds"] = static_cast<std::int64_t>(playTimeSeconds);
  body["playedAt"] = json::toUtcIso(playedAt).toStdString();
  body["metadata"] = metadata;  // a copy: the body never changes the result
  return body;
}

ArcadeSavedGame::ArcadeSavedGame(QString game, QString variant, QString stateJson, qint64 score,
                                 qint64 elapsedSeconds, QDateTime savedAt)
    : game(std::move(game)),
      variant(std::move(variant)),
      stateJson(std::move(stateJson)),
      score(score),
      elapsedSeconds(elapsedSeconds),
      savedAt(std::move(savedAt)) {}

QString ArcadeSavedGame::keyFor(const QString& game, const QString& variant,
                                const std::optional<DataOwner>& owner) {
  const QString own = game + u'_' + variant;
  return owner ? owner->origin + u'|' + owner->userId + u'|' + own : own;
}

// Half an owner counts as none: with an origin but no user id, "sudoku" and "easy" give
// "sudoku_easy". With both parts, user 7 gives "<origin>|7|sudoku_easy". Setting the owner
// therefore changes the key of a game.
QString ArcadeSavedGame::storageKey() const {
  if (!ownerOrigin || !ownerUserId) return keyFor(game, variant);
  return keyFor(game, variant, DataOwner{*ownerOrigin, *ownerUserId});
}

ArcadeLeaderboardEntry ArcadeLeaderboardEntry::fromJson(const Json& row) {
  constexpr const char* kRecord = "ArcadeLeaderboardEntry";
  record_json::requireObject(row, kRecord);
  ArcadeLeaderboardEntry entry;
  entry.displayName = record_json::optionalString(row, "displayName", kRecord).value_or(QString());
  entry.score = record_json::optionalNumberAsInt(row, "score", kRecord).value_or(0);
  entry.playTimeSeconds =
      record_json::optionalNumberAsInt(row, "playTimeSeconds", kRecord).value_or(0);
  if (const Json* metadata = record_json::member(row, "metadata")) {
    // Missing metadata keeps the default {}, but a list or a text is refused, so readers of an
    // entry can rely on an object.
    if (!metadata->is_object())
      throw RecordTypeError("ArcadeLeaderboardEntry: \"metadata\" must be an object.");
    entry.metadata = *metadata;
  }
  return entry;
}

namespace {

// The metadata field: a map with text keys, kept as the engine's untyped map.
BoxField<ArcadeGameResult> arcadeMetadataField(int index) {
  using R = ArcadeGameResult;
  // The reader captures the index by value because the schema keeps it long after this function
  // has returned.
  return BoxField<R>{
      index,
      [index](R& r, const box_fields::Fields& f, const char* record) {
        auto it = f.find(index);
        const qorm::ValueMap* map = it == f.end() ? nullptr : it->second.getIf<qorm::ValueMap>();
        if (map == nullptr)
          box_fields::fail(index, record, "a map", it == f.end() ? nullptr : &it->second);
        // Collected in a local object first, so the record's metadata is replaced only after every
        // key has proved to be a text.
        Json metadata = Json::object();
        for (const auto& [key, item] : *map) {
          const std::string* text = key.getIf<std::string>();
          if (text == nullptr) box_fields::fail(index, record, "a map with text keys", &key);
          metadata[*text] = qorm_json::valueToJson(item);
        }
        r.metadata = std::move(metadata);
      },
      [](const R& r, const char*) {
        qorm::Value value = qorm_json::jsonToValue(r.metadata);
        // The reader accepts nothing but a map, so any other value is written as an empty map to
        // keep the record readable.
        if (!value.is<qorm::ValueMap>()) return qorm::Value(qorm::ValueMap());
        return value;
      },
      {}};
}

// The index numbers, not the names, identify the stored values. Renumbering a field would make
// existing files load into the wrong member, so a new field needs an unused index. Built once, on
// first use.
const BoxSchema<ArcadeGameResult>& arcadeGameResultSchema() {
  using R = ArcadeGameResult;
  static const BoxSchema<R> schema(
      "ArcadeGameResult",
      {boxField(0, "game", &R::game), boxField(1, "variant", &R::variant),
       boxField(2, "score", &R::score), boxField(3, "playTimeSeconds", &R::playTimeSeconds),
       boxField(4, "playedAt", &R::playedAt), boxField(5, "synced", &R::synced),
       arcadeMetadataField(6), boxFieldOmittedWhenNull(7, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(8, "ownerUserId", &R::ownerUserId)});
  return schema;
}

// The owner sits at 6 and 7 here but at 7 and 8 in a result, which has one more field before it;
// the two numberings are independent.
const BoxSchema<ArcadeSavedGame>& arcadeSavedGameSchema() {
  using R = ArcadeSavedGame;
  static const BoxSchema<R> schema(
      "ArcadeSavedGame",
      {boxField(0, "game", &R::game), boxField(1, "variant", &R::variant),
       boxField(2, "stateJson", &R::stateJson), boxField(3, "score", &R::score),
       boxField(4, "elapsedSeconds", &R::elapsedSeconds), boxField(5, "savedAt", &R::savedAt),
       boxFieldOmittedWhenNull(6, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(7, "ownerUserId", &R::ownerUserId)});
  return schema;
}

}  // namespace

// Reading and writing go through the same schema, so a field added there reaches both directions
// at once.
std::shared_ptr<ArcadeGameResult> ArcadeGameResultAdapter::read(qorm::BinaryReader& reader) const {
  return arcadeGameResultSchema().read(reader);
}

void ArcadeGameResultAdapter::write(qorm::BinaryWriter& writer, const ArcadeGameResult& r) const {
  arcadeGameResultSchema().write(writer, r);
}

std::shared_ptr<ArcadeSavedGame> ArcadeSavedGameAdapter::read(qorm::BinaryReader& reader) const {
  return arcadeSavedGameSchema().read(reader);
}

void ArcadeSavedGameAdapter::write(qorm::BinaryWriter& writer, const ArcadeSavedGame& r) const {
  arcadeSavedGameSchema().write(writer, r);
}
