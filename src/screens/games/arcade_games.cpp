#include "screens/games/arcade_games.h"

#include "screens/games/pictures/picture_games.h"
#include "screens/games/reaction/reaction_games.h"

const QList<ArcadeGameEntry>& builtInArcadeGames() {
  static const QList<ArcadeGameEntry> games = [] {
    QList<ArcadeGameEntry> all;
    all << pictureGames();
    all << reactionGames();
    return all;
  }();
  return games;
}

QList<RenderEntry> builtInArcadeGameRenderEntries() {
  QList<RenderEntry> entries;
  entries << pictureGameRenderEntries();
  entries << reactionGameRenderEntries();
  return entries;
}
