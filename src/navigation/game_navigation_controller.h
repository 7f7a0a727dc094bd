#pragma once
// Opens a multiplayer game session from outside any screen (a tapped game notification): the
// session is refreshed first, then its setup page ("setup") or its game page (with the session)
// is pushed; any failure opens nothing. While the application has no navigator (or no games
// holder) yet, the session id waits in one pending slot (a later id replaces it) until the
// sign-in lifecycle asks for it.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <optional>

#include "widgets/multiplayer/game_page_push.h"

class GameProvider;

// The one rule of opening a session, for the controller and for screens that navigate on their
// own: the session is refreshed through `games`, then `push` gets its setup page ("setup") or its
// game page with the session as the extra. A session that cannot be refreshed opens nothing, and
// neither does one whose `stillWanted` says no once the answer is in (a closed screen, another
// navigator). Answers whether a page was pushed.
QCoro::Task<bool> openGameSession(QPointer<GameProvider> games, qint64 sessionId, GamePagePush push,
                                  std::function<bool()> stillWanted);

// The holder the controller refreshes sessions with; set once by the service graph.
void setGameNavigationProvider(GameProvider* games);
QCoro::Task<void> navigateToGame(qint64 sessionId);
// When a session is pending: empties the slot and opens the session after the next frame.
void navigateToPendingGameAfterFrameIfAny();
std::optional<qint64> pendingGameSessionId();
