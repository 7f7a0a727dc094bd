// The stat chips above the word games' boards: each value and caption in its game's sizes, and
// the captions in the current language, written again when the language changes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "screens/games/words/anagram_plugin.h"
#include "screens/games/words/hangman_plugin.h"
#include "screens/games/words/word_lottery_plugin.h"
#include "support/wait_until.h"

namespace {

using testing_support::waitUntil;

// Builds each word game's plugin from a table, takes its view and finds the stat labels in it by
// object name. Fonts, role and Czech captions are read straight after the build. The locale then
// turns to English while the same view lives on, so the second pass shows that existing labels are
// rewritten. The locale is shared by the whole process, so the fixture and the loop both set it.
struct StatChipShown {
  const char* name;
  int valueSize;
  int captionSize;
  const char* captionCs;
  const char* captionEn;
};

struct StatChipsOfGame {
  const char* game;
  // A factory rather than a plugin, because the table is static and the test needs a new plugin it
  // can destroy. The services are passed as null, since the test only builds the view and starts
  // no game.
  std::function<std::unique_ptr<ArcadeGamePlugin>()> make;
  std::vector<StatChipShown> chips;
};

const std::vector<StatChipsOfGame>& statChipsOfGames() {
  static const std::vector<StatChipsOfGame> rows = {
      {"anagram",
       [] { return std::make_unique<AnagramPlugin>(nullptr); },
       {{"anagramTime", 22, 11, "Čas", "Time"},
        {"anagramPoolCount", 18, 11, "Zbývá v zásobníku", "Remaining in pool"},
        {"anagramLength", 18, 11, "Délka slova", "Word length"}}},
      {"hangman",
       [] { return std::make_unique<HangmanPlugin>(nullptr, nullptr); },
       {{"hangmanWrong", 16, 11, "Špatně", "Wrong"},
        {"hangmanTime", 16, 11, "Čas", "Time"},
        {"hangmanScore", 16, 11, "Skóre", "Score"}}},
      {"word lottery",
       [] { return std::make_unique<WordLotteryPlugin>(nullptr); },
       {{"wordLotteryRemaining", 24, 12, "Zbývá", "Remaining"},
        {"wordLotteryWords", 24, 12, "Slova", "Words"},
        {"wordLotteryPoints", 24, 12, "Body", "Points"}}},
  };
  return rows;
}

class WordStatChips : public ::testing::Test {
 protected:
  void SetUp() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
  void TearDown() override {
    // The test body ends in English, so Czech is put back for whatever runs next in this process.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    QCoreApplication::sendPostedEvents();
  }
};

QLabel* statChipLabel(QWidget* view, const QString& name) { return view->findChild<QLabel*>(name); }

TEST_F(WordStatChips, SizesAndCaptionsFollowingTheLanguage) {
  for (const StatChipsOfGame& row : statChipsOfGames()) {
    SCOPED_TRACE(row.game);
    // The previous row left the locale in English; without this, the next game's first captions
    // would be compared in the wrong language.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    QCoreApplication::sendPostedEvents();
    const std::unique_ptr<ArcadeGamePlugin> game = row.make();
    // The page owns the view once asked for; here the test does, and lets it go first.
    const std::unique_ptr<QWidget> view(game->view());
    for (const StatChipShown& chip : row.chips) {
      SCOPED_TRACE(chip.name);
      const QString name = QString::fromLatin1(chip.name);
      QLabel* value = statChipLabel(view.get(), name);
      // A caption's object name is its value's name plus a suffix: "anagramTime" goes with
      // "anagramTimeCaption".
      QLabel* caption = statChipLabel(view.get(), name + QStringLiteral("Caption"));
      ASSERT_NE(value, nullptr);
      ASSERT_NE(caption, nullptr);
      // pixelSize() is -1 for a font set in points, so this also requires the size to be given in
      // pixels.
      EXPECT_EQ(value->font().pixelSize(), chip.valueSize);
      EXPECT_TRUE(value->font().bold());
      EXPECT_EQ(caption->font().pixelSize(), chip.captionSize);
      EXPECT_FALSE(caption->font().bold());
      EXPECT_EQ(caption->property("role").toString(), QStringLiteral("secondary"));
      EXPECT_EQ(caption->text().toStdString(), chip.captionCs);
    }
    AppLocalizations::setLocale(QStringLiteral("en"));
    for (const StatChipShown& chip : row.chips) {
      SCOPED_TRACE(chip.name);
      const QPointer<QLabel> caption =
          statChipLabel(view.get(), QString::fromLatin1(chip.name) + QStringLiteral("Caption"));
      const QString english = QString::fromUtf8(chip.captionEn);
      // Polled rather than compared at once, so a caption rewritten through the event loop also
      // passes.
      EXPECT_TRUE(waitUntil([caption, english] { return caption && caption->text() == english; }))
          << caption->text().toStdString();
    }
  }
}

}  // namespace
