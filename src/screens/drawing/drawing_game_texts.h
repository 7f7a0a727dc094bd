#pragma once
// What the drawing games' hub and sheets read off a game, apart from any view: the on-turn
// player's name, the subtitle of a game, and which one control its tile offers.

#include <QString>
#include <optional>

#include "models/creative_game_records.h"

// The `displayName` of the first participant with `personId` whose name is not blank (returned
// untrimmed); none without an id or a match.
std::optional<QString> drawingPlayerName(const CreativeGame& game,
                                         const std::optional<qint64>& personId);
std::optional<QString> _currentTurnPlayerName(const CreativeGame& game);
// The mode's title, then " - " and what the user is to do, who is on turn or that they wait; the
// status text first when none of those applies.
QString _gameSubtitle(const CreativeGame& game);
// The game's title, or the mode's when it has none.
QString drawingGameTitle(const CreativeGame& game);

// The one control on a game's tile: a button that acts, or a chip that only says.
enum class DrawingTileAction {
  accept,
  draw,
  guess,
  vote,
  endGame,
  yourTurnChip,
  finishedChip,
  waitingChip
};
DrawingTileAction _GameTileAction(const CreativeGame& game);
bool isDrawingTileButton(DrawingTileAction action);
QString drawingTileActionLabel(DrawingTileAction action);
QString drawingTileActionIcon(DrawingTileAction action);
