#pragma once
// The page a game with a setup step shows before play: the game's own setup screen where it has
// one, else the game registry's least page that names the game.

#include <QString>

class QWidget;

// Null for a game without a setup step (or an unknown one).
QWidget* multiplayerSetupPage(const QString& gameType, qint64 sessionId);
