/*
 * Supplies the random numbers of the games from 64-bit Mersenne Twister engines. One optional
 * fixed seed and one table of generators by class key are shared by the whole program. While a
 * seed is fixed, the class generators derive theirs from it and fresh draws its seeds from them,
 * so results repeat; otherwise seeds come from the system generator.
 */
#include "game_logic/arcade/game_random.h"

#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <memory>

namespace {

std::optional<std::uint64_t>& fixedGameSeed() {
  static std::optional<std::uint64_t> seed;
  return seed;
}

QHash<QString, std::shared_ptr<GameRandom>>& classGenerators() {
  static QHash<QString, std::shared_ptr<GameRandom>> generators;
  return generators;
}

// qHash is called without a seed, so Qt's per-process hash seed plays no part and a key gives the
// same result on each run. The unsigned product simply wraps on overflow.
std::uint64_t seedOfClass(std::uint64_t seed, QStringView key) {
  return seed ^ (std::uint64_t(qHash(key)) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

GameRandom::GameRandom(std::optional<std::uint64_t> seed) {
  if (seed) {
    _engine.seed(*seed);
  } else if (fixedGameSeed()) {
    _engine.seed(*fixedGameSeed());
  } else {
    _engine.seed(QRandomGenerator::system()->generate64());
  }
}

// The table holds pointers, so a returned reference stays valid when a later insertion moves the
// table's entries.
GameRandom& GameRandom::forClass(QStringView key) {
  auto& generators = classGenerators();
  const QString name = key.toString();
  auto it = generators.find(name);
  if (it == generators.end()) {
    const std::optional<std::uint64_t> fixed = fixedGameSeed();
    auto made = std::make_shared<GameRandom>(fixed ? std::optional(seedOfClass(*fixed, key))
                                                   : std::nullopt);
    it = generators.insert(name, std::move(made));
  }
  return **it;
}

GameRandom GameRandom::fresh(QStringView key) {
  if (!fixedGameSeed()) return GameRandom(QRandomGenerator::system()->generate64());
  GameRandom& source = forClass(key);
  return GameRandom(source._engine());
}

void GameRandom::fixSeed(std::optional<std::uint64_t> seed) {
  fixedGameSeed() = seed;
  if (!seed) return;
  // Existing generators are reseeded in place rather than replaced, so references that games
  // already hold follow the new seed. Without a seed they carry on from their present state.
  for (auto it = classGenerators().begin(); it != classGenerators().end(); ++it) {
    it.value()->seed(seedOfClass(*seed, it.key()));
  }
}

std::uint64_t GameRandom::clockSeed(std::int64_t clockMs) {
  return fixedGameSeed().value_or(std::uint64_t(clockMs));
}

int GameRandom::nextInt(int bound) {
  if (bound <= 1) return 0;
  // Rejection on the raw outputs rather than a library distribution, whose draws differ between
  // standard libraries: a seed deals the same game wherever it is built.
  const std::uint64_t range = std::uint64_t(bound);
  // The limit is a multiple of the range, so each remainder is equally likely below it. On a scale
  // of 0 to 15 with range 6 it would be 12, and draws 12 to 15 are thrown again.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t draw = _engine();
  while (draw >= limit) draw = _engine();
  return int(draw % range);
}

// The divisor is 2^53, so the largest result is 1 - 2^-53 and 1 itself never comes.
double GameRandom::nextDouble() {
  // 53 random bits: every double in [0, 1) of that grid equally likely, the same on every library.
  return double(_engine() >> 11) * (1.0 / 9007199254740992.0);
}
