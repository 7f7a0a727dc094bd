/*
 * Runs the odd-tile game: it draws a random base colour for each round, derives the odd tile's
 * colour from it and keeps level, lives and score. A correct guess scores the current round,
 * raises the level and draws the next round from it, while a wrong one leaves the round as it is.
 * Cell colours are computed on demand from the round's fields, so the saved text needs only those
 * fields and not the grid.
 */
#include "game_logic/arcade/color_match/color_match_logic.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

GameRandom& colorMatchRandom() { return GameRandom::forClass(u"color_match"); }

// One channel of the two-ramp form of the conversion; `t` is the hue as a fraction of the circle,
// shifted by a third for red and blue.
double colorMatchChannel(double low, double high, double t) {
  // A hue of 0 to 360 shifted by a third gives t between -1/3 and 4/3, so one turn either way is
  // enough to bring it into 0 to 1.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  // The channel climbs over the first sixth of the circle, stays high up to the half, falls until
  // two thirds and then stays low. The pieces meet: at t = 1/2 the falling one starts at high.
  if (6 * t < 1) return low + (high - low) * 6 * t;
  if (2 * t < 1) return high;
  if (3 * t < 2) return low + (high - low) * (2.0 / 3 - t) * 6;
  return low;
}

int colorMatchByte(double value) {
  return int(std::clamp<long long>(std::llround(value * 255), 0, 255));
}

}  // namespace

const QList<ColorMatchVariantInfo>& colorMatchVariants() {
  static const QList<ColorMatchVariantInfo> variants = {
      {"easy", "Lehce", 5, 0.35, 0.01},
      {"normal", "Normálně", 3, 0.25, 0.015},
      {"hard", "Těžce", 2, 0.18, 0.012},
  };
  return variants;
}

const ColorMatchVariantInfo& colorMatchVariant(const QString& id) {
  for (const ColorMatchVariantInfo& variant : colorMatchVariants())
    if (id == QLatin1String(variant.id)) return variant;
  // The fallback goes by position, so "normal" must stay the second row of the table.
  return colorMatchVariants()[1];
}

ColorMatchRgb colorMatchToRgb(const ColorMatchHsl& color) {
  const double s = std::clamp(color.saturation, 0.0, 1.0);
  const double l = std::clamp(color.lightness, 0.0, 1.0);
  if (s == 0) return {colorMatchByte(l), colorMatchByte(l), colorMatchByte(l)};
  // The two bounds lie evenly around the lightness. For s = 0.6 and l = 0.5 they are 0.8 and 0.2,
  // so hue 0 gives red 204, green 51 and blue 51.
  const double high = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double low = 2 * l - high;
  const double h = color.hue / 360;
  return {colorMatchByte(colorMatchChannel(low, high, h + 1.0 / 3)),
          colorMatchByte(colorMatchChannel(low, high, h)),
          colorMatchByte(colorMatchChannel(low, high, h - 1.0 / 3))};
}

ColorMatchGame ColorMatchGame::create(const ColorMatchVariantInfo& variant) {
  ColorMatchGame game;
  game.startDiff = variant.startDiff;
  game.diffDecay = variant.diffDecay;
  game.startLives = variant.lives;
  game.lives = variant.lives;
  // The round is drawn last because it needs the start difference and decay set above.
  game._generateRound();
  return game;
}

// For the normal variant level 16 gives 0.25 - 0.225 = 0.025; level 17 would give 0.01 and is the
// first held at the floor.
double ColorMatchGame::diffAt(double startDiff, double diffDecay, int level) {
  return std::max(startDiff - (level - 1) * diffDecay, kMinDiff);
}

void ColorMatchGame::_generateRound() {
  GameRandom& random = colorMatchRandom();
  const double r1 = random.nextDouble();
  const double r2 = random.nextDouble();
  const double r3 = random.nextDouble();
  baseColor = {1, r1 * 360, r2 * 0.3 + 0.55, r3 * 0.3 + 0.35};
  colorDiff = diffAt(startDiff, diffDecay, level);
  // The direction is random only if both directions fit into the lightness range. Where one would
  // pass 0 or 1, the other is taken, since clamping in colorForCell would shrink the visible
  // difference.
  if (baseColor.lightness + colorDiff > 1)
    oddBrighter = false;
  else if (baseColor.lightness - colorDiff < 0)
    oddBrighter = true;
  else
    oddBrighter = random.nextBool();
  // The cell count follows from the level, so the level must be raised before the round is drawn.
  oddIndex = random.nextInt(totalCells());
}

ColorMatchRgb ColorMatchGame::colorForCell(int index) const {
  if (index != oddIndex) return colorMatchToRgb(baseColor);
  ColorMatchHsl odd = baseColor;
  odd.lightness =
      std::clamp(baseColor.lightness + (oddBrighter ? colorDiff : -colorDiff), 0.0, 1.0);
  return colorMatchToRgb(odd);
}

int ColorMatchGame::roundPoints() const {
  // At normal level 10 the difference is 0.115, so a hit gives 100 · (1 - 0.46) = 54. At level 1
  // the factor is 0 and the minimum of 10 applies.
  const double points = level * 10 * (1 - colorDiff / startDiff);
  return int(std::max<long long>(std::llround(points), 10));
}

bool ColorMatchGame::guess(int index) {
  if (isGameOver) return false;
  if (index == oddIndex) {
    // Points are taken first, because they depend on the level and difference that the next two
    // lines replace.
    score += roundPoints();
    ++level;
    _generateRound();
    return true;
  }
  --lives;
  if (lives <= 0) isGameOver = true;
  return false;
}

QString ColorMatchGame::toJson() const {
  using arcade_json::boolean;
  using arcade_json::real;
  // The first arg call fills %1 to %9 and the second the five places left, so the order of the
  // values must match the numbering. Alpha is stored as a byte, 0 to 255, and divided back on
  // reading.
  return QStringLiteral(
             "{\"startDiff\":%1,\"diffDecay\":%2,\"startLives\":%3,\"level\":%4,\"lives\":%5,"
             "\"score\":%6,\"isGameOver\":%7,\"baseColorA\":%8,\"baseColorH\":%9,"
             "\"baseColorS\":%10,\"baseColorL\":%11,\"oddIndex\":%12,\"colorDiff\":%13,"
             "\"oddBrighter\":%14}")
      .arg(real(startDiff), real(diffDecay), QString::number(startLives), QString::number(level),
           QString::number(lives), QString::number(score), boolean(isGameOver),
           QString::number(std::llround(baseColor.alpha * 255)), real(baseColor.hue))
      .arg(real(baseColor.saturation), real(baseColor.lightness), QString::number(oddIndex),
           real(colorDiff), boolean(oddBrighter));
}

ColorMatchGame ColorMatchGame::fromJson(const QString& text) {
  using namespace arcade_json;
  const QJsonObject object = parseObject(text);
  ColorMatchGame game;
  game.startDiff = readReal(object, QStringLiteral("startDiff"), 0, 1);
  // roundPoints divides by this value, so zero must be refused.
  if (game.startDiff <= 0) fail(QStringLiteral("\"startDiff\" is not above 0"));
  game.diffDecay = readReal(object, QStringLiteral("diffDecay"), 0, 1);
  game.startLives = int(readInt(object, QStringLiteral("startLives"), 1, 99));
  game.level = int(readInt(object, QStringLiteral("level"), 1, kMaxLevel));
  game.lives = int(readInt(object, QStringLiteral("lives"), 0, game.startLives));
  game.score = int(readInt(object, QStringLiteral("score"), 0, 1'000'000'000));
  game.isGameOver = readBool(object, QStringLiteral("isGameOver"));
  game.baseColor.alpha = double(readInt(object, QStringLiteral("baseColorA"), 0, 255)) / 255;
  game.baseColor.hue = readReal(object, QStringLiteral("baseColorH"), 0, 360);
  game.baseColor.saturation = readReal(object, QStringLiteral("baseColorS"), 0, 1);
  game.baseColor.lightness = readReal(object, QStringLiteral("baseColorL"), 0, 1);
  // The level has to be read before this, as it sets the number of cells: level 4 has 3 × 3 tiles
  // and allows 0 to 8.
  game.oddIndex = int(readInt(object, QStringLiteral("oddIndex"), 0, game.totalCells() - 1));
  game.colorDiff = readReal(object, QStringLiteral("colorDiff"), 0, 1);
  game.oddBrighter = readBool(object, QStringLiteral("oddBrighter"));
  return game;
}
