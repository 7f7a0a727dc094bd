#pragma once
// The one random source of the games' logic. Each game class draws from its own generator (made at
// its first use and kept for the program's lifetime, as the games expect), seeded by the platform;
// tests fix the seed of every generator so that a game is dealt the same way on every run.
//
// Shuffles are Fisher–Yates from the end: for i from n − 1 down to 1, swap element i with element
// j = nextInt(i + 1).

#include <QList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>

class GameRandom {
 public:
  // A generator of its own: seeded with `seed`, or by the platform (or the fixed test seed) when
  // none is given.
  explicit GameRandom(std::optional<std::uint64_t> seed = std::nullopt);

  // The generator of the game class `key` ("pexeso", "jigsaw", …), made at its first use.
  static GameRandom& forClass(QStringView key);
  // A generator for one draw of the game class `key`, for games that take a new one every time:
  // seeded by the platform, or, while a test seed is fixed, by the class generator's next draw, so
  // the fixed seed gives a repeatable run of different draws.
  static GameRandom fresh(QStringView key);
  // Fixes the seed of every generator made from now on and seeds again the class generators made
  // so far (each with the seed and its key, so two classes still differ); none returns to the
  // platform's seeds for later generators. For tests.
  static void fixSeed(std::optional<std::uint64_t> seed);
  // The seed of a game dealt from the clock: the fixed test seed while one is fixed, else the
  // clock's milliseconds since the epoch.
  static std::uint64_t clockSeed(std::int64_t clockMs);

  // A uniformly drawn integer in [0, bound); 0 when bound ≤ 1.
  int nextInt(int bound);
  // A uniformly drawn value in [0, 1).
  double nextDouble();
  bool nextBool() { return nextInt(2) == 1; }

  template <class T>
  void shuffle(QList<T>& list) {
    for (qsizetype i = list.size() - 1; i > 0; --i) {
      const qsizetype j = nextInt(int(i + 1));
      if (j != i) std::swap(list[i], list[j]);
    }
  }

 private:
  void seed(std::uint64_t value) { _engine.seed(value); }
  std::mt19937_64 _engine;
};
