// The game types the stand-in referees, one line each.

#include "devserver/games/game_referee.h"

namespace devserver::games {

// The factories are declared here by hand, so a definition such as makeUnoReferee must stay in
// this namespace with an empty parameter list; a mismatch shows up only at link time.
std::unique_ptr<GameReferee> makePiskvorkyReferee();
std::unique_ptr<GameReferee> makeLogikReferee();
std::unique_ptr<GameReferee> makeMlynReferee();
std::unique_ptr<GameReferee> makeVlciOvceReferee();
std::unique_ptr<GameReferee> makeClovecReferee();
std::unique_ptr<GameReferee> makeBattleshipReferee();
std::unique_ptr<GameReferee> makeUnoReferee();
std::unique_ptr<GameReferee> makeReversiReferee();
std::unique_ptr<GameReferee> makeChessReferee();
std::unique_ptr<GameReferee> makeDamaReferee();
std::unique_ptr<GameReferee> makeDamaCzechReferee();
std::unique_ptr<GameReferee> makePokerReferee();
std::unique_ptr<GameReferee> makePrsiReferee();

// The key must match exactly, case included: "chess" gets a new referee, owned by the caller,
// while "Chess" gets null, which callers must check for.
std::unique_ptr<GameReferee> refereeFor(const QString& gameType) {
  using Maker = std::unique_ptr<GameReferee> (*)();
  // Built once, on the first call, and only read afterwards. It holds function pointers, so no
  // referee is constructed until its game is asked for.
  static const QHash<QString, Maker> makers = {
      {QStringLiteral("piskvorky"), makePiskvorkyReferee},
      {QStringLiteral("logik"), makeLogikReferee},
      {QStringLiteral("mlyn"), makeMlynReferee},
      {QStringLiteral("vlci_ovce"), makeVlciOvceReferee},
      {QStringLiteral("clovece_nezlob_se"), makeClovecReferee},
      {QStringLiteral("battleship"), makeBattleshipReferee},
      {QStringLiteral("uno"), makeUnoReferee},
      {QStringLiteral("reversi"), makeReversiReferee},
      {QStringLiteral("chess"), makeChessReferee},
      {QStringLiteral("dama"), makeDamaReferee},
      {QStringLiteral("dama_czech"), makeDamaCzechReferee},
      {QStringLiteral("poker"), makePokerReferee},
      {QStringLiteral("prsi"), makePrsiReferee},
  };
  // For an absent key value() returns a default-constructed Maker, a null pointer, which must be
  // tested before the call.
  const Maker maker = makers.value(gameType);
  return maker ? maker() : nullptr;
}

}  // namespace devserver::games
