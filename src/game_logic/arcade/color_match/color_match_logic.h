#pragma once
// Colour match: a square grid of tiles of one colour but one, which is a little lighter or darker;
// a tap on it scores and starts the next level, a tap elsewhere costs a life. The difference in
// lightness shrinks by the variant's decay each level down to a floor of 0.015, and the grid grows
// by one tile a side every third level: 2×2 for levels 1–3, 3×3 for 4–6, and so on. A hit scores
// round(level · 10 · (1 − d / startDiff)), at least 10.

#include <QList>
#include <QString>

struct ColorMatchVariantInfo {
  const char* id;
  const char* label;
  int lives;
  double startDiff;
  double diffDecay;
};
// "easy", "normal", "hard" in that order.
const QList<ColorMatchVariantInfo>& colorMatchVariants();
// The variant of `id`; "normal" for an id it does not know.
const ColorMatchVariantInfo& colorMatchVariant(const QString& id);

// A colour as hue (0–360), saturation, lightness and alpha (0–1 each).
struct ColorMatchHsl {
  double alpha = 1;
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
  bool operator==(const ColorMatchHsl&) const = default;
};

struct ColorMatchRgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const ColorMatchRgb&) const = default;
};

// The usual conversion from HSL to opaque RGB, each channel rounded to 0–255.
ColorMatchRgb colorMatchToRgb(const ColorMatchHsl& color);

struct ColorMatchGame {
  static constexpr double kMinDiff = 0.015;
  // Far beyond any game played, it keeps a saved grid's size within reason.
  static constexpr int kMaxLevel = 9999;

  double startDiff = 0.25;
  double diffDecay = 0.015;
  int startLives = 3;
  int lives = 3;
  int level = 1;
  int score = 0;
  bool isGameOver = false;
  // The round: its colour, odd tile (row by row from the top left), difference and direction.
  ColorMatchHsl baseColor;
  int oddIndex = 0;
  double colorDiff = 0;
  bool oddBrighter = true;

  // Level 1 of the variant with its first round drawn from the class's generator.
  static ColorMatchGame create(const ColorMatchVariantInfo& variant);
  // The difference of a level: startDiff − (level − 1) · diffDecay, at least 0.015.
  static double diffAt(double startDiff, double diffDecay, int level);
  static int sideAt(int level) { return (level - 1) / 3 + 2; }

  int side() const { return sideAt(level); }
  int totalCells() const { return side() * side(); }
  ColorMatchRgb colorForCell(int index) const;
  // What a hit would score now.
  int roundPoints() const;
  // A hit scores, moves up a level and draws the next round (true); a miss costs a life and the
  // last life ends the game (false); nothing once over.
  bool guess(int index);

  // The fourteen keys in their order; reals are accepted as integers too.
  QString toJson() const;
  static ColorMatchGame fromJson(const QString& text);

  bool operator==(const ColorMatchGame&) const = default;

 private:
  void _generateRound();
};
