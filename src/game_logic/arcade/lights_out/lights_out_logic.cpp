/*
 * Keeps a square board of lights as one flat list, row after row, where a press flips a light and
 * its direct neighbours. The scramble and the player's moves share the same press, but only toggle
 * counts a move and looks for the win. Saving writes the list as nested rows of 0 and 1, and
 * loading checks them and appends them in the same order.
 */
#include "game_logic/arcade/lights_out/lights_out_logic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// The largest board a saved game may hold; the largest variant is 6 × 6.
constexpr int kMaxSize = 20;

}  // namespace

// Scrambles a dark board by real presses, so it can be solved: a press undoes itself and the order
// does not matter, so pressing the same cells again darkens the board.
LightsOutGame::LightsOutGame(int size, int scramble) : _size(size), _grid(size * size, false) {
  GameRandom& random = GameRandom::forClass(u"lights_out");
  for (int i = 0; i < scramble; ++i) {
    const int row = random.nextInt(_size);
    const int col = random.nextInt(_size);
    press(row, col);
  }
}

// Neighbours beyond the border are left out, so a corner flips three lights and an edge cell four.
// On a 6 × 6 board (2, 3) is index 15 and also flips 9, 21, 14 and 16. The caller must pass a cell
// on the board.
void LightsOutGame::press(int row, int col) {
  const auto flip = [this](int r, int c) { _grid[r * _size + c] = !_grid[r * _size + c]; };
  flip(row, col);
  if (row > 0) flip(row - 1, col);
  if (row < _size - 1) flip(row + 1, col);
  if (col > 0) flip(row, col - 1);
  if (col < _size - 1) flip(row, col + 1);
}

// A won board is frozen, so later presses change neither the lights nor the move count the score
// uses.
void LightsOutGame::toggle(int row, int col) {
  if (_isWon) return;
  press(row, col);
  ++_moves;
  _isWon = litCount() == 0;
}

int LightsOutGame::litCount() const { return int(std::count(_grid.begin(), _grid.end(), true)); }

qint64 LightsOutGame::score(qint64 elapsedSeconds) const {
  // Ten moves in 60 seconds give 1000 − 150 − 120 = 730. The moves are widened first because a
  // loaded count may be up to 1,000,000,000, and 15 times that does not fit in 32 bits.
  return std::max<qint64>(0, 1000 - 15 * qint64(_moves) - 2 * elapsedSeconds);
}

QString LightsOutGame::toJson() const {
  QString grid = QStringLiteral("[");
  for (int r = 0; r < _size; ++r) {
    if (r > 0) grid += u',';
    QList<int> row;
    for (int c = 0; c < _size; ++c) row << (isLit(r, c) ? 1 : 0);
    grid += arcade_json::list(row);
  }
  grid += u']';
  // The arguments go in one after another, which works because the grid text holds no percent sign
  // that a later one could replace.
  return QStringLiteral("{\"size\":%1,\"grid\":%2,\"moves\":%3,\"isWon\":%4}")
      .arg(_size)
      .arg(grid)
      .arg(_moves)
      .arg(_isWon ? QStringLiteral("true") : QStringLiteral("false"));
}

LightsOutGame LightsOutGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  LightsOutGame game;
  game._size = int(arcade_json::readInt(object, QStringLiteral("size"), 1, kMaxSize));
  const QJsonArray rows = arcade_json::readArray(object, QStringLiteral("grid"));
  if (rows.size() != game._size)
    arcade_json::fail(QStringLiteral("\"grid\" does not have \"size\" rows"));
  for (const QJsonValue& rowValue : rows) {
    const QJsonArray row = rowValue.toArray();
    if (!rowValue.isArray() || row.size() != game._size)
      arcade_json::fail(QStringLiteral("a row of \"grid\" does not have \"size\" lights"));
    for (const QJsonValue& light : row) {
      if (!arcade_json::isWholeNumber(light, 0, 1))
        arcade_json::fail(QStringLiteral("\"grid\" holds a light that is not 0 or 1"));
      // Appending relies on the list starting empty, and gives the row-by-row order that press
      // indexes.
      game._grid << (light.toDouble() == 1);
    }
  }
  game._moves = int(arcade_json::readInt(object, QStringLiteral("moves"), 0, 1'000'000'000));
  const QJsonValue won = arcade_json::required(object, QStringLiteral("isWon"));
  if (!won.isBool()) arcade_json::fail(QStringLiteral("\"isWon\" is not true or false"));
  game._isWon = won.toBool();
  return game;
}
