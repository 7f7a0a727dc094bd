#pragma once
// Spot it: a grid of pictures and one target above it; the player taps the cell that shows the
// target. A hit counts one and deals a new grid; a miss counts an error and costs 3 of the 60
// seconds. When the time is up the hits are the score.
//
// Cells count row by row from the top left. A hit is the target's own cell: with a file twice in
// one round, its other cell is a miss.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_game.h"
#include "game_logic/arcade/variant_table.h"

enum class SpotItVariant { easy, medium, hard };

struct SpotItVariantInfo {
  const char* id;
  int columns;
  int rows;
  int cellCount() const { return columns * rows; }
};

template <>
struct arcade_variants::Table<SpotItVariant> {
  static constexpr SpotItVariantInfo kRows[] = {
      {"easy", 3, 4},
      {"medium", 4, 5},
      {"hard", 5, 6},
  };
};

class GameSpotItLogic : public PictureGameLogic<SpotItVariant> {
 public:
  static constexpr int kSeconds = 60;
  static constexpr int kMissPenalty = 3;

  // A new game over `pool` with its first round dealt (from the class's generator unless one is
  // given); the pool must not be empty.
  // `random` lives as long as the game.
  GameSpotItLogic(QStringList pool, SpotItVariant variant,
                  GameRandom& random = GameRandom::forClass(u"spot_it"));

  int cellCount() const { return arcade_variants::infoOf(_variant).cellCount(); }
  int hits() const { return _hits; }
  int errors() const { return _errors; }
  const QStringList& roundImages() const { return _roundImages; }
  int targetIndex() const { return _targetIndex; }
  QString targetFile() const { return _roundImages.value(_targetIndex); }

  // Deals a round: min(cellCount, pool) pictures of the shuffled pool, the target drawn among them.
  void nextRound();
  // True and a new round on the target's cell; false and one error otherwise.
  bool guess(int cell);

  // The clock: seconds left and played. A game is over when no time is left.
  int timeLeft() const { return _timeLeft; }
  int secondsPlayed() const { return _secondsPlayed; }
  bool isOver() const { return _timeLeft <= 0; }
  // One second. True when it ended the game.
  bool tick();
  // A tap in play: a miss also costs the penalty, and with that much or less left it ends the game
  // at once at 0. Nothing once over.
  enum class Tap { ignored, hit, miss };
  Tap tap(int cell);

 private:
  int _hits = 0;
  int _errors = 0;
  QStringList _roundImages;
  int _targetIndex = 0;
  int _timeLeft = kSeconds;
  int _secondsPlayed = 0;
};
