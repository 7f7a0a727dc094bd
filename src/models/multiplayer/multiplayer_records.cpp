/*
 * Reads sessions, participants, moves, invitations and chat messages from JSON, writes some of
 * them back, and derives changed copies of a session. Most fields go through tolerant readers that
 * turn a missing or unsuitable value into none, 0, false or an empty text, while a list or bot
 * move of the wrong type raises RecordTypeError. GameSession::fromJson catches that error around
 * each participant, so one bad entry does not cost the whole session. The copy methods leave the
 * session they are called on unchanged, and their results can be chained: a move result first,
 * then the bot's reply.
 */
#include "models/multiplayer/multiplayer_records.h"

#include <QDebug>

#include "models/record_fields.h"
#include "utils/outside_bounds.h"

namespace multiplayer_json {

using record_json::member;

// Makes no type check of its own: whatever value is found goes through textForm, so a number is
// not refused here.
std::optional<QString> text(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (!value) return std::nullopt;
  return record_json::textForm(*value);
}

// A value that is not a number gets a second chance through its text form, so an id sent as text
// can still be read.
std::optional<qint64> intOrNull(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (!value) return std::nullopt;
  if (value->is_number()) return record_json::truncateNumber(*value);
  return record_json::parseIntText(record_json::textForm(*value));
}

// Despite the name, a missing value is no error here: it gives 0, as does an unreadable one, and
// the caller cannot tell either from a real 0.
qint64 intRequired(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (!value) return 0;
  if (value->is_number()) return record_json::truncateNumber(*value).value_or(0);
  return record_json::parseIntText(record_json::textForm(*value)).value_or(0);
}

// Accepts true, 1 and 1.0; the text "1" and the number 2 are false.
bool trueOrOne(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  return value->is_number() && value->get<double>() == 1.0;
}

}  // namespace multiplayer_json

namespace mp_records_detail {

using multiplayer_json::intOrNull;
using multiplayer_json::intRequired;
using multiplayer_json::text;
using multiplayer_json::trueOrOne;
using record_json::member;

QString textOr(const Json& json, const char* key) { return text(json, key).value_or(QString()); }

// Stricter than intOrNull: a number written as text gives none.
std::optional<qint64> numberOnly(const Json& json, const char* key) {
  const Json* value = member(json, key);
  if (!value || !value->is_number()) return std::nullopt;
  return record_json::truncateNumber(*value);
}

// Stricter than trueOrOne: the number 1 is false here.
bool trueOnly(const Json& json, const char* key) {
  const Json* value = member(json, key);
  return value && value->is_boolean() && value->get<bool>();
}

std::optional<MultiplayerTime> date(const Json& json, const char* key) {
  const std::optional<QString> value = text(json, key);
  if (!value) return std::nullopt;
  return MultiplayerTime::parse(*value);
}

// Null means the key was not found, which callers treat as an empty list; a value of another type
// throws, with `record` naming the record in the message.
const Json* listOrNull(const Json& json, const char* key, const char* record) {
  const Json* value = member(json, key);
  if (value && !value->is_array()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a list.");
  }
  return value;
}

// Every entry is kept in its place, converted by textForm, so the result is as long as the JSON
// list.
QStringList texts(const Json& json, const char* key, const char* record) {
  QStringList out;
  if (const Json* list = listOrNull(json, key, record)) {
    for (const Json& entry : *list) out << record_json::textForm(entry);
  }
  return out;
}

Json optionalText(const std::optional<QString>& value) { return record_json::text(value); }

}  // namespace mp_records_detail
using namespace mp_records_detail;

GameParticipant GameParticipant::fromJson(const Json& json) {
  GameParticipant p;
  p.nPersonId = intOrNull(json, "nPersonId");
  p.nRemotePersonId = intOrNull(json, "nRemotePersonId");
  // Either key is enough to mark the participant as remote; toJson writes the flag back under
  // bIsRemote alone.
  p.bIsRemote = trueOrOne(json, "bIsRemote") || trueOrOne(json, "bFederated");
  p.sDisplayName = record_json::boundedName(text(json, "sDisplayName"), "sDisplayName",
                                            "GameSession participant");
  p.sRole = textOr(json, "sRole");
  p.nOrder = intRequired(json, "nOrder");
  p.sStatus = textOr(json, "sStatus");
  QStringList name;
  for (const char* key : {"sName", "sSurname"}) {
    const std::optional<QString> part =
        record_json::boundedName(text(json, key), key, "GameSession participant");
    // Empty parts are dropped so that join adds no stray space: "Jana" with an empty surname gives
    // "Jana". When both are empty, sName stays unset and resolvedName can fall through to the id.
    if (part && !part->isEmpty()) name << *part;
  }
  if (!name.isEmpty()) p.sName = name.join(u' ');
  p.sBoardState = text(json, "sBoardState");
  return p;
}

Json GameParticipant::toJson() const {
  Json out = Json::object();
  out["nPersonId"] = record_json::integer(nPersonId);
  if (nRemotePersonId) out["nRemotePersonId"] = *nRemotePersonId;
  out["bIsRemote"] = bIsRemote;
  if (sDisplayName) out["sDisplayName"] = sDisplayName->toStdString();
  out["sRole"] = sRole.toStdString();
  out["nOrder"] = nOrder;
  out["sStatus"] = sStatus.toStdString();
  // This is the joined name, and no sSurname is written beside it, so a reader that joins the two
  // keys does not get the surname twice.
  out["sName"] = optionalText(sName);
  out["sBoardState"] = optionalText(sBoardState);
  return out;
}

// The first name that is set wins; with neither set, id 12 gives "#12".
QString GameParticipant::resolvedName() const {
  if (sDisplayName) return *sDisplayName;
  if (sName) return *sName;
  if (nPersonId) return QStringLiteral("#%1").arg(*nPersonId);
  return QStringLiteral("Neznámý");
}

BotMove BotMove::fromJson(const Json& json) {
  BotMove m;
  m.sMove = textOr(json, "sMove");
  m.sBoardStateAfter = text(json, "sBoardStateAfter");
  m.bIsGameOver = trueOrOne(json, "bIsGameOver");
  m.legalMoves = texts(json, "legalMoves", "BotMove");
  return m;
}

MoveResult MoveResult::fromJson(const Json& json) {
  MoveResult r;
  r.sBoardStateAfter = text(json, "sBoardStateAfter");
  r.sMyBoardState = text(json, "sMyBoardState");
  r.sOpponentBoardState = text(json, "sOpponentBoardState");
  // An id sent as text becomes none here, and copyWithMoveResult then clears the session's current
  // turn.
  r.nextTurnPersonId = numberOnly(json, "nextTurnPersonId");
  r.bIsGameOver = trueOrOne(json, "bIsGameOver");
  r.nWinnerId = numberOnly(json, "nWinnerId");
  r.sResult = text(json, "sResult");
  r.sResultDetail = text(json, "sResultDetail");
  // A botMove that is not an object fails the whole result, since the error is not caught here; a
  // missing one leaves r.botMove unset.
  if (const Json* bot = member(json, "botMove")) {
    record_json::requireObject(*bot, "MoveResult \"botMove\"");
    r.botMove = BotMove::fromJson(*bot);
  }
  r.inCheck = trueOnly(json, "inCheck");
  return r;
}

GameSession GameSession::fromJson(const Json& json) {
  GameSession s;
  // Read before the participants because their error and log messages quote it.
  s.nId = intRequired(json, "nId");
  s.sGameType = textOr(json, "sGameType");
  s.sStatus = textOr(json, "sStatus");
  s.sBoardState = text(json, "sBoardState");
  s.sMyBoardState = text(json, "sMyBoardState");
  s.sOpponentBoardState = text(json, "sOpponentBoardState");
  s.nCurrentTurnPersonId = intOrNull(json, "nCurrentTurnPersonId");
  s.nWinnerId = intOrNull(json, "nWinnerId");
  s.sResult = text(json, "sResult");
  s.sResultDetail = text(json, "sResultDetail");
  if (const Json* list = listOrNull(json, "participants", "GameSession")) {
    // No game seats more than a full table: a longer list is refused before any of it is read.
    if (list->size() > std::size_t(outside_bounds::kPlayers)) {
      // Thrown outside the try below, so it ends the reading of the whole session instead of
      // skipping an entry.
      throw RecordTypeError(QStringLiteral("GameSession %1: %2 participants, at most %3")
                                .arg(s.nId)
                                .arg(list->size())
                                .arg(outside_bounds::kPlayers)
                                .toStdString());
    }
    // A participant that does not read is left out alone, with a line in the log.
    for (const Json& entry : *list) {
      // The append runs only after fromJson has returned, so a half-read participant never gets
      // in. After a skip, positions in s.participants no longer match those in the JSON list.
      // Exceptions of other types still leave the function.
      try {
        record_json::requireObject(entry, "GameSession participant");
        s.participants << GameParticipant::fromJson(entry);
      } catch (const RecordTypeError& error) {
        qWarning().noquote() << QStringLiteral("GameSession %1: a participant skipped: %2")
                                    .arg(s.nId)
                                    .arg(QString::fromUtf8(error.what()));
      }
    }
  }
  // dtUpdated always holds a time, so an unreadable date keeps the default; dtCreated just becomes
  // none.
  if (std::optional<MultiplayerTime> updated = date(json, "dtUpdated")) s.dtUpdated = *updated;
  s.dtCreated = date(json, "dtCreated");
  s.bIsMyTurn = trueOrOne(json, "bIsMyTurn");
  s.sLastMove = text(json, "sLastMove");
  s.sFederationPeer = text(json, "sFederationPeer");
  // Only a real true counts under either key, whereas a participant's bFederated also accepts 1.
  s.bFederationAuthority = trueOnly(json, "bFederationAuthority") || trueOnly(json, "bFederated");
  s.legalMoves = texts(json, "legalMoves", "GameSession");
  return s;
}

// Keys guarded by an if are left out when there is no value; the others are always written.
// legalMoves is not written, so a session read back from this object has none.
Json GameSession::toJson() const {
  Json out = Json::object();
  out["nId"] = nId;
  out["sGameType"] = sGameType.toStdString();
  out["sStatus"] = sStatus.toStdString();
  out["sBoardState"] = optionalText(sBoardState);
  if (sMyBoardState) out["sMyBoardState"] = sMyBoardState->toStdString();
  if (sOpponentBoardState) out["sOpponentBoardState"] = sOpponentBoardState->toStdString();
  out["nCurrentTurnPersonId"] = record_json::integer(nCurrentTurnPersonId);
  out["nWinnerId"] = record_json::integer(nWinnerId);
  out["sResult"] = optionalText(sResult);
  out["sResultDetail"] = optionalText(sResultDetail);
  Json players = Json::array();
  for (const GameParticipant& p : participants) players.push_back(p.toJson());
  out["participants"] = std::move(players);
  out["dtUpdated"] = dtUpdated.toText().toStdString();
  if (dtCreated) out["dtCreated"] = dtCreated->toText().toStdString();
  out["bIsMyTurn"] = bIsMyTurn;
  out["sLastMove"] = optionalText(sLastMove);
  if (sFederationPeer) out["sFederationPeer"] = sFederationPeer->toStdString();
  out["bFederationAuthority"] = bFederationAuthority;
  return out;
}

// Board texts are replaced only when the result brings them, but the turn, winner and result
// fields are overwritten even with none, so a result without a winner clears an earlier one. The
// bot's move is not applied here; copyWithBotReply does that.
GameSession GameSession::copyWithMoveResult(const MoveResult& result) const {
  GameSession s = *this;
  if (result.bIsGameOver) s.sStatus = QStringLiteral("finished");
  if (result.sBoardStateAfter) s.sBoardState = result.sBoardStateAfter;
  if (result.sMyBoardState) s.sMyBoardState = result.sMyBoardState;
  if (result.sOpponentBoardState) s.sOpponentBoardState = result.sOpponentBoardState;
  s.nCurrentTurnPersonId = result.nextTurnPersonId;
  s.nWinnerId = result.nWinnerId;
  s.sResult = result.sResult;
  s.sResultDetail = result.sResultDetail;
  s.dtUpdated = MultiplayerTime::now();
  // The flag drops whatever nextTurnPersonId says, and the legal moves go because they belonged to
  // the board before this move.
  s.bIsMyTurn = false;
  s.legalMoves.clear();
  return s;
}

// None means "keep", so this method cannot clear a field. The update time is stamped even when no
// argument is given.
GameSession GameSession::copyWith(std::optional<QString> boardState, std::optional<QString> status,
                                  std::optional<QString> lastMove) const {
  GameSession s = *this;
  if (boardState) s.sBoardState = std::move(boardState);
  if (status) s.sStatus = std::move(*status);
  if (lastMove) s.sLastMove = std::move(lastMove);
  s.dtUpdated = MultiplayerTime::now();
  return s;
}

// A missing board keeps the current one, but sMove is a plain text and so replaces the last move
// even when it is empty. The status changes only when the bot's move ends the game, and the turn
// fields stay as they were.
GameSession GameSession::copyWithBotReply(const BotMove& bot) const {
  GameSession s =
      copyWith(bot.sBoardStateAfter,
               bot.bIsGameOver ? std::optional<QString>(QStringLiteral("finished")) : std::nullopt,
               bot.sMove);
  // Replaces the whole list, so a reply without legal moves leaves it empty.
  s.legalMoves = bot.legalMoves;
  return s;
}

// Unlike copyWith, this does not touch dtUpdated.
GameSession GameSession::withParticipants(QList<GameParticipant> list) const {
  GameSession s = *this;
  s.participants = std::move(list);
  return s;
}

GameInvitation GameInvitation::fromJson(const Json& json) {
  GameInvitation i;
  i.nSessionId = intRequired(json, "nSessionId");
  i.sGameType = textOr(json, "sGameType");
  i.nCreatorId = intRequired(json, "nCreatorId");
  i.sCreatorName =
      record_json::boundedName(text(json, "sCreatorName"), "sCreatorName", "GameInvitation");
  // An unreadable or missing date keeps the default of i.dtCreated.
  if (std::optional<MultiplayerTime> created = date(json, "dtCreated")) i.dtCreated = *created;
  return i;
}

Json GameInvitation::toJson() const {
  Json out = Json::object();
  out["nSessionId"] = nSessionId;
  out["sGameType"] = sGameType.toStdString();
  out["nCreatorId"] = nCreatorId;
  out["sCreatorName"] = optionalText(sCreatorName);
  out["dtCreated"] = dtCreated.toText().toStdString();
  return out;
}

// Reads more strictly than the other records: a message without a numeric id is refused, whereas a
// session without one gets 0.
ChatMessage ChatMessage::fromJson(const Json& json) {
  record_json::requireObject(json, "ChatMessage");
  ChatMessage m;
  const Json* id = member(json, "nId");
  if (!id || !id->is_number()) throw RecordTypeError("ChatMessage: \"nId\" must be a number.");
  m.nId = record_json::requiredNumberAsInt(json, "nId", "ChatMessage");
  m.nPersonId = record_json::optionalNumberAsInt(json, "nPersonId", "ChatMessage");
  // The value is not stored, so the call matters only for how it treats a value it cannot accept.
  record_json::optionalNumberAsInt(json, "nRemotePersonId", "ChatMessage");
  m.sDisplayName = record_json::boundedName(
      record_json::optionalString(json, "sDisplayName", "ChatMessage").value_or(QString()),
      "sDisplayName", "ChatMessage");
  m.sMessage = record_json::optionalString(json, "sMessage", "ChatMessage").value_or(QString());
  const QString created =
      record_json::optionalString(json, "dtCreated", "ChatMessage").value_or(QString());
  // A missing date arrives here as an empty text; when the text does not parse, m.dtCreated keeps
  // its default.
  if (std::optional<MultiplayerTime> at = MultiplayerTime::parse(created)) m.dtCreated = *at;
  return m;
}
