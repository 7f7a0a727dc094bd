#pragma once
// One referee per multiplayer game type: the stand-in server keeps each session's position as
// JSON and asks the type's referee what may be played, what a move does and who has won. The
// players' sides ("roles") come in turn order.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "devserver/dev_store.h"

namespace devserver::games {

struct RefereeOutcome {
  QString result;             // a result code ("player1_wins", "draw", …)
  std::optional<int> winner;  // the index of the winning role; none for a draw
};

class GameReferee {
 public:
  virtual ~GameReferee() = default;
  virtual QStringList roles() const = 0;
  // The opening position for the creator's configuration (the game's own keys; unknown ones are
  // ignored, wrong ones take the defaults).
  virtual Json initialState(const Json& config) const = 0;
  virtual QStringList legalMoves(const Json& state, int role) const = 0;
  // Plays the move for `role` into `state`; the refusal's detail when the move is not allowed.
  virtual std::optional<QString> apply(Json& state, int role, const QString& move) const = 0;
  virtual std::optional<RefereeOutcome> outcome(const Json& state) const = 0;
};

// The referee of a game type; none for a type the stand-in does not referee.
std::unique_ptr<GameReferee> refereeFor(const QString& gameType);

}  // namespace devserver::games
