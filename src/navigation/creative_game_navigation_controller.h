#pragma once
// Opens the drawing games from outside any screen (a tapped drawing-game notification). While the
// application has no navigator yet the game id waits in one pending slot (a later id replaces it)
// until the sign-in lifecycle asks for it. With a navigator the games are reloaded first, then the
// hub is pushed, whose list shows the game's current action; a window closed meanwhile gets
// nothing pushed.

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class CreativeGamesProvider;

// Where the controller finds the state holder (set by its registry entry); none before.
void setCreativeGamesSource(std::function<CreativeGamesProvider*()> source);

QCoro::Task<void> navigateToCreativeGame(qint64 gameId);
// When a game is pending: empties the slot and opens the game after the next frame.
void navigateToPendingCreativeGameAfterFrameIfAny();
std::optional<qint64> pendingCreativeGameId();
