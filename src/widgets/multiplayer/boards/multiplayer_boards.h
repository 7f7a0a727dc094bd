#pragma once
// The board views that exist so far, by game type; the registry uses them in place of its least
// views. The setup pages are screens of their own (screens/multiplayer/multiplayer_setup_pages.h).

#include <QString>
#include <functional>

#include "widgets/multiplayer/game_type_registry.h"

using GameBoardBuilder = std::function<QWidget*(const GameBoardParams&)>;

// The game's own board builder; empty while the game has none.
GameBoardBuilder multiplayerBoardBuilder(const QString& gameType);
