#pragma once
// Falling pairs: one picture at a time falls through the play area; when it is the same as the
// one before (a pair) the player must tap it before it lands. A tap on a pair scores, a tap on
// anything else and a pair that lands untapped each cost one of three lives. Every ten pictures
// the fall gets faster and a pair scores two more.
//
// The fall is measured in milliseconds handed in by the screen's frame clock; its length is taken
// once, when the picture starts to fall.

#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_game.h"
#include "game_logic/arcade/variant_table.h"

enum class FallingPairsVariant { easy, medium, hard };

struct FallingPairsVariantInfo {
  const char* id;
  int baseFallMillis;
};

template <>
struct arcade_variants::Table<FallingPairsVariant> {
  static constexpr FallingPairsVariantInfo kRows[] = {
      {"easy", 3000},
      {"medium", 2200},
      {"hard", 1600},
  };
};

class GameFallingPairsLogic : public PictureGameLogic<FallingPairsVariant> {
 public:
  static constexpr int kLives = 3;
  static constexpr int kMinimumPictures = 2;
  static constexpr double kPairChance = 0.3;

  // A new game over `files` (not empty), its first picture drawn and falling (from the class's
  // generator unless one is given, which lives as long as the game).
  GameFallingPairsLogic(QStringList files, FallingPairsVariant variant,
                        GameRandom& random = GameRandom::forClass(u"falling_pairs"));

  int lives() const { return _lives; }
  qint64 score() const { return _score; }
  // Pictures dealt after the first.
  int shown() const { return _shown; }
  bool isOver() const { return _over; }
  const std::optional<QString>& previous() const { return _previous; }
  const QString& current() const { return _current; }
  bool isPair() const { return _previous && *_previous == _current; }
  // max(800, round(base × 0.92^(shown / 10))).
  int fallMillis() const;

  // The player tapped the falling picture: true on a pair (10 + 2 × (shown / 10) points), else a
  // life is lost. Nothing once over.
  bool tap();
  // The falling picture reached the bottom untapped: false when it was a pair (a life is lost).
  bool landed();
  // Deals the next picture: a pair with the pair chance, else another picture than the one before
  // (when there is another).
  void next();

  // The fall of the current picture: started with the length of `fallMillis` at that moment.
  void startFall();
  // Time passes; true when the picture has just reached the bottom.
  bool advanceFall(qint64 millis);
  // 0 at the top, 1 at the bottom.
  double fallProgress() const;
  int fallLength() const { return _fallLength; }

 private:
  void _loseLife();
  int _lives = kLives;
  qint64 _score = 0;
  int _shown = 0;
  bool _over = false;
  std::optional<QString> _previous;
  QString _current;
  int _fallLength = 0;
  qint64 _fallElapsed = 0;
  bool _fallDone = false;
};
