// Simon says on the game page, its waits stepped by hand: the playback's timings per variant and
// its tones on each colour's voice, a tap's light and the pause after a round, a new game ending
// the old waits, the results view and the stored result, the game keeping its variant when the
// leaderboard's switcher moves, and taps of a burst that come after a round or a game ended.

#include <QLabel>

#include "platform/audio/fake_wav_player.h"
#include "reaction_page_fixture.h"
#include "screens/games/reaction/simon_says_plugin.h"
#include "screens/games/reaction/simon_says_tones.h"

namespace {

using namespace reaction_test;
using Phase = SimonSaysPlugin::Phase;

class SimonSaysPageTest : public ReactionPageTest {
 protected:
  void SetUp() override {
    ReactionPageTest::SetUp();
    WavPlayer::install(&sound);
  }
  void TearDown() override {
    ReactionPageTest::TearDown();
    WavPlayer::install(nullptr);
  }
  ArcadeGamePage* openSimon() {
    auto plugin = std::make_unique<SimonSaysPlugin>();
    game = plugin.get();
    ArcadeGamePage* page = openPage(std::move(plugin));
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  void startGame(const char* variant) {
    game->panelButton(QLatin1String(variant))->click();
    game->startButton()->click();
  }
  // Steps the waits until the player may tap, checking each wait's length.
  void playBack(int flashMs, int gapMs) {
    ASSERT_EQ(game->phase(), Phase::showingSequence);
    ASSERT_EQ(game->waitTimer()->interval(), 700);
    game->finishWait();
    for (int color : game->logic()->sequence()) {
      ASSERT_EQ(game->litColor(), color);
      ASSERT_EQ(game->waitTimer()->interval(), flashMs);
      game->finishWait();
      ASSERT_EQ(game->litColor(), -1);
      ASSERT_EQ(game->waitTimer()->interval(), gapMs);
      game->finishWait();
    }
    ASSERT_EQ(game->phase(), Phase::playerInput);
  }
  // Repeats the round, then waits through the tap's light and the pause to the next playback.
  void repeatRound(int flashMs, int gapMs) {
    playBack(flashMs, gapMs);
    for (int color : game->logic()->sequence()) game->tapColor(color);
    game->finishWait();
    ASSERT_EQ(game->phase(), Phase::success);
    game->finishWait();
  }
  int wrongColor() const {
    const int due = game->logic()->sequence()[game->logic()->inputIndex()];
    return (due + 1) % game->logic()->variant().colorCount;
  }
  FakeWavPlayer sound;
  SimonSaysPlugin* game = nullptr;
};

TEST_F(SimonSaysPageTest, PlaybackTimingsAndTonesOfEachVariant) {
  ArcadeGamePage* page = openSimon();
  EXPECT_EQ(shown(page), game->preGameView());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Zopakuj sekvenci barev"));
  EXPECT_EQ(sound.voices, 6);
  const QList<QByteArray> tones = simonSaysTones();
  struct Case {
    const char* variant;
    int flash;
    int gap;
  };
  for (const Case& c : {Case{"easy", 800, 400}, Case{"normal", 500, 250}, Case{"hard", 300, 150}}) {
    SCOPED_TRACE(c.variant);
    if (page->hasGame()) game->playAgain();
    startGame(c.variant);
    ASSERT_TRUE(page->isPlaying());
    EXPECT_EQ(game->bannerText(), QStringLiteral("Sleduj sekvenci… (kolo 1)"));
    EXPECT_EQ(game->litColor(), -1) << "nothing lights before 700 ms";
    sound.voicePlays.clear();
    repeatRound(c.flash, c.gap);
    // Round 2 plays both colours from the start.
    playBack(c.flash, c.gap);
    const QList<int> sequence = game->logic()->sequence();
    ASSERT_EQ(sequence.size(), 2);
    // Round 1's colour, the player's tap of it, then round 2's two.
    QList<std::pair<int, QByteArray>> expected;
    for (int color : {sequence[0], sequence[0], sequence[0], sequence[1]})
      expected.append({color, tones[color]});
    EXPECT_EQ(sound.voicePlays, expected);
  }
}

TEST_F(SimonSaysPageTest, ATapLightsForItsMomentThenTheRoundPausesWithItsBanner) {
  ArcadeGamePage* page = openSimon();
  startGame("normal");
  playBack(500, 250);
  EXPECT_EQ(game->bannerText(), QStringLiteral("Tvůj tah! (kolo 1)"));
  const int color = game->logic()->sequence()[0];
  game->tapColor(color);
  EXPECT_EQ(game->litColor(), color);
  EXPECT_EQ(game->waitTimer()->interval(), 180);
  game->finishWait();
  EXPECT_EQ(game->litColor(), -1);
  EXPECT_EQ(game->phase(), Phase::success);
  EXPECT_EQ(game->bannerText(), QStringLiteral("Perfektní! Připrav se…"));
  EXPECT_EQ(game->waitTimer()->interval(), 800);
  // Taps while the pause shows or the sequence plays do nothing.
  game->tapColor(color);
  EXPECT_EQ(game->litColor(), -1);
  game->finishWait();
  EXPECT_EQ(game->phase(), Phase::showingSequence);
  EXPECT_EQ(game->bannerText(), QStringLiteral("Sleduj sekvenci… (kolo 2)"));
  game->tapColor(color);
  EXPECT_EQ(game->logic()->inputIndex(), 0);

  // A new game ends the old one's waits.
  page->startNewGame();
  EXPECT_EQ(game->logic()->round(), 1);
  EXPECT_EQ(game->waitTimer()->interval(), 700);
  game->finishWait();
  EXPECT_EQ(game->litColor(), game->logic()->sequence()[0]);
  EXPECT_EQ(game->logic()->round(), 1);
}

TEST_F(SimonSaysPageTest, TheResultsViewCountsTheRoundsAndTheResultIsStored) {
  ArcadeGamePage* page = openSimon();
  struct Case {
    int rounds;
    const char* line;
    const char* icon;
  };
  const Case cases[] = {{0, "Dokončeno 0 kol", "sentiment_neutral"},
                        {1, "Dokončeno 1 kolo", "sentiment_neutral"},
                        {2, "Dokončeno 2 kola", "sentiment_neutral"},
                        {4, "Dokončeno 4 kola", "sentiment_neutral"},
                        {5, "Dokončeno 5 kol", "star"},
                        {10, "Dokončeno 10 kol", "emoji_events"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rounds);
    startGame("hard");
    for (int r = 0; r < c.rounds; ++r) repeatRound(300, 150);
    playBack(300, 150);
    game->tapColor(wrongColor());
    EXPECT_TRUE(page->isPlaying()) << "the wrong colour lights first";
    game->finishWait();
    EXPECT_EQ(game->phase(), Phase::gameOver);
    EXPECT_EQ(game->resultTexts(), (QStringList{QStringLiteral("%1 bodů").arg(10 * c.rounds),
                                                QString::fromUtf8(c.line)}));
    EXPECT_EQ(game->resultIcon(), QLatin1String(c.icon));
    EXPECT_TRUE(game->againButton()->isVisibleTo(page));
    EXPECT_EQ(dialog(), nullptr) << "no result dialog";
    game->againButton()->click();
    EXPECT_EQ(shown(page), game->preGameView());
  }
  ASSERT_TRUE(waitUntil([this] { return results("simon_says", "hard").size() == 6; }));
  std::shared_ptr<ArcadeGameResult> five;
  for (const auto& result : results("simon_says", "hard"))
    if (result->score == 50) five = result;
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->score, 50);
  EXPECT_EQ(five->playTimeSeconds, 0);
  EXPECT_EQ(keysOf(five->metadata),
            (QStringList{"rounds_completed", "round_reached", "variant_label"}));
  EXPECT_EQ(five->metadata["rounds_completed"], 5);
  EXPECT_EQ(five->metadata["round_reached"], 6);
  EXPECT_EQ(five->metadata["variant_label"], "Expert — 6 barev, rychle");
  EXPECT_EQ(game->historyTitle(*five), QStringLiteral("50 bodů • 5 kol"));
  EXPECT_EQ(game->historySubtitle(*five, QStringLiteral("Expert")),
            QStringLiteral("Expert — 6 barev, rychle"));
  // The panel keeps the variant played.
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
}

TEST_F(SimonSaysPageTest, TheLeaderboardSwitcherLeavesTheRunningGameItsVariant) {
  ArcadeGamePage* page = openSimon();
  startGame("hard");
  auto* switcher = page->findChild<ArcadeLeaderboardVariantSwitcher*>();
  ASSERT_NE(switcher, nullptr);
  switcher->segmentOf(QStringLiteral("easy"))->click();
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  // Still six colours at the hard pace, and its colours 4 and 5 still have their buttons.
  EXPECT_EQ(game->logic()->variant().colorCount, 6);
  repeatRound(300, 150);
  playBack(300, 150);
  game->tapColor(wrongColor());
  game->finishWait();
  ASSERT_TRUE(waitUntil([this] { return results("simon_says", "hard").size() == 1; }));
  EXPECT_TRUE(results("simon_says", "easy").isEmpty());
  EXPECT_EQ(results("simon_says", "hard")[0]->metadata["variant_label"],
            "Expert — 6 barev, rychle");
}

TEST_F(SimonSaysPageTest, TapsOfABurstAfterACompleteRoundOrAWrongOneChangeNothing) {
  ArcadeGamePage* page = openSimon();
  startGame("normal");
  repeatRound(500, 250);
  playBack(500, 250);
  const QList<int> sequence = game->logic()->sequence();
  // The round's two colours and a third tap within the same 180 ms.
  game->tapColor(sequence[0]);
  game->tapColor(sequence[1]);
  game->tapColor(sequence[0]);
  EXPECT_EQ(game->logic()->inputIndex(), 2);
  EXPECT_FALSE(game->logic()->isOver());
  game->finishWait();
  EXPECT_EQ(game->phase(), Phase::success);
  game->finishWait();
  playBack(500, 250);
  // Two wrong taps in a burst end the game once.
  const int wrong = wrongColor();
  game->tapColor(wrong);
  game->tapColor(wrong);
  game->finishWait();
  game->finishWait();
  ASSERT_TRUE(waitUntil([this] { return results("simon_says", "normal").size() == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(results("simon_says", "normal").size(), 1);
  EXPECT_EQ(results("simon_says", "normal")[0]->score, 20);
  EXPECT_FALSE(page->isPlaying());
}

}  // namespace
