// What every registered game's page names it by: its result id (also its leaderboard's and saved
// game's), its title in both languages and whether that title keeps one language, its icon and
// its colour. The page, its variant choice and its history rows all read these from the plug-in,
// so a table of what each page shows guards every game at once, and a game registered without a
// row here is refused.

#include <gtest/gtest.h>

#include <QColor>
#include <QSet>
#include <QString>
#include <string>

#include "l10n/app_localizations.h"
#include "screens/games/arcade_games.h"

namespace {

// One row of expected answers, kept as plain C strings and a QRgb so that the table needs no
// construction at start-up. A single resultId stands for the result, leaderboard and saved game
// ids, so a game whose three ids differ from one another cannot be described here.
struct ShownIdentity {
  const char* catalogueId;
  // Written out for each game because it cannot be derived from the catalogue id: "slide-puzzle"
  // stores under "slide_puzzle", while "grid-memory" keeps its hyphen.
  const char* resultId;
  const char* titleCs;
  const char* titleEn;
  // Not to be read off the titles: "flappy" has the same title twice with false here, while
  // "snake" has the same title twice with true.
  bool keepsLanguage;
  const char* icon;
  // Compared with QColor::rgba(), which includes the alpha byte, so a new row needs the leading
  // 0xFF of an opaque colour.
  QRgb color;
};

// What each page shows, as the games have always shown it.
const ShownIdentity kShown[] = {
    {"pexeso", "pexeso", "Pexeso", "Memory", false, "grid_view_rounded", 0xFF009688},
    {"slide-puzzle", "slide_puzzle", "Posuvné puzzle", "Sliding Puzzle", false, "swipe",
     0xFF607D8B},
    {"jigsaw", "jigsaw", "Puzzle", "Jigsaw Puzzle", false, "extension", 0xFFFF5722},
    {"grid-memory", "grid-memory", "Mřížka paměti", "Grid Memory", false, "grid_on", 0xFF3F51B5},
    {"spot-it", "spot_it", "Rychlé hledání", "Spot It", false, "search", 0xFF3F51B5},
    {"bingo", "bingo", "Obrázkové bingo", "Picture Bingo", false, "apps", 0xFFFF9800},
    {"falling-pairs", "falling_pairs", "Padající dvojice", "Falling Pairs", false, "arrow_downward",
     0xFF4CAF50},
    {"mosaic", "mosaic", "Mozaika", "Mosaic", false, "grid_view", 0xFF00BCD4},
    {"pixel-reveal", "pixel-reveal", "Odhal obraz", "Pixel Reveal", false, "blur_on", 0xFFFF9800},
    {"odd-one-out", "odd_one_out", "Vetřelec", "Odd One Out", false, "difference", 0xFF009688},
    {"shadow-match", "shadow-match", "Stín", "Shadow Match", false, "hide_image", 0xFF673AB7},
    {"swipe-sort", "swipe-sort", "Třídění", "Swipe Sort", false, "swap_horiz", 0xFFE91E63},
    {"vanished", "vanished", "Co zmizelo?", "What Vanished?", false, "visibility_off", 0xFF9C27B0},
    {"flappy", "flappy", "Flappy Bird", "Flappy Bird", false, "flight", 0xFF03A9F4},
    {"cps", "cps", "Click Speed Test", "Click Speed Test", false, "ads_click", 0xFF2196F3},
    {"color-match", "color_match", "Color Match", "Color Match", false, "palette", 0xFF9C27B0},
    {"number-rush", "number_rush", "Number Rush", "Number Rush", false, "grid_on", 0xFFFF9800},
    {"simon-says", "simon_says", "Simon Says", "Simon Says", false, "touch_app", 0xFF673AB7},
    {"wordle", "wordle", "Wordle", "Wordle", false, "grid_on", 0xFF43A047},
    {"hangman", "hangman", "Šibenice", "Šibenice", false, "no_backpack", 0xFF795548},
    {"anagram", "anagram", "Anagram", "Anagram", true, "shuffle", 0xFF673AB7},
    {"word-lottery", "word_lottery", "Slovní losování", "Word Lottery", false, "text_fields",
     0xFF9C27B0},
    {"typing-race", "typing-race", "Rychlé psaní", "Typing Race", false, "keyboard", 0xFF009688},
    {"sudoku", "sudoku", "Sudoku", "Sudoku", false, "grid_4x4", 0xFF009688},
    {"minesweeper", "minesweeper", "Hledání min", "Hledání min", true, "grid_on", 0xFF607D8B},
    {"lights-out", "lights_out", "Zhasni!", "Zhasni!", true, "lightbulb", 0xFFFFC107},
    {"2048", "2048", "2048", "2048", false, "grid_view", 0xFFFF5722},
    {"nonogram", "nonogram", "Picross", "Picross", false, "grid_3x3", 0xFF795548},
    {"pipe-connect", "pipe-connect", "Trubky", "Pipes", false, "device_hub", 0xFFFF5722},
    {"tents-trees", "tents_trees", "Stany a stromy", "Stany a stromy", true, "park", 0xFF4CAF50},
    {"planarity", "planarity", "Planarity", "Planarity", false, "device_hub", 0xFF3F51B5},
    {"map-tiles", "map_tiles", "Mapové dlaždice", "Mapové dlaždice", true, "map", 0xFF009688},
    {"snake", "snake", "Snake", "Snake", true, "pest_control", 0xFF4CAF50},
    {"match3", "match3", "Trojice", "Match 3", false, "auto_awesome_mosaic", 0xFFE91E63},
    {"riruziru", "riruziru", "Riruziru", "Riruziru", true, "directions_car", 0xFF795548},
    {"bludiste", "bludiste", "Kuličkový labyrint", "Kuličkový labyrint", true, "sports_esports",
     0xFF3F51B5},
    {"prak", "prak", "Prak", "Prak", true, "sports_baseball", 0xFFF57C00},
    {"rovnovaha", "rovnovaha", "Rovnováha", "Rovnováha", true, "two_wheeler", 0xFF388E3C},
    {"kuzelky", "kuzelky", "Kuželky", "Kuželky", true, "sports_baseball", 0xFF8B0000},
    {"veda-vozeda", "veda-vozeda", "Dado-ridize", "Dado-ridize", true, "directions_car",
     0xFFFF5722},
};

// Scans the table from the top and gives the first row with this id, or null when there is none.
// The pointer leads into the static table, so it stays valid for the whole run.
const ShownIdentity* shownIdentity(const QString& catalogueId) {
  for (const ShownIdentity& row : kShown)
    if (QString::fromUtf8(row.catalogueId) == catalogueId) return &row;
  return nullptr;
}

class GamePageIdentity : public ::testing::Test {
 protected:
  // The locale is set through a static call and outlives the test, which ends its loop in English.
  // Resetting it here rather than in the test body also covers an ASSERT that leaves the body
  // early.
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(GamePageIdentity, EveryRegisteredGameShowsItsIdsTitleIconAndColour) {
  // A set of ids rather than a counter, so an id listed twice in the registry still counts once
  // against the table.
  QSet<QString> checked;
  for (const ArcadeGameEntry& entry : builtInArcadeGames()) {
    // Such an entry is neither compared nor counted. A row added for it in the table would make
    // the size check at the end fail.
    if (entry.ownPage) continue;
    // Names the game in each failure below, since the same expectations run for all of them.
    SCOPED_TRACE(entry.catalogueId.toStdString());
    const ShownIdentity* row = shownIdentity(entry.catalogueId);
    // Guards the dereferences that follow. An ASSERT leaves the whole test, so the games after the
    // first one without a row are not compared in that run.
    ASSERT_NE(row, nullptr) << "a registered game without a row of what its page shows";
    const std::unique_ptr<ArcadeGamePlugin> game = makeArcadeGamePlugin(entry.catalogueId);
    ASSERT_NE(game, nullptr);
    checked << entry.catalogueId;

    // Compared as standard strings, so that a failure prints the texts.
    const std::string resultId = row->resultId;
    EXPECT_EQ(game->resultGameId().toStdString(), resultId);
    EXPECT_EQ(game->leaderboardGameId().toStdString(), resultId);
    EXPECT_EQ(game->savedGameId().toStdString(), resultId);
    EXPECT_EQ(game->icon().toStdString(), row->icon);
    EXPECT_EQ(game->color().rgba(), row->color);
    EXPECT_EQ(game->titleKeepsLanguage(), row->keepsLanguage);
    // Both titles are asked of the same plug-in object after each switch, so a title must be
    // looked up when it is requested. One fixed at construction would fail for "mosaic", which has
    // to answer "Mozaika" and then "Mosaic".
    AppLocalizations::setLocale(QStringLiteral("cs"));
    EXPECT_EQ(game->title().toStdString(), row->titleCs);
    AppLocalizations::setLocale(QStringLiteral("en"));
    EXPECT_EQ(game->title().toStdString(), row->titleEn);
  }
  // Every row stands for a game still registered.
  EXPECT_EQ(checked.size(), int(std::size(kShown)));
}

}  // namespace
