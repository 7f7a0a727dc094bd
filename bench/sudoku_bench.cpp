// Sudoku generation: per digit difficulty, the mean and the slowest time to generate one of 200
// puzzles, in ms and as a ratio to the yardstick measured in the same run: the mean time of an
// independent generator (qqwing --generate 200) per puzzle, so runs on other machines compare.
// A puzzle is generated on the UI thread when a game starts.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

#include "game_logic/arcade/sudoku/sudoku_logic.h"

namespace {

constexpr int kPuzzles = 200;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (QStandardPaths::findExecutable(QStringLiteral("qqwing")).isEmpty()) {
    std::fprintf(stderr, "sudoku_bench: qqwing is not installed (scripts/install-deps)\n");
    return 1;
  }
  QProcess qqwing;
  QElapsedTimer yardstickClock;
  yardstickClock.start();
  qqwing.start(QStringLiteral("qqwing"), {QStringLiteral("--generate"), QString::number(kPuzzles),
                                          QStringLiteral("--one-line")});
  qqwing.waitForFinished(-1);
  const double yardstick = double(yardstickClock.nsecsElapsed()) / 1e6 / kPuzzles;
  std::printf("yardstick: qqwing --generate %d, %.3f ms per puzzle\n", kPuzzles, yardstick);
  std::printf("%-8s %10s %10s %12s %12s %8s\n", "variant", "mean ms", "max ms", "mean/qqwing",
              "max/qqwing", "givens");
  for (const char* id : {"easy", "medium", "hard", "expert"}) {
    const SudokuDifficulty& difficulty = SudokuDifficulty::byId(QLatin1String(id));
    double total = 0;
    double slowest = 0;
    int atGivens = 0;
    for (int i = 0; i < kPuzzles; ++i) {
      QElapsedTimer clock;
      clock.start();
      const SudokuGame game = SudokuGame::newGame(difficulty);
      const double ms = double(clock.nsecsElapsed()) / 1e6;
      total += ms;
      slowest = std::max(slowest, ms);
      if (81 - game.holes() == difficulty.givens) ++atGivens;
    }
    const double mean = total / kPuzzles;
    std::printf("%-8s %10.3f %10.3f %12.3f %12.3f %5d/%d\n", id, mean, slowest, mean / yardstick,
                slowest / yardstick, atGivens, kPuzzles);
  }
  return 0;
}
