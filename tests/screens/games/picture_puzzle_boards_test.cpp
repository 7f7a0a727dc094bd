// The two puzzles cut from one picture offer the same three boards: each variant's label in both
// languages, its count of pieces (the sliding puzzle's gap is none) and the board a game of it is
// dealt on; an id neither knows deals the easy board.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/slide_puzzle_plugin.h"

namespace {

struct PuzzleBoardRow {
  const char* game;
  const char* variant;
  const char* czech;
  const char* english;
  const char* pieces;
  int gridSize;
};

const PuzzleBoardRow kPuzzleBoardRows[] = {
    {"jigsaw", "easy", "Lehce 3×3", "Easy 3×3", "9 dílků", 3},
    {"jigsaw", "medium", "Středně 4×4", "Medium 4×4", "16 dílků", 4},
    {"jigsaw", "hard", "Těžce 5×5", "Hard 5×5", "25 dílků", 5},
    {"slide", "easy", "Lehce 3×3", "Easy 3×3", "8 dílků", 3},
    {"slide", "medium", "Středně 4×4", "Medium 4×4", "15 dílků", 4},
    {"slide", "hard", "Těžce 5×5", "Hard 5×5", "24 dílků", 5},
};

// The plug-in, and the side of the board its current game was dealt on (0: none).
struct PuzzleUnderTest {
  std::unique_ptr<ArcadeGamePlugin> plugin;
  std::function<int()> dealtGridSize;
};

PuzzleUnderTest makePuzzle(const QString& game) {
  if (game == QLatin1String("jigsaw")) {
    auto plugin = std::make_unique<JigsawPlugin>();
    JigsawPlugin* raw = plugin.get();
    return {std::move(plugin), [raw] { return raw->game() ? raw->game()->gridSize() : 0; }};
  }
  auto plugin = std::make_unique<SlidePuzzlePlugin>();
  SlidePuzzlePlugin* raw = plugin.get();
  return {std::move(plugin), [raw] { return raw->game() ? raw->game()->gridSize() : 0; }};
}

class PicturePuzzleBoardsTest : public testing::Test {
 protected:
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(PicturePuzzleBoardsTest, EveryBoardReadsAndDealsAsItsVariantSays) {
  for (const PuzzleBoardRow& row : kPuzzleBoardRows) {
    SCOPED_TRACE(std::string(row.game) + " " + row.variant);
    PuzzleUnderTest puzzle = makePuzzle(QString::fromLatin1(row.game));
    const QString id = QString::fromLatin1(row.variant);
    for (const bool english : {false, true}) {
      AppLocalizations::setLocale(english ? QStringLiteral("en") : QStringLiteral("cs"));
      const QList<ArcadeVariantChoice> choices = puzzle.plugin->variants();
      ASSERT_EQ(choices.size(), 3);
      const auto it = std::find_if(choices.begin(), choices.end(),
                                   [&](const ArcadeVariantChoice& c) { return c.id == id; });
      ASSERT_NE(it, choices.end());
      EXPECT_EQ(it->label, QString::fromUtf8(english ? row.english : row.czech));
      EXPECT_EQ(it->description, QString::fromUtf8(row.pieces));
    }
    puzzle.plugin->create(id);
    EXPECT_EQ(puzzle.dealtGridSize(), row.gridSize);
  }
}

TEST_F(PicturePuzzleBoardsTest, AnUnknownVariantDealsTheEasyBoard) {
  for (const char* game : {"jigsaw", "slide"}) {
    SCOPED_TRACE(game);
    PuzzleUnderTest puzzle = makePuzzle(QString::fromLatin1(game));
    puzzle.plugin->create(QStringLiteral("giant"));
    EXPECT_EQ(puzzle.dealtGridSize(), 3);
    EXPECT_EQ(puzzle.plugin->variants().first().id, QStringLiteral("easy"));
  }
}

}  // namespace
