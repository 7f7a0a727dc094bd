// Anagram on the game page with its real word service over a scripted server: a wrong and a right
// answer with their marks, saving at every second and tap, the resumed game with its seconds, the
// once-a-day daily word, the two snack bars when no word comes, and the leaderboard of the
// variant the tab shows.

#include <QLabel>
#include <QStackedWidget>
#include <algorithm>

#include "data/word_lists.h"
#include "screens/games/words/anagram_plugin.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/theme.h"
#include "word_games_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::waitUntil;

const QString kAnagramPool = QStringLiteral("/api/v2/words/pool");
const QString kAnagramDaily = QStringLiteral("/api/v2/words/daily");

class AnagramPageTest : public WordGamesPageTest {
 protected:
  ArcadeGamePage* openAnagram(AnagramPlugin*& game) {
    ArcadeGamePage* page = open(game, "/home/games/anagram", pools.get());
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  void startWith(ArcadeGamePage* page, AnagramPlugin* game, const char* variant) {
    game->selectVariant(QString::fromLatin1(variant));
    game->requestStart();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
    park(game);
  }
  // Only the test's ticks count: the real second is put out of reach.
  static void park(AnagramPlugin* game) { game->clock()->setInterval(24 * 3600 * 1000); }
  // Taps the pool letters that spell `word` in order.
  static void spell(AnagramPlugin* game, const QString& word) {
    for (const QString& letter : AnagramGame::splitLetters(word))
      game->tapFromPool(int(game->game()->pool().indexOf(letter)));
  }
  // Fills the answer in the pool's order, which never spells the word.
  static void fillWrong(AnagramPlugin* game) {
    while (!game->game()->pool().isEmpty()) game->tapFromPool(0);
  }
  std::optional<AnagramGame> savedGame(const char* variant) const {
    const auto kept = saved("anagram", variant);
    if (!kept) return std::nullopt;
    return AnagramGame::fromJson(kept->stateJson);
  }
};

TEST_F(AnagramPageTest, AWrongAnswerIsMarkedUntilTheNextTapAndARightOneWinsInTheTab) {
  server.on("GET", kAnagramPool, reply(200, {{"words", {"liška"}}}));
  AnagramPlugin* game = nullptr;
  ArcadeGamePage* page = openAnagram(game);
  startWith(page, game, "easy");
  EXPECT_EQ(game->game()->target(), QStringLiteral("liška"));
  EXPECT_NE(game->game()->pool().join(QString()), QStringLiteral("LIŠKA"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Složte slovo z přeházených písmen"));

  // "Potvrdit" only once the answer is as long as the word.
  game->tapFromPool(0);
  EXPECT_FALSE(game->confirmButton()->isEnabled());
  fillWrong(game);
  EXPECT_TRUE(game->confirmButton()->isEnabled());
  QStringList before = game->game()->answer();
  game->confirmButton()->click();
  EXPECT_TRUE(game->isWrongAnswer());
  EXPECT_TRUE(game->answerBox()->property("wrong").toBool());
  EXPECT_TRUE(game->wrongLine()->isVisibleTo(page));
  EXPECT_TRUE(game->wrongLine()->text().contains(QStringLiteral("Špatně, zkus to znovu!")));
  EXPECT_TRUE(game->game()->answer().isEmpty());
  QStringList after = game->game()->pool();
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(page->isPlaying());
  // A reshuffle keeps the mark; the next letter tap clears it.
  game->reshuffle();
  EXPECT_TRUE(game->isWrongAnswer());
  game->tapFromPool(0);
  EXPECT_FALSE(game->isWrongAnswer());
  EXPECT_FALSE(game->wrongLine()->isVisibleTo(page));
  game->tapFromAnswer(0);

  for (int i = 0; i < 100; ++i) game->tick();
  spell(game, QStringLiteral("LIŠKA"));
  game->confirmButton()->click();
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return history("anagram", "easy").size() == 1; }));
  const auto result = history("anagram", "easy").first();
  EXPECT_EQ(result->score, 1000 - 200);
  EXPECT_EQ(result->playTimeSeconds, 100);
  const std::string metadata =
      "{\"won\":true,\"elapsed\":100,\"word\":\"liška\","
      "\"variant_label\":\"Lehká (4–5 písmen)\"}";
  EXPECT_EQ(result->metadata.dump(), metadata);
  // Shown in the game tab, inside the celebration; no dialog.
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(game->resultsView()->isVisibleTo(page));
  EXPECT_NE(game->resultsView()->findChild<GameResultCelebrationOverlay*>(), nullptr);
  EXPECT_EQ(game->resultsView()->findChild<QLabel*>(QStringLiteral("anagramResultScore"))->text(),
            QStringLiteral("800 bodů"));
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("800 bodů • LIŠKA"));
  EXPECT_EQ(game->historySubtitle(*result, QString()),
            QStringLiteral("Lehká (4–5 písmen) • 01:40"));
  ASSERT_TRUE(waitUntil([this] { return !saved("anagram", "easy"); }));
  // A tick after the end changes nothing.
  game->tick();
  EXPECT_EQ(game->game()->elapsedSeconds(), 100);
  // "Hrát znovu" shows the variant choice with the variant kept.
  game->resultsView()->findChild<QPushButton*>(QStringLiteral("anagramPlayAgain"))->click();
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(game->selectedVariant(), QStringLiteral("easy"));
}

TEST_F(AnagramPageTest, EveryTickTapAndPauseSavesAndTheGameResumesWithItsSeconds) {
  server.on("GET", kAnagramPool, reply(200, {{"words", {"letadlo"}}}));
  AnagramPlugin* game = nullptr;
  ArcadeGamePage* page = openAnagram(game);
  startWith(page, game, "medium");
  game->tick();
  ASSERT_TRUE(waitUntil(
      [this] { return savedGame("medium") && savedGame("medium")->elapsedSeconds() == 1; }));
  game->tapFromPool(2);
  ASSERT_TRUE(waitUntil(
      [this] { return savedGame("medium") && savedGame("medium")->answer().size() == 1; }));
  game->tapFromPool(0);
  ASSERT_TRUE(waitUntil(
      [this] { return savedGame("medium") && savedGame("medium")->answer().size() == 2; }));
  game->tapFromAnswer(0);
  ASSERT_TRUE(waitUntil(
      [this] { return savedGame("medium") && savedGame("medium")->answer().size() == 1; }));
  game->tick();
  game->tick();
  ASSERT_TRUE(waitUntil(
      [this] { return savedGame("medium") && savedGame("medium")->elapsedSeconds() == 3; }));
  // Pausing saves as well.
  testing_support::runTask(
      service->clearSavedGame(QStringLiteral("anagram"), QStringLiteral("medium")));
  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] { return savedGame("medium").has_value(); }));
  EXPECT_EQ(saved("anagram", "medium")->elapsedSeconds, 3);
  const QStringList pool = game->game()->pool();
  const QStringList answer = game->game()->answer();
  leave();

  AnagramPlugin* again = nullptr;
  ArcadeGamePage* reopened = open(again, "/home/games/anagram", pools.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const QString question = dialog()->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))->text();
  EXPECT_TRUE(question.startsWith(QStringLiteral("Máš rozehranou anagram (Střední (6–7 písmen))")))
      << question.toStdString();
  continueSaved();
  ASSERT_TRUE(waitUntil([reopened] { return reopened->isPlaying(); }));
  park(again);
  EXPECT_EQ(again->selectedVariant(), QStringLiteral("medium"));
  EXPECT_EQ(again->game()->elapsedSeconds(), 3);
  EXPECT_EQ(again->game()->pool(), pool);
  EXPECT_EQ(again->game()->answer(), answer);
  EXPECT_EQ(reopened->scaffold()->subtitle(), QStringLiteral("Složte slovo z přeházených písmen"));
  again->tick();
  EXPECT_EQ(again->game()->elapsedSeconds(), 4);
}

TEST_F(AnagramPageTest, TheDailyWordIsOnlineOnlyAndOncePlayedTodayItsChoiceShuts) {
  server.on("GET", kAnagramDaily, reply(500, {{"error", "down"}}));
  AnagramPlugin* game = nullptr;
  ArcadeGamePage* page = openAnagram(game);
  const ArcadeVariantChoice daily = choiceOf(game, QStringLiteral("daily"));
  EXPECT_EQ(daily.description, QStringLiteral("Pouze online"));
  EXPECT_FALSE(daily.disabled);
  EXPECT_EQ(choiceOf(game, QStringLiteral("hard")).description, std::nullopt);
  game->selectVariant(QStringLiteral("daily"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([this] { return snack() != nullptr; }));
  EXPECT_EQ(snackText(), QStringLiteral("Denní výzva vyžaduje připojení k internetu."));
  EXPECT_EQ(snack()->backgroundColor(), Theme::instance().colors().red700);
  EXPECT_FALSE(page->hasGame());
  EXPECT_TRUE(game->selector()->isVisibleTo(page));

  server.on("GET", kAnagramDaily, reply(200, {{"date", "2025-03-07"}, {"word", "houba"}}));
  game->requestStart();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(server.requestsTo("GET", kAnagramDaily).last().target,
            QStringLiteral("/api/v2/words/daily?game=anagram&pos=noun&min_length=4&max_length=8"));
  spell(game, QStringLiteral("HOUBA"));
  game->submit();
  ASSERT_TRUE(waitUntil([this] { return history("anagram", "daily").size() == 1; }));
  game->resultsView()->findChild<QPushButton*>(QStringLiteral("anagramPlayAgain"))->click();
  const ArcadeVariantChoice done = choiceOf(game, QStringLiteral("daily"));
  EXPECT_EQ(done.description, QStringLiteral("7. 3. 2025 • již odehráno"));
  EXPECT_TRUE(done.disabled);
  EXPECT_FALSE(game->selector()->buttonOf(QStringLiteral("daily"))->isEnabled());
  // Still selected, the daily choice starts the same word again and files a second result.
  EXPECT_EQ(game->selectedVariant(), QStringLiteral("daily"));
  ASSERT_TRUE(game->selector()->startButton()->isEnabled());
  game->selector()->startButton()->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->game()->target(), QStringLiteral("houba"));
  spell(game, QStringLiteral("HOUBA"));
  game->submit();
  ASSERT_TRUE(waitUntil([this] { return history("anagram", "daily").size() == 2; }));
  // Both sent before the stores go with the test.
  ASSERT_TRUE(waitUntil([this] {
    const auto results = history("anagram", "daily");
    return !scores->isSyncing() &&
           std::all_of(results.begin(), results.end(), [](const auto& r) { return r->synced; });
  }));
}

TEST_F(AnagramPageTest, APoolThatGivesNoWordSaysSoOnOrange) {
  // A stored pool whose only word is blank: the service hands it out, and it is no word.
  preferences->values().insert(QStringLiteral("words_pool_anagram_8_10_noun"),
                               QStringLiteral("[\" \"]"));
  server.on("GET", kAnagramPool, reply(500, {{"error", "down"}}));
  AnagramPlugin* game = nullptr;
  ArcadeGamePage* page = openAnagram(game);
  game->selectVariant(QStringLiteral("hard"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([this] { return snack() != nullptr; }));
  EXPECT_EQ(snackText(), QStringLiteral("Nepodařilo se načíst slovo. Zkus to znovu."));
  EXPECT_NE(snack()->backgroundColor(), Theme::instance().colors().red700);
  EXPECT_FALSE(page->hasGame());
  // Offline with the pool used up: a built-in word of the range.
  game->requestStart();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_TRUE(anagramFallbackWords(8, 10).contains(game->game()->target()));
}

TEST_F(AnagramPageTest, TheLeaderboardTabFetchesTheBoardItShows) {
  server.on("GET", QStringLiteral("/api/v2/arcade/leaderboard"),
            reply(200, {{"data", Json::array()}}));
  AnagramPlugin* game = nullptr;
  ArcadeGamePage* page = openAnagram(game);
  auto* switcher = page->findChild<ArcadeLeaderboardVariantSwitcher*>();
  ASSERT_NE(switcher, nullptr);
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("daily")), nullptr);
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("medium"))->text(), QStringLiteral("Střední"));
  // The daily word has no board: the tab names and fetches the easy one.
  game->selectVariant(QStringLiteral("daily"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
  page->scaffold()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil(
      [this] { return server.count("GET", QStringLiteral("/api/v2/arcade/leaderboard")) == 1; }));
  EXPECT_TRUE(server.requestsTo("GET", QStringLiteral("/api/v2/arcade/leaderboard"))
                  .last()
                  .target.contains(QStringLiteral("variant=easy")));
  EXPECT_TRUE(switcher->segmentOf(QStringLiteral("easy"))->isChecked());
  // The switcher selects its variant in the choice too, while no game is shown.
  switcher->segmentOf(QStringLiteral("hard"))->click();
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  ArcadeLeaderboardEntry entry;
  entry.score = 640;
  EXPECT_EQ(game->leaderboardScoreText(entry), QStringLiteral("640 b."));
}

}  // namespace
