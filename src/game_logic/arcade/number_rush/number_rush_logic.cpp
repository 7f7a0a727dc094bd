/*
 * Plays the tapping game on a list of 25 tiles and a due number that rises by one with each right
 * tap. The game is finished once the due number passes kLast, and a restored state is checked for
 * a due number that can still be tapped.
 */
#include "game_logic/arcade/number_rush/number_rush_logic.h"

#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

NumberRushGame NumberRushGame::create() {
  NumberRushGame game;
  for (int n = 1; n <= kCells; ++n) game.cells << n;
  GameRandom::forClass(u"number_rush").shuffle(game.cells);
  return game;
}

// An empty tile never matches, because the due number starts at 1.
bool NumberRushGame::tap(int index) {
  if (isFinished() || index < 0 || index >= cells.size() || cells[index] != nextTarget)
    return false;
  // Tapping 25 gives 50, which still fits; tapping 26 would give 51, so the tile becomes 0.
  const int raised = nextTarget + kCells;
  cells[index] = raised <= kLast ? raised : 0;
  ++nextTarget;
  return true;
}

qint64 NumberRushGame::scoreFor(qint64 timeMs) { return std::max<qint64>(0, kScoreMs - timeMs); }

// Tenths are cut off, not rounded: 83,499 ms still shows 01:23.4. Negative times show as 00:00.0.
QString NumberRushGame::formatMs(qint64 ms) {
  ms = std::max<qint64>(0, ms);
  return QStringLiteral("%1:%2.%3")
      .arg(ms / 60'000, 2, 10, QLatin1Char('0'))
      .arg(ms % 60'000 / 1000, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000 / 100);
}

QString NumberRushGame::toJson() const {
  return QStringLiteral("{\"cells\":%1,\"nextTarget\":%2}")
      .arg(arcade_json::list(cells), QString::number(nextTarget));
}

NumberRushGame NumberRushGame::fromJson(const QString& text) {
  using namespace arcade_json;
  const QJsonObject object = parseObject(text);
  NumberRushGame game;
  game.cells = readIntList(object, QStringLiteral("cells"), 0, kLast);
  if (game.cells.size() != kCells)
    fail(
        QStringLiteral("\"cells\" holds %1 tiles, the grid %2").arg(game.cells.size()).arg(kCells));
  // One past kLast is allowed, as it is the due number of a finished game.
  game.nextTarget = int(readInt(object, QStringLiteral("nextTarget"), 1, kLast + 1));
  // A game that could never be finished is no saved game: each number shows once, and the due one
  // is on the grid.
  QSet<int> seen;
  for (int n : game.cells) {
    // Empty tiles may repeat, so they stay out of the duplicate test.
    if (n == 0) continue;
    if (seen.contains(n)) fail(QStringLiteral("\"cells\" holds %1 twice").arg(n));
    seen.insert(n);
  }
  if (!game.isFinished() && !seen.contains(game.nextTarget))
    fail(QStringLiteral("the due number %1 is not on the grid").arg(game.nextTarget));
  return game;
}
