#pragma once
// What the games catalogue lists: the built-in entries (the single-player games, the multiplayer
// hub and the world explorer) in their fixed order, their sections, their titles and subtitles in
// the current language, and the entries made for the QR orienteering games.

#include <QList>
#include <QString>
#include <optional>

#include "models/qr_game_models.h"

// In the order the sections are shown.
enum class GameSection {
  qrTrail,
  multiplayer,
  wordGames,
  memoryGames,
  pictureGames,
  logicGames,
  actionGames,
  explorer
};

struct GameDefinition {
  GameSection section = GameSection::logicGames;
  QString id;     // the key the server's games configuration can hide it by
  QString icon;   // Material icon name
  QString route;  // "/home/games/<id>" for the built-in entries
  std::optional<QString> titleOverride;
  std::optional<QString> subtitleOverride;
  bool enabled = true;
  std::optional<QString> disabledReason;
};

// The forty-three built-in entries.
const QList<GameDefinition>& builtInGames();
// The override, else the entry's title in the current language, else its id.
QString gameTitle(const GameDefinition& game);
// The override, else the entry's subtitle, else the empty text.
QString gameSubtitle(const GameDefinition& game);
QString gameSectionTitle(GameSection section);
// The entry of one QR game: enabled once it has started or ended.
GameDefinition qrGameDefinition(const QrGame& game);
// Columns of the wide grid for the width handed to it: floor((width + 12) / 292) within 2..3, then
// at most the number of entries and at least one; a width that is not finite counts as 0.
int gamesGridColumnCount(double width, int entries);
