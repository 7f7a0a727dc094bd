// The typing race on the game page with its words drawn from a scripted server: a space or Enter
// submitting, the race ending when the words or the seconds run out, its stored result and
// dialog, the five-word minimum, and the drawing that stops at the first word that cannot be had.

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "screens/games/words/typing_race_plugin.h"
#include "widgets/common/dialogs.h"
#include "word_games_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::waitUntil;

const QString kRacePool = QStringLiteral("/api/v2/words/pool");

class TypingRacePageTest : public WordGamesPageTest {
 protected:
  ArcadeGamePage* startRace(TypingRacePlugin*& game, const Json& words,
                            const char* variant = "easy") {
    server.on("GET", kRacePool, reply(200, {{"words", words}}));
    ArcadeGamePage* page = open(game, "/home/games/typing-race", pools.get());
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    game->selectVariant(QString::fromLatin1(variant));
    game->requestStart();
    return page;
  }
  // Only the test's ticks count: the real second is put out of reach.
  static void park(TypingRacePlugin* game) { game->clock()->setInterval(24 * 3600 * 1000); }
  static QString current(TypingRacePlugin* game) {
    return game->game()->currentWord().value_or(QString());
  }
  // As a keyboard types it (QTest's key clicks carry only Latin-1 letters, not Ř or ů).
  static void type(TypingRacePlugin* game, const QString& text) {
    game->field()->setText(game->field()->text() + text);
  }
};

TEST_F(TypingRacePageTest, ASpaceOrEnterSubmitsAndTheLastWordEndsTheRaceAtOnce) {
  TypingRacePlugin* game = nullptr;
  ArcadeGamePage* page = startRace(game, {"Řeka", "most", "žába", "koza", "dům"});
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  park(game);
  EXPECT_EQ(game->game()->words().size(), 5);
  EXPECT_EQ(game->remainingSeconds(), 60);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce krátká slova  |  0 slov  |  60s"));
  // A lone space stays in the field and submits nothing.
  type(game, QStringLiteral(" "));
  EXPECT_EQ(game->field()->text(), QStringLiteral(" "));
  EXPECT_EQ(game->game()->currentIndex(), 0);
  game->field()->clear();
  // Other capitals count, then a space submits.
  type(game, current(game).toUpper() + QStringLiteral(" "));
  EXPECT_EQ(game->game()->correct(), 1);
  EXPECT_TRUE(game->field()->text().isEmpty());
  // Another diacritic is a wrong word; Enter submits too.
  QString wrong = current(game);
  wrong.replace(u'á', u'a').replace(u'ů', u'u').replace(u'o', u'ó').replace(u'a', u'á');
  type(game, wrong);
  QTest::keyClick(game->field(), Qt::Key_Return);
  EXPECT_EQ(game->game()->wrong(), 1);
  EXPECT_EQ(game->countersLabel()->text(), QStringLiteral("1 ✓  1 ✗"));
  type(game, current(game) + QStringLiteral(" "));
  type(game, current(game) + QStringLiteral(" "));
  EXPECT_TRUE(page->isPlaying());
  type(game, current(game) + QStringLiteral(" "));
  // All words within the first second: the race is over at once, at 0 words a minute.
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return history("typing-race", "easy").size() == 1; }));
  const auto result = history("typing-race", "easy").first();
  EXPECT_EQ(result->score, 4 * 10 - 1);
  EXPECT_EQ(result->playTimeSeconds, 0);
  EXPECT_EQ(result->metadata.dump(), R"({"wpm":0,"accuracy":80,"correct":4,"variant":"easy"})");
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* shown = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title(), QStringLiteral("Rychlé psaní"));
  QStringList details;
  for (auto* line : shown->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
    details << line->text();
  EXPECT_EQ(details, (QStringList{QStringLiteral("0 slov/min"), QStringLiteral("Přesnost 80 %"),
                                  QStringLiteral("Čas: 00:00")}));
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("39 bodů  •  0 slov/min"));
}

TEST_F(TypingRacePageTest, WhenTimeRunsOutTheWordOnScreenCountsNeitherWay) {
  TypingRacePlugin* game = nullptr;
  ArcadeGamePage* page = startRace(game, {"les", "pes", "kos", "sůl", "led", "had"});
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  park(game);
  for (int i = 0; i < 3; ++i) type(game, QStringLiteral("xyz "));
  type(game, QStringLiteral("half"));
  for (int second = 1; second < 60; ++second) game->tick();
  EXPECT_TRUE(page->isPlaying());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce krátká slova  |  0 slov  |  1s"));
  game->tick();
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return history("typing-race", "easy").size() == 1; }));
  const auto result = history("typing-race", "easy").first();
  EXPECT_EQ(result->score, -3);
  EXPECT_EQ(result->playTimeSeconds, 60);
  EXPECT_EQ(result->metadata.dump(), R"({"wpm":0,"accuracy":0,"correct":0,"variant":"easy"})");
  // "Nová hra" forgets the race: the variants show again.
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  for (auto* button : dialog()->findChildren<QPushButton*>())
    if (button->text() == u"Nová hra") button->click();
  ASSERT_TRUE(waitUntil([game] { return !game->game().has_value(); }));
  EXPECT_TRUE(game->selector()->isVisibleTo(game->panel()->window()));
}

TEST_F(TypingRacePageTest, FewerThanFiveDistinctWordsGiveTheErrorAndFiveARace) {
  const struct {
    Json words;
    bool race;
  } cases[] = {{Json::array({"les", "pes", "kos", "sůl"}), false},
               {Json::array({"les", "pes", "kos", "sůl", "led"}), true}};
  for (const auto& c : cases) {
    preferences->values().clear();
    TypingRacePlugin* game = nullptr;
    ArcadeGamePage* page = startRace(game, c.words);
    ASSERT_TRUE(
        waitUntil([game] { return !game->isLoading() && (game->game() || game->error()); }));
    EXPECT_EQ(page->isPlaying(), c.race) << c.words.dump();
    if (c.race) {
      EXPECT_EQ(game->game()->words().size(), 5);
    } else {
      EXPECT_EQ(game->error(),
                QStringLiteral("Nelze načíst slova — zkus to znovu po připojení k internetu"));
      EXPECT_TRUE(game->errorLabel()->isVisibleTo(page));
    }
    leave();
  }
}

TEST_F(TypingRacePageTest, OfflineTheDrawingStopsAtTheFirstWordThatCannotBeHad) {
  TypingRacePlugin* game = nullptr;
  server.on("GET", kRacePool, reply(500, {{"error", "down"}}));
  ArcadeGamePage* page = open(game, "/home/games/typing-race", pools.get());
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->requestStart();
  ASSERT_TRUE(waitUntil([game] { return game->error().has_value(); }));
  // One draw: its background refill and its own fetch, not forty of each.
  EXPECT_LE(server.count("GET", kRacePool), 2);
  EXPECT_FALSE(page->hasGame());
}

TEST_F(TypingRacePageTest, AChosenVariantDrawsItsLengthsAndLeadsTheBoard) {
  TypingRacePlugin* game = nullptr;
  ArcadeGamePage* page = startRace(
      game, {"kamarád", "táborák", "ešus", "stanoviště", "pádlo", "batoh", "lodička"}, "medium");
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  park(game);
  EXPECT_TRUE(
      server.requestsTo("GET", kRacePool)
          .first()
          .target.contains(QStringLiteral("game=typing-race&count=50&min_length=5&max_length=9")));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("medium"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("medium"));
  // Only the words of the range come from the pool.
  for (const QString& word : game->game()->words()) {
    EXPECT_GE(word.size(), 5);
    EXPECT_LE(word.size(), 9);
  }
  EXPECT_EQ(game->remainingSeconds(), 90);
}

}  // namespace
