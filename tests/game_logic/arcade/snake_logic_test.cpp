// Snake's rules: where a game starts, which turns a tick takes, entering the tail's cell, eating,
// the crashes that leave the snake as it was, where the food may lie, and the saved state written
// in its order and read back or refused.

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/snake/snake_logic.h"

namespace {

using D = SnakeDirection;

QList<SnakePoint> cells(std::initializer_list<std::pair<int, int>> list) {
  QList<SnakePoint> out;
  for (const auto& [r, c] : list) out << SnakePoint{r, c};
  return out;
}

// A game on a 20 × 20 grid with the given snake, moving `moving`, and the food far away.
GameSnakeLogic placed(const QList<SnakePoint>& snake, D moving, GameRandom& random,
                      SnakePoint food = {19, 19}) {
  GameSnakeLogic game(20, 20, &random);
  game.snake = snake;
  game.direction = moving;
  game.nextDirection = moving;
  game.food = food;
  return game;
}

TEST(SnakeLogic, TurnsWaitForTheTickAndNeverReverseTheLastMove) {
  struct Case {
    const char* name;
    QList<D> turns;
    SnakePoint head;
    D direction;
  };
  const QList<Case> cases = {
      {"no turn", {}, {10, 11}, D::right},
      {"right then left: no change", {D::left}, {10, 11}, D::right},
      {"up then left keeps up", {D::up, D::left}, {9, 10}, D::up},
      {"up then down: down", {D::up, D::down}, {11, 10}, D::down},
      {"up then right: right", {D::up, D::right}, {10, 11}, D::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRandom random(3);
    GameSnakeLogic game(20, 20, &random);  // "medium"
    ASSERT_EQ(game.snake, cells({{10, 10}}));
    ASSERT_EQ(game.direction, D::right);
    ASSERT_FALSE(game.isGameOver);
    ASSERT_EQ(game.foodEaten, 0);
    for (D turn : c.turns) game.changeDirection(turn);
    game.tick();
    EXPECT_EQ(game.snake, QList<SnakePoint>{c.head});
    EXPECT_EQ(game.direction, c.direction);
    EXPECT_FALSE(game.isGameOver);
  }
  // The other grids start in their middle too.
  GameRandom random(3);
  EXPECT_EQ(GameSnakeLogic(15, 15, &random).snake, cells({{7, 7}}));
  EXPECT_EQ(GameSnakeLogic(25, 25, &random).snake, cells({{12, 12}}));

  // The reversal is measured against the move made, not against the last turn asked for: after a
  // tick upwards, down is refused.
  GameSnakeLogic game(20, 20, &random);
  game.food = {0, 0};
  game.changeDirection(D::up);
  game.tick();
  game.changeDirection(D::down);
  game.tick();
  EXPECT_EQ(game.snake, cells({{8, 10}}));
}

TEST(SnakeLogic, TheTailsCellMayBeEnteredAndEatingKeepsTheTail) {
  GameRandom random(5);
  // A square of four: the head goes down into the cell the tail leaves.
  GameSnakeLogic square = placed(cells({{1, 1}, {1, 2}, {2, 2}, {2, 1}}), D::left, random);
  square.changeDirection(D::down);
  square.tick();
  EXPECT_FALSE(square.isGameOver);
  EXPECT_EQ(square.snake, cells({{2, 1}, {1, 1}, {1, 2}, {2, 2}}));

  GameSnakeLogic eater = placed(cells({{5, 5}, {5, 4}, {5, 3}}), D::right, random, {5, 6});
  eater.tick();
  EXPECT_EQ(eater.snake, cells({{5, 6}, {5, 5}, {5, 4}, {5, 3}})) << "one longer, tail still";
  EXPECT_EQ(eater.foodEaten, 1);
  EXPECT_EQ(eater.score(), 10);
  EXPECT_FALSE(eater.snake.contains(eater.food));
  eater.tick();
  EXPECT_EQ(eater.snake, cells({{5, 7}, {5, 6}, {5, 5}, {5, 4}})) << "the tail moves again";
  EXPECT_EQ(eater.score(), 10);
}

TEST(SnakeLogic, ACrashEndsOnItsTickWithTheSnakeAsItWas) {
  struct Case {
    const char* name;
    QList<SnakePoint> snake;
    D moving;
  };
  const QList<Case> cases = {
      {"over the top", cells({{0, 4}, {1, 4}}), D::up},
      {"over the left", cells({{6, 0}}), D::left},
      {"over the bottom", cells({{19, 3}}), D::down},
      {"over the right", cells({{3, 19}, {3, 18}}), D::right},
      // Down into the third segment of five, which stays where it is.
      {"into the body", cells({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}}), D::down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRandom random(7);
    GameSnakeLogic game = placed(c.snake, c.moving, random);
    game.tick();
    EXPECT_TRUE(game.isGameOver);
    EXPECT_EQ(game.snake, c.snake);
    game.changeDirection(D::right);
    game.tick();
    EXPECT_EQ(game.snake, c.snake) << "nothing moves after the end";
  }
}

TEST(SnakeLogic, FoodLiesOnAFreeCellOrOnTheTailWhenNoneIsFree) {
  QSet<QString> drawn;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    GameRandom random(seed);
    // A new game: never on its one segment, and over many seeds on each of the free cells.
    GameSnakeLogic small(2, 2, &random);
    ASSERT_FALSE(small.snake.contains(small.food)) << seed;
    drawn.insert(QStringLiteral("%1,%2").arg(small.food.r).arg(small.food.c));
    // After a meal: never on the grown snake.
    GameSnakeLogic game = placed(cells({{10, 10}, {10, 9}, {10, 8}}), D::right, random, {10, 11});
    game.tick();
    ASSERT_EQ(game.foodEaten, 1);
    ASSERT_FALSE(game.snake.contains(game.food)) << seed;
    // A 3 × 3 grid with one free cell left after the meal: the food lies there.
    GameSnakeLogic crowded(3, 3, &random);
    crowded.snake = cells({{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}});
    crowded.food = {0, 2};
    crowded.tick();
    ASSERT_EQ(crowded.food, (SnakePoint{1, 1})) << seed;
  }
  EXPECT_EQ(drawn.size(), 3) << "every free cell can be drawn";

  // The last free cell eaten: the food lies on the tail.
  GameRandom random(9);
  GameSnakeLogic full(1, 3, &random);
  full.snake = cells({{0, 1}, {0, 0}});
  full.food = {0, 2};
  full.tick();
  EXPECT_EQ(full.snake, cells({{0, 2}, {0, 1}, {0, 0}}));
  EXPECT_EQ(full.food, (SnakePoint{0, 0}));
}

TEST(SnakeLogic, TheSavedStateKeepsItsKeysInOrderAndDropsAPendingTurn) {
  GameRandom random(2);
  GameSnakeLogic game(15, 15, &random);
  game.snake = cells({{3, 4}, {3, 3}});
  game.food = {7, 1};
  game.direction = game.nextDirection = D::up;
  game.foodEaten = 4;
  game.changeDirection(D::left);  // not ticked yet
  const QString text = game.toJson();
  EXPECT_EQ(text, QStringLiteral("{\"rows\":15,\"cols\":15,\"snake\":[{\"r\":3,\"c\":4},{\"r\":3,"
                                 "\"c\":3}],\"food\":{\"r\":7,\"c\":1},\"direction\":\"up\","
                                 "\"foodEaten\":4}"));
  const GameSnakeLogic back = GameSnakeLogic::fromJson(text, &random);
  EXPECT_EQ(back.rows, 15) << "the grid comes from the state, whatever the variant";
  EXPECT_EQ(back.snake, game.snake);
  EXPECT_EQ(back.food, game.food);
  EXPECT_EQ(back.direction, D::up);
  EXPECT_EQ(back.nextDirection, D::up) << "the pending turn is dropped";
  EXPECT_EQ(back.foodEaten, 4);
  EXPECT_FALSE(back.isGameOver);
  EXPECT_EQ(back.toJson(), text);
}

TEST(SnakeLogic, ADamagedSavedStateIsRefused) {
  const QString good = QStringLiteral(
      "{\"rows\":4,\"cols\":5,\"snake\":[{\"r\":1,\"c\":1}],\"food\":{\"r\":2,\"c\":4},"
      "\"direction\":\"left\",\"foodEaten\":0}");
  ASSERT_NO_THROW(GameSnakeLogic::fromJson(good));
  struct Damage {
    const char* name;
    QString from;  // a part of the good text
    QString to;
  };
  const QList<Damage> damages = {
      {"not JSON", good, "{\"rows\":4,"},
      {"not an object", good, "[4]"},
      {"rows written as a real", "\"rows\":4", "\"rows\":4.0"},
      {"a cell written as a real", "{\"r\":1,", "{\"r\":1.0,"},
      {"an exponent", "\"foodEaten\":0", "\"foodEaten\":0e0"},
      {"rows missing", "\"rows\":4,", ""},
      {"rows zero", "\"rows\":4", "\"rows\":0"},
      {"rows a text", "\"rows\":4", "\"rows\":\"4\""},
      {"a segment outside", "{\"r\":1,", "{\"r\":4,"},
      {"a negative column", "\"c\":1}]", "\"c\":-1}]"},
      {"no segment", "[{\"r\":1,\"c\":1}]", "[]"},
      {"a segment that is no cell", "\"c\":1}]", "\"c\":1},7]"},
      {"food outside", "\"c\":4}", "\"c\":5}"},
      {"food missing", "\"food\":{\"r\":2,\"c\":4},", ""},
      {"an unknown direction", "\"left\"", "\"north\""},
      {"a negative count", "\"foodEaten\":0", "\"foodEaten\":-1"},
      {"the count a text", "\"foodEaten\":0", "\"foodEaten\":\"0\""},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const QString text = QString(good).replace(d.from, d.to);
    ASSERT_NE(text, good);
    EXPECT_THROW(GameSnakeLogic::fromJson(text), ArcadeRestoreError) << text.toStdString();
  }
  // "3.0" inside a text is no number.
  EXPECT_NO_THROW(GameSnakeLogic::fromJson(QString(good).replace(
      QStringLiteral("\"foodEaten\":0"), QStringLiteral("\"foodEaten\":0,\"note\":\"3.0\""))));
}

}  // namespace
