#pragma once
// One referee per multiplayer game type: the stand-in server keeps each session's position as
// JSON and asks the type's referee what may be played, what a move does, whose turn follows and
// who has won. The players' sides ("roles") come in turn order. Games with hidden information
// (hands, fleets, a secret code) keep everything in the state and show each player only their
// part through `viewFor`; chance (dice, a shuffled deck) comes from the session's random source,
// so a seeded server plays the same game twice.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "devserver/dev_store.h"

namespace devserver::games {

struct RefereeOutcome {
  QString result;                 // a result code ("player1_wins", "draw", …)
  std::optional<int> winner;      // the index of the winning role; none for a draw
  std::optional<QString> detail;  // how it ended ("checkmate", "stalemate", …), when it says more
};

class GameReferee {
 public:
  virtual ~GameReferee() = default;

  // The roles' names for a game of `players` (within `playerRange`), in turn order.
  virtual QStringList roles(int players) const = 0;
  // The fewest and most players, the creator included.
  virtual std::pair<int, int> playerRange() const { return {2, 2}; }

  // The opening position for the creator's configuration (the game's own keys; unknown ones are
  // ignored, wrong ones take the defaults).
  virtual Json initialState(const Json& config, int players, QRandomGenerator& random) const = 0;

  // Games whose players first set something up alone (a fleet, a code): the session stays in
  // "setup" until `setupComplete`; `applySetup` takes one player's set-up object or says why not.
  virtual bool needsSetup() const { return false; }
  virtual std::optional<QString> applySetup(Json& /*state*/, int /*role*/,
                                            const Json& /*setup*/) const {
    return QStringLiteral("Tato hra nemá přípravu");
  }
  virtual bool setupComplete(const Json& /*state*/) const { return true; }

  virtual QStringList legalMoves(const Json& state, int role) const = 0;
  // Plays the move for `role` into `state`; the refusal's detail when the move is not allowed.
  virtual std::optional<QString> apply(Json& state, int role, const QString& move,
                                       QRandomGenerator& random) const = 0;
  // Whose turn follows `role`'s move (a six, a skip, a fold change it); the next role by default.
  virtual int nextTurn(const Json& /*state*/, int role, int players) const {
    return (role + 1) % players;
  }
  virtual std::optional<RefereeOutcome> outcome(const Json& state) const = 0;
  // The result code of a game of `players` that `role` has won, also when the others resign
  // ("player1_wins", …; a game may name its sides).
  virtual QString winResult(int role, int /*players*/) const {
    return QStringLiteral("player%1_wins").arg(role + 1);
  }
  // What a move's answer says of the position besides the board ({"inCheck": …} in chess).
  virtual Json moveFacts(const Json& /*state*/) const { return Json::object(); }

  // The position as `role` sees it (-1: someone who does not play); the whole state by default.
  // A text is sent as it is (a chess FEN), anything else as its JSON text.
  virtual Json viewFor(const Json& state, int /*role*/) const { return state; }
  // Games where each player has a board of their own (a fleet, a code): `role`'s own board and
  // the opponent's board as `role` may see it; none for games with one shared board and for
  // someone who does not play.
  virtual std::optional<std::pair<Json, Json>> privateBoards(const Json& /*state*/,
                                                             int /*role*/) const {
    return std::nullopt;
  }
};

// The referee of a game type; none for a type the stand-in does not referee.
std::unique_ptr<GameReferee> refereeFor(const QString& gameType);

}  // namespace devserver::games
