#pragma once
// The board views and setup pages that exist so far, by game type; the registry uses them in
// place of its least views.

#include <QString>
#include <functional>

#include "widgets/multiplayer/game_type_registry.h"

using GameBoardBuilder = std::function<QWidget*(const GameBoardParams&)>;

// The game's own board builder; empty while the game has none.
GameBoardBuilder multiplayerBoardBuilder(const QString& gameType);

// The game's own setup page; empty while the game has none (the registry's least page stands).
using GameSetupBuilder = std::function<QWidget*(qint64 sessionId)>;
GameSetupBuilder multiplayerSetupBuilder(const QString& gameType);
