#pragma once
// The rules of every game, keyed by the id the game pages and the multiplayer rules tab pass
// ("lights_out", "grid-memory": both spellings as the games use them). Lookup is exact and
// case-sensitive; a game without an entry (nonogram) shows no help.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct GameHelpData {
  QString id;
  QString title;
  QString intro;
  QStringList rules;
  std::optional<QString> controls;  // absent for three games

  // Every entry, in the table's order.
  static const QList<GameHelpData>& all();
  // The entry of `id`, or none.
  static const GameHelpData* forGame(const QString& id);
};
