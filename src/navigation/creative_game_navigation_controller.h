#pragma once
// Opens a drawing game from outside any screen (a tapped drawing-game notification). While the
// application has no navigator yet the game id waits in one pending slot (a later id replaces it)
// until the sign-in lifecycle asks for it.

#include <QCoro/QCoroTask>
#include <optional>

QCoro::Task<void> navigateToCreativeGame(qint64 gameId);
// When a game is pending: empties the slot and opens the game after the next frame.
void navigateToPendingCreativeGameAfterFrameIfAny();
std::optional<qint64> pendingCreativeGameId();
