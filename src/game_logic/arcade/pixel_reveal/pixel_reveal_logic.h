#pragma once
// Pixel reveal: a picture shown blurred and sharpened in seven steps at a fixed pace (phases 0 to
// 7, sharp in the last); the player picks the picture among four options. A right pick scores
// max(100, 800 − 100 × phase), a wrong one nothing. A round's points join the game's total when the
// player moves on from it, the fifth round's included; five rounds make a game, each over a
// picture drawn anew from all of them.

#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_quiz_round.h"
#include "game_logic/arcade/variant_table.h"

enum class PixelRevealVariant { easy, medium, hard };

struct PixelRevealVariantInfo {
  const char* id;
  int phaseIntervalMs;
  double baseBlur;  // the blur's standard deviation in phase 0, in logical pixels
};

template <>
struct arcade_variants::Table<PixelRevealVariant> {
  static constexpr PixelRevealVariantInfo kRows[] = {
      {"easy", 6000, 20},
      {"medium", 4000, 30},
      {"hard", 3000, 40},
  };
};

class GamePixelRevealLogic : public PictureQuizRounds<GamePixelRevealLogic, PixelRevealVariant> {
 public:
  static constexpr int kLastPhase = 7;

  // A new game over `files` (at least four) with its first round dealt, from the class's
  // generator unless one is given (`random` lives as long as the game).
  GamePixelRevealLogic(QStringList files, PixelRevealVariant variant,
                       GameRandom& random = GameRandom::forClass(u"pixel_reveal"));

  int phase() const { return _phase; }
  // The total of the rounds moved on from (the result), beside the picks' `score`.
  int totalScore() const { return _totalScore; }
  // The blur of the current phase: base × (7 − phase) ÷ 7.
  double currentBlur() const;
  static double blurOf(PixelRevealVariant variant, int phase);
  bool isLastPhase() const { return _phase >= kLastPhase; }
  // What a right pick scores in `phase`, and now.
  static int pointsFor(int phase);
  int pointsNow() const { return pointsFor(_phase); }

  // One step sharper; nothing once sharp or answered.
  void nextPhase();
  // `advance` after an answered round first adds its points to the total.

 private:
  friend class PictureQuizRounds<GamePixelRevealLogic, PixelRevealVariant>;
  void _roundDealt() { _phase = 0; }
  void _roundLeft();
  int _phase = 0;
  int _totalScore = 0;
};
