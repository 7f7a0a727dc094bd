#pragma once
// What a picture game's logic deals from: its random source, its variant and its pictures. The
// games derive from this and keep their own rules.

#include <QStringList>
#include <QtGlobal>
#include <utility>

#include "game_logic/arcade/game_random.h"

template <typename Variant>
class PictureGameLogic {
 public:
  Variant variant() const { return _variant; }

 protected:
  // `random` lives as long as the game.
  PictureGameLogic(QStringList images, Variant variant, GameRandom& random)
      : _random(&random), _variant(variant), _images(std::move(images)) {}

  GameRandom* _random;
  Variant _variant;
  QStringList _images;
};

// The climb of a game played in levels: a right answer scores ten points a level and goes up one,
// a wrong one costs one of the lives, and the last one ends the game.
class LevelClimb {
 public:
  int level() const { return _level; }
  int lives() const { return _lives; }
  qint64 score() const { return _score; }
  bool isGameOver() const { return _gameOver; }

 protected:
  explicit LevelClimb(int lives) : _lives(lives) {}

  // Scores `right` or takes a life for it: true for a right answer. Nothing once the game is over.
  bool answer(bool right) {
    if (_gameOver) return false;
    if (right) {
      _score += 10 * qint64(_level);
      ++_level;
      return true;
    }
    if (--_lives <= 0) _gameOver = true;
    return false;
  }

  int _level = 1;

 private:
  int _lives;
  qint64 _score = 0;
  bool _gameOver = false;
};
