// The game types the stand-in referees, one line each.

#include "devserver/games/game_referee.h"

namespace devserver::games {

std::unique_ptr<GameReferee> makePiskvorkyReferee();
std::unique_ptr<GameReferee> makeReversiReferee();

std::unique_ptr<GameReferee> refereeFor(const QString& gameType) {
  using Maker = std::unique_ptr<GameReferee> (*)();
  static const QHash<QString, Maker> makers = {
      {QStringLiteral("piskvorky"), makePiskvorkyReferee},
      {QStringLiteral("reversi"), makeReversiReferee},
  };
  const Maker maker = makers.value(gameType);
  return maker ? maker() : nullptr;
}

}  // namespace devserver::games
