#pragma once
// What the multiplayer screens say about a session beyond its game's name: the result, the variant
// read from the board state, and the order of the session list (the user's turn first).

#include <QList>
#include <QString>
#include <optional>

#include "models/multiplayer/multiplayer_records.h"

// The result code's text (Czech only); "Hra skončila" for an unknown code or none.
QString multiplayerResultLabel(const std::optional<QString>& result);
// The result's text with the winner named after it ("Vyhrál hráč 1 (Jana)"), so that a side named
// by its number or colour says who played it; the plain label when no participant won.
QString multiplayerResultText(const GameSession& session);

// A short variant text for gomoku (size and win count), the two draughts and prší (deck size);
// none for the other games. A board state that does not read gives the defaults from where the
// reading stopped.
std::optional<QString> multiplayerGameVariantLabel(const QString& gameType,
                                                   const std::optional<QString>& boardState);

// The sessions of that status and game (no test for none), the user's turn first; otherwise in the
// given order.
QList<GameSession> filterMultiplayerSessions(const QList<GameSession>& sessions,
                                             const std::optional<QString>& gameType,
                                             const std::optional<QString>& status);
