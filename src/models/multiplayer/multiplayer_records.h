#pragma once
// The records of the server-refereed multiplayer games: a session with its players, an open
// invitation, the answer to a move (with the bot's reply) and one line of a game's chat.
//
// The readers are tolerant: a missing key or a value of another kind in a text, integer, flag or
// date field gives that field's default. They fail (RecordTypeError) only where the shape itself
// is wrong: "participants" or "legalMoves" present and not a list, more participants than a full
// table (outside_bounds::kPlayers), "botMove" present and not an object. A participant that is not
// an object or does not read (a name past a name's length) is skipped alone with a line in the
// log. The chat line's reader is strict (see there).
//
// A session is stored either as the server sent it or in its toJson form; fromJson reads both, and
// reading toJson back gives the same session but for legalMoves, which is never written.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/multiplayer/multiplayer_time.h"
#include "utils/json.h"

struct GameParticipant {
  std::optional<qint64> nPersonId;  // 0 is the server's bot
  std::optional<qint64> nRemotePersonId;
  bool bIsRemote = false;
  std::optional<QString> sDisplayName;
  QString sRole;
  qint64 nOrder = 0;
  QString sStatus;
  std::optional<QString> sName;  // "sName" and "sSurname" joined
  std::optional<QString> sBoardState;

  static GameParticipant fromJson(const Json& json);
  Json toJson() const;
  // The display name, else the full name, else "#" and the person id, else "Neznámý".
  QString resolvedName() const;
};

struct BotMove {
  QString sMove;
  std::optional<QString> sBoardStateAfter;
  bool bIsGameOver = false;
  QStringList legalMoves;

  static BotMove fromJson(const Json& json);
};

struct MoveResult {
  std::optional<QString> sBoardStateAfter;
  std::optional<QString> sMyBoardState;
  std::optional<QString> sOpponentBoardState;
  std::optional<qint64> nextTurnPersonId;
  bool bIsGameOver = false;
  std::optional<qint64> nWinnerId;
  std::optional<QString> sResult;
  std::optional<QString> sResultDetail;
  std::optional<BotMove> botMove;
  bool inCheck = false;

  static MoveResult fromJson(const Json& json);
};

struct GameSession {
  qint64 nId = 0;
  QString sGameType;
  QString sStatus;  // the client acts on "waiting", "setup", "active", "finished", "abandoned"
  std::optional<QString> sBoardState;
  std::optional<QString> sMyBoardState;
  std::optional<QString> sOpponentBoardState;
  std::optional<qint64> nCurrentTurnPersonId;
  std::optional<qint64> nWinnerId;
  std::optional<QString> sResult;
  std::optional<QString> sResultDetail;
  QList<GameParticipant> participants;
  MultiplayerTime dtUpdated = MultiplayerTime::now();
  std::optional<MultiplayerTime> dtCreated;
  bool bIsMyTurn = false;
  std::optional<QString> sLastMove;
  std::optional<QString> sFederationPeer;
  bool bFederationAuthority = false;
  QStringList legalMoves;

  static GameSession fromJson(const Json& json);
  Json toJson() const;

  // After the user's own move: the answer's boards where given, its turn, winner and result
  // always, no longer the user's turn and no legal moves until the server reports them again.
  GameSession copyWithMoveResult(const MoveResult& result) const;
  // The given values replace the current ones; dtUpdated becomes now.
  GameSession copyWith(std::optional<QString> boardState, std::optional<QString> status,
                       std::optional<QString> lastMove) const;
  GameSession withParticipants(QList<GameParticipant> list) const;
  // After the bot's reply to the user's move: its board (the current one when it gives none), its
  // move as the last one, "finished" when it ended the game, and the user's legal moves it gives.
  GameSession copyWithBotReply(const BotMove& bot) const;
};

struct GameInvitation {
  qint64 nSessionId = 0;
  QString sGameType;
  qint64 nCreatorId = 0;
  std::optional<QString> sCreatorName;
  MultiplayerTime dtCreated = MultiplayerTime::now();

  static GameInvitation fromJson(const Json& json);
  Json toJson() const;
};

// Strict: "nId" must be a number; "nPersonId" and "nRemotePersonId" numbers when present;
// "sDisplayName", "sMessage" and "dtCreated" strings when present. Anything else fails.
struct ChatMessage {
  qint64 nId = 0;
  std::optional<qint64> nPersonId;  // 0: a notice of the game itself
  QString sDisplayName;
  QString sMessage;
  MultiplayerTime dtCreated = MultiplayerTime::now();

  static ChatMessage fromJson(const Json& json);
};

namespace multiplayer_json {
// The reading rules the records share, for the other readers of server game objects.
std::optional<QString> text(const Json& json, const char* key);
std::optional<qint64> intOrNull(const Json& json, const char* key);
qint64 intRequired(const Json& json, const char* key);
bool trueOrOne(const Json& json, const char* key);
}  // namespace multiplayer_json
