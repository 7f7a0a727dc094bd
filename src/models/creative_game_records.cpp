/*
 * Reads creative games, their turns and summaries from API JSON, and gives each mode its title,
 * description, icon and starting settings. The readers of whole bodies first strip the envelope
 * with unwrapped, look members up under alternative spellings, and pass what they find through
 * tolerant converters that turn missing or odd values into a default or none. Enum texts are
 * matched against apiValue's own output, so a listed value's text reads back as that value.
 * Nothing here keeps state between calls besides constant tables.
 */
#include "models/creative_game_records.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"

namespace creative_json {

qint64 intReq(const Json* value) { return intOpt(value).value_or(0); }

// A number is cut to an integer, null gives none, and any other kind is parsed from its text form,
// so an id sent as a text can read too.
std::optional<qint64> intOpt(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number()) return record_json::truncateNumber(*value);
  return record_json::parseIntText(record_json::textForm(*value));
}

// True only for a JSON true, a number equal to 1, or a value whose text form is exactly "1". So 1
// and 1.0 are true, while 2, 0 and the text "true" are false.
bool boolValue(const Json* value) {
  if (value == nullptr) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() == 1.0;
  return record_json::textForm(*value) == QLatin1String("1");
}

std::optional<QDateTime> dateOpt(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  const QString text = record_json::textForm(*value);
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The millisecond format is tried first and plain ISO second; when both refuse, none is returned
  // instead of an invalid QDateTime, so callers need only test presence.
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time;
}

// The result is an object in every case, so callers can look members up without testing the kind;
// missing, wrong and empty input all look alike, as an empty object.
Json mapValue(const Json* value) {
  if (value == nullptr) return Json::object();
  if (value->is_object()) return *value;
  // An object may also arrive as JSON text: the text {"a":1} reads as an object with a = 1, while
  // [1] or a text that does not parse falls through to the empty object.
  if (value->is_string()) {
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    if (text.isEmpty()) return Json::object();
    if (auto parsed = json::parse(text.toUtf8()); parsed && parsed->is_object()) return *parsed;
  }
  return Json::object();
}

QList<Json> mapList(const Json* value) {
  QList<Json> out;
  if (value == nullptr || !value->is_array()) return out;
  for (const Json& element : *value) {
    if (element.is_object()) out << element;
  }
  return out;
}

}  // namespace creative_json

namespace creative_read {

using namespace creative_json;

const Json* at(const Json& object, json::Keys keys) { return json::find(object, keys); }

std::optional<QString> textOpt(const Json& object, json::Keys keys) {
  const Json* value = at(object, keys);
  if (value == nullptr) return std::nullopt;
  return record_json::textForm(*value);
}

// The record's own object: the named member of a non-empty "data", else "data", else the body.
Json unwrapped(const Json& body, const char* inner) {
  // The conditional makes a temporary, and binding it to the const reference keeps it alive until
  // the function returns. A body that is an array or a plain value counts as an empty object.
  const Json& object = body.is_object() ? body : Json::object();
  // With inner "game", {"data":{"game":{"id":5}}}, {"data":{"id":5}} and {"id":5} all give
  // {"id":5}. An empty inner object or an empty data does not count, and the next outer level is
  // used.
  const Json data = mapValue(record_json::member(object, "data"));
  if (inner != nullptr) {
    const Json nested = mapValue(record_json::member(data, inner));
    if (!nested.empty()) return nested;
  }
  if (!data.empty()) return data;
  return object;
}

// Compares with the text apiValue gives for each listed value, so the match is exact and case
// counts. A text that fits no listed value gives the fallback, as a missing one does; an
// enumerator left out of the array could therefore never be read from its own text.
template <class Enum, std::size_t N>
Enum fromWire(const std::optional<QString>& text, const Enum (&values)[N], Enum fallback) {
  if (!text) return fallback;
  for (const Enum value : values) {
    if (apiValue(value) == *text) return value;
  }
  return fallback;
}

constexpr CreativeGameType kTypes[] = {CreativeGameType::drawing, CreativeGameType::meme,
                                       CreativeGameType::story};
// The order matters beyond lookup: creativeGameModes hands the modes out in this same order. A new
// mode belongs here as well as in the switches below.
constexpr CreativeGameMode kModes[] = {CreativeGameMode::relay,     CreativeGameMode::telephone,
                                       CreativeGameMode::strip,     CreativeGameMode::sharedCanvas,
                                       CreativeGameMode::challenge, CreativeGameMode::pictionary};
constexpr CreativeTurnActionType kActions[] = {
    CreativeTurnActionType::draw, CreativeTurnActionType::guess, CreativeTurnActionType::vote,
    CreativeTurnActionType::caption, CreativeTurnActionType::upload};

// Takes the turn's own object without looking for an envelope, so list elements go straight in,
// while CreativeTurn::fromJson unwraps the body first.
CreativeTurn readTurn(const Json& json) {
  CreativeTurn turn;
  turn.id = intReq(at(json, {"id", "nId"}));
  turn.gameId = intReq(at(json, {"gameId", "nGameId"}));
  turn.turnIndex = intReq(at(json, {"turnIndex", "nTurnIndex"}));
  turn.personId = intOpt(at(json, {"personId", "nPersonId"}));
  turn.actionType = creativeTurnActionTypeFromApi(textOpt(json, {"actionType", "sActionType"}));
  if (auto type = textOpt(json, {"payloadType", "sPayloadType"})) turn.payloadType = *type;
  turn.payload = mapValue(at(json, {"payload", "jPayload"}));
  turn.submittedAt = dateOpt(at(json, {"submittedAt", "dtSubmitted"}));
  return turn;
}

}  // namespace creative_read

// fromWire matches against these texts, so changing one also changes what the readers accept.
QString apiValue(CreativeGameType type) {
  switch (type) {
    case CreativeGameType::drawing:
      return QStringLiteral("drawing");
    case CreativeGameType::meme:
      return QStringLiteral("meme");
    case CreativeGameType::story:
      return QStringLiteral("story");
  }
  // Reached only by a value outside the enumerators, such as a cast integer; it gives the same
  // text as the reader's fallback, drawing.
  return QStringLiteral("drawing");
}

QString apiValue(CreativeGameMode mode) {
  switch (mode) {
    case CreativeGameMode::relay:
      return QStringLiteral("relay");
    case CreativeGameMode::telephone:
      return QStringLiteral("telephone");
    case CreativeGameMode::strip:
      return QStringLiteral("strip");
    case CreativeGameMode::sharedCanvas:
      // The one mode whose text differs from its enumerator's name; "sharedCanvas" would be read
      // as relay.
      return QStringLiteral("shared_canvas");
    case CreativeGameMode::challenge:
      return QStringLiteral("challenge");
    case CreativeGameMode::pictionary:
      return QStringLiteral("pictionary");
  }
  return QStringLiteral("relay");
}

QString apiValue(CreativeTurnActionType action) {
  switch (action) {
    case CreativeTurnActionType::draw:
      return QStringLiteral("draw");
    case CreativeTurnActionType::guess:
      return QStringLiteral("guess");
    case CreativeTurnActionType::vote:
      return QStringLiteral("vote");
    case CreativeTurnActionType::caption:
      return QStringLiteral("caption");
    case CreativeTurnActionType::upload:
      return QStringLiteral("upload");
  }
  return QStringLiteral("draw");
}

CreativeGameType creativeGameTypeFromApi(const std::optional<QString>& text) {
  return creative_read::fromWire(text, creative_read::kTypes, CreativeGameType::drawing);
}
CreativeGameMode creativeGameModeFromApi(const std::optional<QString>& text) {
  return creative_read::fromWire(text, creative_read::kModes, CreativeGameMode::relay);
}
CreativeTurnActionType creativeTurnActionTypeFromApi(const std::optional<QString>& text) {
  return creative_read::fromWire(text, creative_read::kActions, CreativeTurnActionType::draw);
}

const QList<CreativeGameMode>& creativeGameModes() {
  static const QList<CreativeGameMode> modes(std::begin(creative_read::kModes),
                                             std::end(creative_read::kModes));
  return modes;
}

CreativeGameParticipant CreativeGameParticipant::fromJson(const Json& json) {
  CreativeGameParticipant participant;
  participant.personId = creative_json::intOpt(creative_read::at(json, {"personId", "nPersonId"}));
  participant.displayName =
      creative_read::textOpt(json, {"displayName", "sDisplayName", "sName"}).value_or(QString());
  participant.orderIndex = creative_json::intReq(creative_read::at(json, {"orderIndex", "nOrder"}));
  participant.status = creative_read::textOpt(json, {"status", "sStatus"});
  return participant;
}

CreativeGame CreativeGame::fromJson(const Json& body) {
  const Json json = creative_read::unwrapped(body, "game");
  CreativeGame game;
  game.id = creative_json::intReq(creative_read::at(json, {"id", "nId"}));
  game.type = creativeGameTypeFromApi(creative_read::textOpt(json, {"type", "sType"}));
  game.mode = creativeGameModeFromApi(creative_read::textOpt(json, {"mode", "sMode"}));
  // A missing status keeps the member's declared default, whereas a missing type or mode is set to
  // drawing or relay.
  if (auto status = creative_read::textOpt(json, {"status", "sStatus"})) game.status = *status;
  game.title = creative_read::textOpt(json, {"title", "sTitle"}).value_or(QString());
  game.prompt = creative_read::textOpt(json, {"prompt", "sPrompt"});
  game.currentTurnPersonId = creative_json::intOpt(
      creative_read::at(json, {"currentTurnPersonId", "nCurrentTurnPersonId"}));
  game.isMyTurn = creative_json::boolValue(creative_read::at(json, {"isMyTurn", "bIsMyTurn"}));
  game.currentRound =
      creative_json::intReq(creative_read::at(json, {"currentRound", "nCurrentRound"}));
  game.maxRounds = creative_json::intOpt(creative_read::at(json, {"maxRounds", "nMaxRounds"}));
  game.turnCount = creative_json::intReq(creative_read::at(json, {"turnCount", "nTurnCount"}));
  game.createdAt = creative_json::dateOpt(creative_read::at(json, {"createdAt", "dtCreated"}));
  game.updatedAt = creative_json::dateOpt(creative_read::at(json, {"updatedAt", "dtUpdated"}));
  for (const Json& participant :
       creative_json::mapList(creative_read::at(json, {"participants"}))) {
    game.participants << CreativeGameParticipant::fromJson(participant);
  }
  // mapValue accepts the settings as an object or as JSON text, so both forms share one path.
  game.settings = creative_json::mapValue(creative_read::at(json, {"settings", "sSettingsJson"}));
  game.canJoin = creative_json::boolValue(creative_read::at(json, {"canJoin", "bCanJoin"}));
  game.canStart = creative_json::boolValue(creative_read::at(json, {"canStart", "bCanStart"}));
  game.canFinish = creative_json::boolValue(creative_read::at(json, {"canFinish", "bCanFinish"}));
  // The test keeps absence from turning into draw, the value that creativeTurnActionTypeFromApi
  // gives for none.
  if (auto action = creative_read::textOpt(json, {"currentActionType", "sCurrentActionType"})) {
    game.currentActionType = creativeTurnActionTypeFromApi(action);
  }
  return game;
}

CreativeTurn CreativeTurn::fromJson(const Json& body) {
  return creative_read::readTurn(creative_read::unwrapped(body, "turn"));
}

CreativeGameTurnsResponse CreativeGameTurnsResponse::fromJson(const Json& body) {
  const Json json = creative_read::unwrapped(body, nullptr);
  CreativeGameTurnsResponse response;
  for (const Json& turn : creative_json::mapList(creative_read::at(json, {"turns"})))
    response.turns << creative_read::readTurn(turn);
  const Json base = creative_json::mapValue(creative_read::at(json, {"baseTurn", "base_turn"}));
  // mapValue gives an empty object for a missing base turn, and reading that would make a turn
  // full of zeros and defaults; the test leaves baseTurn as declared instead.
  if (!base.empty()) response.baseTurn = creative_read::readTurn(base);
  return response;
}

const CreativeGameSummary CreativeGameSummary::empty{};

CreativeGameSummary CreativeGameSummary::fromJson(const Json& body) {
  const Json json = creative_read::unwrapped(body, nullptr);
  CreativeGameSummary summary;
  summary.activeGames =
      creative_json::intReq(creative_read::at(json, {"activeGames", "active_games"}));
  summary.myTurnGames =
      creative_json::intReq(creative_read::at(json, {"myTurnGames", "my_turn_games"}));
  summary.finishedUnseenGames = creative_json::intReq(
      creative_read::at(json, {"finishedUnseenGames", "finished_unseen_games"}));
  return summary;
}

// Czech comes first and English second in each tr2 pair. The switch has no default, so a compiler
// that warns on unhandled enumerators points at a mode added without a title; a value outside the
// enum gives an empty text.
QString _modeTitle(CreativeGameMode mode) {
  switch (mode) {
    case CreativeGameMode::relay:
      return tr2("Kreslicí štafeta", "Drawing relay");
    case CreativeGameMode::telephone:
      return tr2("Malovaná tichá pošta", "Drawn telephone");
    case CreativeGameMode::strip:
      return tr2("Navazovací pás", "Continuation strip");
    case CreativeGameMode::sharedCanvas:
      return tr2("Společné plátno", "Shared canvas");
    case CreativeGameMode::challenge:
      return tr2("Výzva na téma", "Prompt challenge");
    case CreativeGameMode::pictionary:
      return tr2("Pictionary", "Pictionary");
  }
  return {};
}

QString _modeDescription(CreativeGameMode mode) {
  switch (mode) {
    case CreativeGameMode::relay:
      return tr2("Každý hráč přidá kus společného obrázku.",
                 "Each player adds one part to the shared picture.");
    case CreativeGameMode::telephone:
      return tr2("Střídá se kreslení a hádání podle předchozího tahu.",
                 "Drawing and guessing alternate from the previous turn.");
    case CreativeGameMode::strip:
      return tr2("Další hráč vidí jen okraj a pokračuje v dlouhé kresbě.",
                 "The next player sees only the edge and continues the long drawing.");
    case CreativeGameMode::sharedCanvas:
      return tr2("Všichni postupně přidávají tahy do jednoho obrázku.",
                 "Everyone gradually adds strokes to one picture.");
    case CreativeGameMode::challenge:
      return tr2("Hráči kreslí podle zadání a výsledky se pak porovnávají.",
                 "Players draw from the same prompt and compare results at the end.");
    case CreativeGameMode::pictionary:
      return tr2(
          "Jeden krátce nakreslí něco podle zadání a ostatní hádají co to je. Tvůrce hru "
          "ukončí.",
          "One player draws something from the prompt and others guess what it is. "
          "Creator ends the game.");
  }
  return {};
}

// Gives an icon's name, not a picture, and an empty name for a value outside the enum.
QString creativeGameModeIcon(CreativeGameMode mode) {
  switch (mode) {
    case CreativeGameMode::relay:
      return QStringLiteral("alt_route");
    case CreativeGameMode::telephone:
      return QStringLiteral("record_voice_over");
    case CreativeGameMode::strip:
      return QStringLiteral("view_column");
    case CreativeGameMode::sharedCanvas:
      return QStringLiteral("groups");
    case CreativeGameMode::challenge:
      return QStringLiteral("emoji_events");
    case CreativeGameMode::pictionary:
      return QStringLiteral("help_outline");
  }
  return {};
}

// Builds a fresh settings object for a mode: its actions in order, the visibility rule, the turn
// limit and the canvas. For telephone with 12 requested turns it gives the sequence draw, guess,
// the visibility previous_only and maxTurns 12.
Json _defaultSettingsFor(CreativeGameMode mode, int requestedTurns) {
  // Out-of-range requests are pulled to the nearest end rather than refused: 0 and -3 give 1, 80
  // gives 50.
  const int clamped = std::clamp(requestedTurns, 1, 50);
  // These starting values are final for relay and sharedCanvas; the other modes overwrite only
  // what differs.
  Json sequence = Json::array({"draw"});
  const char* visibility = "full_history";
  int maxTurns = clamped;
  switch (mode) {
    case CreativeGameMode::relay:
    case CreativeGameMode::sharedCanvas:
      break;
    case CreativeGameMode::telephone:
      sequence = Json::array({"draw", "guess"});
      visibility = "previous_only";
      break;
    case CreativeGameMode::strip:
      visibility = "edge_only";
      break;
    case CreativeGameMode::challenge:
      sequence = Json::array({"draw", "vote"});
      visibility = "all_submissions_after_close";
      break;
    case CreativeGameMode::pictionary:
      sequence = Json::array({"draw", "guess"});
      visibility = "drawing_to_all";
      // Replaces the requested count, so a pictionary game asked for with 10 turns still gets 1.
      maxTurns = 1;
      break;
  }
  Json settings = Json::object();
  settings["sequence"] = std::move(sequence);
  settings["visibility"] = visibility;
  settings["maxTurns"] = maxTurns;
  settings["canvas"] = Json{{"width", 1024}, {"height", 768}, {"background", "#FFFFFF"}};
  return settings;
}
