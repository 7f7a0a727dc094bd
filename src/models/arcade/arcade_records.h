#pragma once
// The records of the single-player games: a finished game's result (box "arcade_results", which is
// both the local history and the queue of results not yet sent), a game left unfinished (box
// "arcade_saved_games", under "<game>_<variant>"), a server leaderboard row and the outcome of one
// send of the queue.
//
// Box adapters (type ids 21 and 22): the field count (7 and 6, two more with an owner), then
// index/value pairs in index order. Every field but the owner's is required: a missing one, or one
// of another kind, fails the read with RecordTypeError (a missing "synced" is never taken as
// false); integer fields take any stored number cut towards zero, and one beyond 64 bits fails;
// unknown indices are ignored; bytes that end early fail with the engine's range error.
//
// Both belong to one owner (models/data_owner.h), stamped when stored: the server and the user id.
// The owner was added after files were written, so it is left out while unknown and a record
// without it reads as before (it is the stored last owner's).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/data_owner.h"
#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"
#include "utils/json.h"

// How a game ended; chooses the celebration.
enum class GameOutcome { win, lose, neutral };

struct ArcadeGameResult : qorm::QormObject {
  QString game;                        // 0
  QString variant;                     // 1
  qint64 score = 0;                    // 2
  qint64 playTimeSeconds = 0;          // 3
  QDateTime playedAt;                  // 4, local time the game ended
  bool synced = false;                 // 5, the server has it
  Json metadata = Json::object();      // 6, text keys to any JSON value
  std::optional<QString> ownerOrigin;  // 7, the owner's server
  std::optional<QString> ownerUserId;  // 8, the owner's user id there

  ArcadeGameResult() = default;
  ArcadeGameResult(QString game, QString variant, qint64 score, qint64 playTimeSeconds,
                   QDateTime playedAt, bool synced, Json metadata);

  // The upload body: "game", "variant", "score", "playTimeSeconds", "playedAt" (UTC ISO 8601 with
  // milliseconds and "Z") and "metadata" (a copy).
  Json toApiJson() const;
};

struct ArcadeSavedGame : qorm::QormObject {
  QString game;                        // 0
  QString variant;                     // 1
  QString stateJson;                   // 2, the game's own state text
  qint64 score = 0;                    // 3
  qint64 elapsedSeconds = 0;           // 4
  QDateTime savedAt;                   // 5, local time
  std::optional<QString> ownerOrigin;  // 6, the owner's server
  std::optional<QString> ownerUserId;  // 7, the owner's user id there

  ArcadeSavedGame() = default;
  ArcadeSavedGame(QString game, QString variant, QString stateJson, qint64 score,
                  qint64 elapsedSeconds, QDateTime savedAt);

  // "<game>_<variant>" for a game of no known owner (as every older file keeps them), else
  // "<origin>|<user id>|<game>_<variant>", so that one owner's game never takes another's place:
  // built from the fields, never parsed back.
  static QString keyFor(const QString& game, const QString& variant,
                        const std::optional<DataOwner>& owner = std::nullopt);
  // The key of its own owner, when both parts are known.
  QString storageKey() const;
};

struct ArcadeLeaderboardEntry {
  QString displayName;
  qint64 score = 0;
  qint64 playTimeSeconds = 0;
  Json metadata = Json::object();

  // "displayName" a text, "score" and "playTimeSeconds" any number cut to an integer, "metadata" an
  // object; missing or null gives "", 0, 0 and {}; a value of another type fails (RecordTypeError).
  static ArcadeLeaderboardEntry fromJson(const Json& row);
};

// One send of the queue: how many results the server accepted, and the error text of each that
// failed, in queue order.
struct ArcadeSyncResult {
  int synced = 0;
  QStringList errors;
};

class ArcadeGameResultAdapter : public qorm::TypeAdapter<ArcadeGameResult> {
 public:
  static constexpr int kTypeId = 21;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<ArcadeGameResult> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const ArcadeGameResult& value) const override;
};

class ArcadeSavedGameAdapter : public qorm::TypeAdapter<ArcadeSavedGame> {
 public:
  static constexpr int kTypeId = 22;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<ArcadeSavedGame> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const ArcadeSavedGame& value) const override;
};
