// The help table: its entries in order, exact lookups and the entries without controls.

#include <gtest/gtest.h>

#include "game_logic/arcade/typing_race/typing_race_logic.h"
#include "models/arcade/game_help_data.h"

namespace {

TEST(GameHelpData, TheTableAndItsLookups) {
  // The order is compared as well as the ids, so a new entry in the table needs its id here in the
  // same place.
  const QStringList ids = {"snake",        "flappy",       "2048",
                           "minesweeper",  "lights_out",   "color_match",
                           "tents_trees",  "wordle",       "cps",
                           "number_rush",  "word_lottery", "map_tiles",
                           "hangman",      "sudoku",       "planarity",
                           "alchemy",      "simon_says",   "chess",
                           "piskvorky",    "battleship",   "logik",
                           "dama",         "dama_czech",   "reversi",
                           "mlyn",         "vlci_ovce",    "clovece_nezlob_se",
                           "prsi",         "uno",          "poker",
                           "spot_it",      "vanished",     "odd_one_out",
                           "slide_puzzle", "bingo",        "falling_pairs",
                           "jigsaw",       "pexeso",       "match3",
                           "grid-memory",  "shadow-match", "typing-race",
                           "pixel-reveal", "mosaic",       "pipe-connect"};
  QStringList got;
  for (const GameHelpData& entry : GameHelpData::all()) got << entry.id;
  EXPECT_EQ(got, ids);

  // Ids are matched as they stand, with no change of case or separator: "lights-out" is not
  // "lights_out", even though other ids such as "grid-memory" do use a hyphen. A miss gives a null
  // pointer, not an empty entry.
  for (const char* missing : {"nonogram", "Snake", "", "lights-out"})
    EXPECT_EQ(GameHelpData::forGame(QString::fromUtf8(missing)), nullptr) << missing;
  const GameHelpData* snake = GameHelpData::forGame(QStringLiteral("snake"));
  // An ASSERT, here and after the lookups below, because the lines that follow dereference the
  // pointer.
  ASSERT_NE(snake, nullptr);
  EXPECT_EQ(snake->title, QStringLiteral("Snake"));

  QStringList withoutControls;
  for (const GameHelpData& entry : GameHelpData::all())
    if (!entry.controls) withoutControls << entry.id;
  // The controls text is optional, and these three entries have none, so code that shows the help
  // has to check before it dereferences.
  EXPECT_EQ(withoutControls, (QStringList{"lights_out", "color_match", "number_rush"}));

  const GameHelpData* game2048 = GameHelpData::forGame(QStringLiteral("2048"));
  ASSERT_NE(game2048, nullptr);
  EXPECT_EQ(game2048->intro,
            QStringLiteral("Šoupej dlaždice a spoj je, dokud nedosáhneš čísla 2048."));
  // Checked before indexing, so a shortened list fails here and is not read past its end.
  ASSERT_EQ(game2048->rules.size(), 5);
  EXPECT_EQ(game2048->rules[1],
            QStringLiteral("Dvě stejné dlaždice se při srážce sloučí v jednu (součet)."));
  // Can be dereferenced because "2048" is not among the entries without controls listed above.
  EXPECT_EQ(*game2048->controls,
            QStringLiteral("Přejeď prstem na herní ploše pro zvolení směru pohybu."));
  const GameHelpData* vlci = GameHelpData::forGame(QStringLiteral("vlci_ovce"));
  ASSERT_NE(vlci, nullptr);
  // The button's name opens with the low Czech quote and closes with a straight one, and the
  // comparison is exact about both.
  EXPECT_TRUE(vlci->controls->endsWith(QStringLiteral("tlačítkem „Ukončit tah\".")))
      << vlci->controls->toStdString();
  EXPECT_EQ(GameHelpData::forGame(QStringLiteral("match3"))->rules.size(), 12);
  // Colour match is about one tile lighter or darker, not the ink of a word.
  const GameHelpData* colors = GameHelpData::forGame(QStringLiteral("color_match"));
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->title, QStringLiteral("Color Match"));
  EXPECT_EQ(colors->intro, QStringLiteral("Najdi čtvereček, který je o kousek světlejší nebo "
                                          "tmavší než ostatní."));
  // Joined into one text, so the words below may stand in whichever rule and can move between
  // rules without breaking the test.
  const QString rules = colors->rules.join(u' ');
  for (const char* word : {"světlejší nebo tmavší", "levelu", "mřížka", "život"})
    EXPECT_TRUE(rules.contains(QString::fromUtf8(word))) << word;
  // These are partly stems, so "písm" also catches písmeno and písmo. The match is case-sensitive:
  // "BARV" rules out only the capitals. The introduction is searched here too, unlike for the
  // required words.
  for (const char* word : {"slovo", "písm", "BARV", "čas"})
    EXPECT_FALSE((colors->intro + rules).contains(QString::fromUtf8(word))) << word;
  // A missed piece stays where it was dropped, to be dragged again; it does not go back to the
  // tray.
  const GameHelpData* jigsaw = GameHelpData::forGame(QStringLiteral("jigsaw"));
  ASSERT_NE(jigsaw, nullptr);
  ASSERT_EQ(jigsaw->rules.size(), 7);
  // Compared as std::string, which gtest prints as text when the two differ.
  EXPECT_EQ(jigsaw->rules[3].toStdString(),
            QStringLiteral("Chybné umístění se počítá jako chyba a dílek zůstane ležet na ploše, "
                           "odkud ho můžeš přetáhnout znovu.")
                .toStdString());
  // Grid memory judges a round only after its last tap, and a wrong round ends the game; falling
  // pairs shows the previous picture above the play area.
  const GameHelpData* grid = GameHelpData::forGame(QStringLiteral("grid-memory"));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rules.size(), 6);
  // Index 2 is the third rule. The position is fixed along with the wording, so reordering the
  // rules fails here too.
  EXPECT_EQ(grid->rules[2].toStdString(),
            QStringLiteral("Kolo se vyhodnotí, až klepneš na tolik buněk, kolik jich svítilo; "
                           "špatná buňka = konec hry.")
                .toStdString());
  const GameHelpData* falling = GameHelpData::forGame(QStringLiteral("falling_pairs"));
  ASSERT_NE(falling, nullptr);
  ASSERT_EQ(falling->rules.size(), 6);
  EXPECT_EQ(falling->rules[1].toStdString(), "Nad hrací plochou vidíš předchozí obrázek.");
  // Shadow match scores a flat 100 for a right answer, however fast it comes.
  const GameHelpData* shadow = GameHelpData::forGame(QStringLiteral("shadow-match"));
  ASSERT_NE(shadow, nullptr);
  ASSERT_EQ(shadow->rules.size(), 6);
  EXPECT_EQ(shadow->rules[3].toStdString(),
            "Správná odpověď = 100 bodů, špatná odpověď nebo vypršený čas = 0 bodů.");
  // "Rychleji" means faster; no rule may suggest that a quick answer earns more than the flat
  // score.
  for (const QString& rule : shadow->rules)
    EXPECT_FALSE(rule.contains(QStringLiteral("rychleji"))) << rule.toStdString();
}

// Ties the help texts to what the games do, so that a change to a button, a score or a variant has
// to be followed in the help.
TEST(GameHelpData, TheWordGamesRulesTellWhatTheGamesDo) {
  // The word lottery's button is "OK".
  const GameHelpData* lottery = GameHelpData::forGame(QStringLiteral("word_lottery"));
  ASSERT_NE(lottery, nullptr);
  EXPECT_TRUE(lottery->controls->contains(QStringLiteral("tlačítkem OK.")));
  // "Přidat" means "Add"; the help must not name a button by that word.
  EXPECT_FALSE(lottery->controls->contains(QStringLiteral("Přidat")));
  // The typing race: ten points a right word, one off a wrong one, and the variants' own lengths.
  const GameHelpData* race = GameHelpData::forGame(QStringLiteral("typing-race"));
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->rules[2], QStringLiteral("Správné slovo = 10 bodů, špatné stojí 1 bod; pak se "
                                           "zobrazí další."));
  // One rule lists the word lengths and the time limits of all variants, so the loop looks for
  // each of them in this single text.
  const QString lengths = race->rules[5];
  // The numbers come from the game's own variant table and are not repeated here. Changing a
  // variant there without rewriting the help fails this test.
  for (const TypingRaceVariant& variant : TypingRaceVariant::all()) {
    // The first arg() fills %1 with the shortest length and the second fills %2 with the longest,
    // so lengths 3 and 5 would give "3–5 znaků". The dash is an en dash, and a hyphen in the help
    // text would not match.
    const QString range =
        QStringLiteral("%1–%2 znaků").arg(variant.minLength).arg(variant.maxLength);
    EXPECT_TRUE(lengths.contains(range)) << range.toStdString();
    EXPECT_TRUE(lengths.contains(QStringLiteral("%1 s").arg(variant.seconds))) << variant.seconds;
  }
}

}  // namespace
