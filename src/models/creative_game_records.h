#pragma once
// The drawing games' records as the server sends them, the three enumerations with their wire
// texts, and the six modes' texts and the settings a new game of each is created with.
//
// The readers are lenient: they never fail on content. Each field is tried under its keys in
// order (the first present and not null wins) and falls back to its default; a wrapper ("data",
// "data"."game", "data"."turn") is passed over when it is not a non-empty object.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "utils/json.h"

enum class CreativeGameType { drawing, meme, story };
enum class CreativeGameMode { relay, telephone, strip, sharedCanvas, challenge, pictionary };
enum class CreativeTurnActionType { draw, guess, vote, caption, upload };

// Wire texts ("shared_canvas", ...) and back; an unknown or missing text gives the fallback
// (drawing, relay, draw). The comparison is exact.
QString apiValue(CreativeGameType type);
QString apiValue(CreativeGameMode mode);
QString apiValue(CreativeTurnActionType action);
CreativeGameType creativeGameTypeFromApi(const std::optional<QString>& text);
CreativeGameMode creativeGameModeFromApi(const std::optional<QString>& text);
CreativeTurnActionType creativeTurnActionTypeFromApi(const std::optional<QString>& text);
// Every mode in the order they are offered.
const QList<CreativeGameMode>& creativeGameModes();

struct CreativeGameParticipant {
  std::optional<qint64> personId;
  QString displayName;
  qint64 orderIndex = 0;
  std::optional<QString> status;

  static CreativeGameParticipant fromJson(const Json& json);
};

struct CreativeGame {
  qint64 id = 0;
  CreativeGameType type = CreativeGameType::drawing;
  CreativeGameMode mode = CreativeGameMode::relay;
  QString status = QStringLiteral("waiting");
  QString title;
  std::optional<QString> prompt;
  std::optional<qint64> currentTurnPersonId;
  bool isMyTurn = false;
  qint64 currentRound = 0;
  std::optional<qint64> maxRounds;
  qint64 turnCount = 0;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;
  QList<CreativeGameParticipant> participants;
  Json settings = Json::object();
  bool canJoin = false;
  bool canStart = false;
  bool canFinish = false;
  std::optional<CreativeTurnActionType> currentActionType;

  // From "data"."game", else "data", else the body itself.
  static CreativeGame fromJson(const Json& json);
};

struct CreativeTurn {
  qint64 id = 0;
  qint64 gameId = 0;
  qint64 turnIndex = 0;
  std::optional<qint64> personId;
  CreativeTurnActionType actionType = CreativeTurnActionType::draw;
  QString payloadType = QStringLiteral("drawing_v1");
  Json payload = Json::object();
  std::optional<QDateTime> submittedAt;

  // From "data"."turn", else "data", else the body itself.
  static CreativeTurn fromJson(const Json& json);
};

struct CreativeGameTurnsResponse {
  QList<CreativeTurn> turns;
  std::optional<CreativeTurn> baseTurn;

  static CreativeGameTurnsResponse fromJson(const Json& json);
};

struct CreativeGameSummary {
  qint64 activeGames = 0;
  qint64 myTurnGames = 0;
  qint64 finishedUnseenGames = 0;

  static CreativeGameSummary fromJson(const Json& json);
  // Every count 0: the start value and the answer when the server has no summary.
  static const CreativeGameSummary empty;
};

// The lenient value rules the readers share, for the holder and the screens that read payloads.
namespace creative_json {
// A number cut towards zero, else the text form read as a decimal integer; 0 otherwise.
qint64 intReq(const Json* value);
std::optional<qint64> intOpt(const Json* value);
// True, 1, or a value whose text form is exactly "1".
bool boolValue(const Json* value);
std::optional<QDateTime> dateOpt(const Json* value);
// An object, or the JSON text of one; an empty object otherwise.
Json mapValue(const Json* value);
// The object elements of a list, in order; an empty list otherwise.
QList<Json> mapList(const Json* value);
}  // namespace creative_json

// The mode's title and description in the active localisation.
QString _modeTitle(CreativeGameMode mode);
QString _modeDescription(CreativeGameMode mode);
// The mode's Material icon name.
QString creativeGameModeIcon(CreativeGameMode mode);

// The settings a new game of `mode` is created with: "sequence", "visibility", "maxTurns" (the
// requested turns clamped to 1..50; pictionary always 1) and "canvas", in this order.
Json _defaultSettingsFor(CreativeGameMode mode, int requestedTurns);
