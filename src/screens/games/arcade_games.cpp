/*
 * Joins the game groups' lists into one, made on the first call and shared from then on, and tells
 * from it whether an id opens a game.
 */
#include "screens/games/arcade_games.h"

#include "screens/games/action/action_games.h"
#include "screens/games/logic/logic_games.h"
#include "screens/games/pictures/picture_games.h"
#include "screens/games/puzzles/puzzles_games.h"
#include "screens/games/reaction/reaction_games.h"
#include "screens/games/words/words_games.h"

const QList<ArcadeGameEntry>& builtInArcadeGames() {
  static const QList<ArcadeGameEntry> games = [] {
    QList<ArcadeGameEntry> all;
    all << pictureGames();
    all << reactionGames();
    all << wordsGames();
    all << puzzlesGames();
    all << logicGames();
    all << actionGames();
    return all;
  }();
  return games;
}

bool hasArcadeGame(const QString& catalogueId) {
  // An entry with a page of its own counts without a plug-in; for other ids the answer is whether
  // makeArcadeGamePlugin returns something.
  for (const ArcadeGameEntry& game : builtInArcadeGames())
    if (game.catalogueId == catalogueId && game.ownPage) return true;
  return makeArcadeGamePlugin(catalogueId) != nullptr;
}
