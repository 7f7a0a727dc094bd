#pragma once
// Opens a multiplayer game session from outside any screen (a tapped game notification). While the
// application has no navigator yet the session id waits in one pending slot (a later id replaces
// it) until the sign-in lifecycle asks for it.

#include <QCoro/QCoroTask>
#include <optional>

QCoro::Task<void> navigateToGame(qint64 sessionId);
// When a session is pending: empties the slot and opens the session after the next frame.
void navigateToPendingGameAfterFrameIfAny();
std::optional<qint64> pendingGameSessionId();
