#include "screens/games/arcade_games.h"

#include "screens/games/logic/logic_games.h"
#include "screens/games/pictures/picture_games.h"

const QList<ArcadeGameEntry>& builtInArcadeGames() {
  static const QList<ArcadeGameEntry> games = [] {
    QList<ArcadeGameEntry> all;
    all << pictureGames();
    all << logicGames();
    return all;
  }();
  return games;
}

QList<RenderEntry> builtInArcadeGameRenderEntries() {
  QList<RenderEntry> entries;
  entries << pictureGameRenderEntries();
  entries << logicGameRenderEntries();
  return entries;
}
