#pragma once
// Pixel reveal: a picture shown blurred and sharpened in seven steps at a fixed pace (phases 0 to
// 7, sharp in the last); the player picks the picture among four options. A right pick scores
// max(100, 800 − 100 × phase), a wrong one nothing. A round's points join the game's total when the
// player moves on from it, the fifth round's included; five rounds make a game, each over a
// picture drawn anew from all of them.

#include <QString>
#include <QStringList>
#include <optional>

class GameRandom;

enum class PixelRevealVariant { easy, medium, hard };

struct PixelRevealVariantInfo {
  const char* id;
  int phaseIntervalMs;
  double baseBlur;  // the blur's standard deviation in phase 0, in logical pixels
};

const PixelRevealVariantInfo& pixelRevealVariantInfo(PixelRevealVariant variant);
std::optional<PixelRevealVariant> pixelRevealVariantOf(const QString& id);

class GamePixelRevealLogic {
 public:
  static constexpr int kRounds = 5;
  static constexpr int kOptions = 4;
  static constexpr int kLastPhase = 7;
  static constexpr int kMinimumPictures = 4;

  // A new game over `files` (at least four) with its first round dealt, from the class's
  // generator unless one is given (`random` lives as long as the game).
  GamePixelRevealLogic(QStringList files, PixelRevealVariant variant);
  GamePixelRevealLogic(QStringList files, PixelRevealVariant variant, GameRandom& random);

  PixelRevealVariant variant() const { return _variant; }
  int round() const { return _round; }
  int phase() const { return _phase; }
  bool answered() const { return _answered; }
  bool lastCorrect() const { return _lastCorrect; }
  bool isOver() const { return _over; }
  const QString& correctFile() const { return _correctFile; }
  const QStringList& options() const { return _options; }
  // The points of the picks so far, and the total of the rounds moved on from (the result).
  int score() const { return _score; }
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
  // The pick of the round: true when it is the picture. A second pick changes nothing (false).
  bool guess(const QString& file);
  // After an answered round: its points join the total, then the next round, or, after the last,
  // the end of the game (true).
  bool advance();

 private:
  void _generateRound();
  GameRandom* _random;
  PixelRevealVariant _variant;
  QStringList _files;
  int _round = 0;
  int _phase = 0;
  int _score = 0;
  int _totalScore = 0;
  bool _answered = false;
  bool _lastCorrect = false;
  bool _over = false;
  QString _correctFile;
  QStringList _options;
};
