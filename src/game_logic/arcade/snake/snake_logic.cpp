/*
 * Runs the game one tick at a time on a list of cells with the head first: a move adds a cell in
 * front and, unless food was eaten, drops the last one. changeDirection only records a wish in
 * nextDirection, which tick turns into the direction moved. Food is drawn after the snake is in
 * place, since the draw leaves out the cells it covers. The JSON pair saves and restores a game
 * between ticks.
 */
#include "game_logic/arcade/snake/snake_logic.h"

#include <QStringList>
#include <array>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// fromJson finds a direction by comparing names over this list, so a direction left out here could
// be saved but not read back.
constexpr std::array<SnakeDirection, 4> kDirections = {SnakeDirection::up, SnakeDirection::down,
                                                       SnakeDirection::left, SnakeDirection::right};

SnakeDirection opposite(SnakeDirection direction) {
  switch (direction) {
    case SnakeDirection::up:
      return SnakeDirection::down;
    case SnakeDirection::down:
      return SnakeDirection::up;
    case SnakeDirection::left:
      return SnakeDirection::right;
    case SnakeDirection::right:
      break;
  }
  return SnakeDirection::left;
}

QString pointJson(SnakePoint point) {
  return QStringLiteral("{\"r\":%1,\"c\":%2}").arg(point.r).arg(point.c);
}

// The grid's sides must be read before any cell, as they bound its row and column.
SnakePoint readPoint(const QJsonValue& value, const QString& key, int rows, int cols) {
  using namespace arcade_json;
  if (!value.isObject()) fail(QStringLiteral("\"%1\" holds a value that is no cell").arg(key));
  const QJsonObject cell = value.toObject();
  return SnakePoint{int(readInt(cell, QStringLiteral("r"), 0, rows - 1)),
                    int(readInt(cell, QStringLiteral("c"), 0, cols - 1))};
}

}  // namespace

QString snakeDirectionName(SnakeDirection direction) {
  switch (direction) {
    case SnakeDirection::up:
      return QStringLiteral("up");
    case SnakeDirection::down:
      return QStringLiteral("down");
    case SnakeDirection::left:
      return QStringLiteral("left");
    case SnakeDirection::right:
      break;
  }
  return QStringLiteral("right");
}

GameSnakeLogic::GameSnakeLogic(int rows, int cols, GameRandom* random)
    : rows(rows), cols(cols), _rng(random) {
  // The snake comes first, because _randomFood reads it to find the free cells.
  snake = {SnakePoint{rows / 2, cols / 2}};
  food = _randomFood();
}

void GameSnakeLogic::changeDirection(SnakeDirection next) {
  // Compared with the direction moved last, not with the waiting one: moving right, up then left
  // would otherwise pass as two quarter turns and, from three segments on, drive the head into the
  // segment behind it.
  if (next == opposite(direction)) return;
  nextDirection = next;
}

void GameSnakeLogic::tick() {
  if (isGameOver) return;
  // Fixed here, so later turns are judged against the move this tick makes.
  direction = nextDirection;
  const SnakePoint head = _step(snake.first(), direction);
  const bool outside = head.r < 0 || head.r >= rows || head.c < 0 || head.c >= cols;
  // The last segment moves away in this tick, so its cell is free to enter.
  const bool intoBody = !outside && snake.first(snake.size() - 1).contains(head);
  // Decided before the list is touched, which is why a crash leaves the snake unchanged.
  if (outside || intoBody) {
    isGameOver = true;
    return;
  }
  snake.prepend(head);
  if (head == food) {
    ++foodEaten;
    food = _randomFood();
    // Returning before the last segment is removed is what makes the snake longer.
    return;
  }
  snake.removeLast();
}

// The result may lie off the grid, such as row −1 when going up from row 0; tick checks it.
SnakePoint GameSnakeLogic::_step(SnakePoint from, SnakeDirection direction) {
  switch (direction) {
    case SnakeDirection::up:
      return {from.r - 1, from.c};
    case SnakeDirection::down:
      return {from.r + 1, from.c};
    case SnakeDirection::left:
      return {from.r, from.c - 1};
    case SnakeDirection::right:
      break;
  }
  return {from.r, from.c + 1};
}

SnakePoint GameSnakeLogic::_randomFood() {
  // Free cells row by row, columns ascending.
  QList<bool> taken(qsizetype(rows) * cols, false);
  for (const SnakePoint& segment : snake) taken[qsizetype(segment.r) * cols + segment.c] = true;
  QList<SnakePoint> free;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (!taken[qsizetype(r) * cols + c]) free << SnakePoint{r, c};
  // On a full grid the only cell the head can enter is the tail's, so the food goes there. Eating
  // it leaves head and tail on one cell: a 2 × 2 grid then holds 5 segments, the first 4 cover
  // every cell, and the next tick ends the game.
  if (free.isEmpty()) return snake.last();
  GameRandom& random = _rng ? *_rng : GameRandom::forClass(u"snake");
  return free.at(random.nextInt(int(free.size())));
}

QString GameSnakeLogic::toJson() const {
  QStringList segments;
  for (const SnakePoint& segment : snake) segments << pointJson(segment);
  return QStringLiteral(
             "{\"rows\":%1,\"cols\":%2,\"snake\":[%3],\"food\":%4,\"direction\":\"%5\","
             "\"foodEaten\":%6}")
      .arg(QString::number(rows), QString::number(cols), segments.join(u','), pointJson(food),
           snakeDirectionName(direction), QString::number(foodEaten));
}

GameSnakeLogic GameSnakeLogic::fromJson(const QString& text, GameRandom* random) {
  using namespace arcade_json;
  // Checked on the raw text, since once parsed 3.0 and 3 are the same number.
  requireIntegersOnly(text);
  const QJsonObject object = parseObject(text);
  GameSnakeLogic game;
  game._rng = random;
  game.rows = int(readInt(object, QStringLiteral("rows"), 1, kMaxSide));
  game.cols = int(readInt(object, QStringLiteral("cols"), 1, kMaxSide));
  const QJsonArray segments = readArray(object, QStringLiteral("snake"));
  // A full grid's last meal lies on the tail: one segment more than the grid has cells.
  if (segments.isEmpty() || segments.size() > qsizetype(game.rows) * game.cols + 1)
    fail(QStringLiteral("\"snake\" holds %1 segments on a grid of %2 × %3")
             .arg(segments.size())
             .arg(game.rows)
             .arg(game.cols));
  for (const QJsonValue& value : segments)
    game.snake << readPoint(value, QStringLiteral("snake"), game.rows, game.cols);
  game.food = readPoint(required(object, QStringLiteral("food")), QStringLiteral("food"), game.rows,
                        game.cols);
  const QString name = readString(object, QStringLiteral("direction"));
  bool known = false;
  for (SnakeDirection direction : kDirections) {
    if (snakeDirectionName(direction) != name) continue;
    game.direction = direction;
    known = true;
  }
  if (!known) fail(QStringLiteral("\"direction\" is not up, down, left or right"));
  // Only the direction moved last is stored, so the waiting one starts equal to it and the first
  // tick goes straight on unless the player turns.
  game.nextDirection = game.direction;
  game.foodEaten = int(readInt(object, QStringLiteral("foodEaten"), 0, 1'000'000'000));
  game.isGameOver = false;
  return game;
}
