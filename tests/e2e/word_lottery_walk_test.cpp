// A leader's word lottery in the real application against the stand-in server: a game left with
// nine letters is resumed from the games route, words go in by the keyboard and the "OK" button,
// the countdown runs out, the stand-in's dictionary judges the words, and the result goes to the
// server's leaderboard as validated; then a game whose verdict has a score that is no integer is
// stored with the client's own score, marked as not verified.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

#include "devserver/words/czech_words.h"
#include "models/arcade/arcade_records.h"
#include "navigation/router.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/words/word_lottery_plugin.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "support/served_app.h"
#include "widgets/common/modal_overlay.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

// The verdict comes with the stand-in's answer, and at the latest when the client's request gives
// up (its connection and answer limits, 30 s each) and the client scores the words itself: a wait
// for the verdict ends with one or the other, however slow the machine.
constexpr int kVerdictWaitMs = 75000;
// Every other step (a page, the resume question, a stored result, a request of the test's own)
// waits for its own sign as long as a sanitized build on two loaded cores may need; it ends as
// soon as the sign is there.
constexpr int kStepWaitMs = 60000;
constexpr std::chrono::milliseconds kStepWait(kStepWaitMs);

class WordLotteryWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in reads its dictionary on first use, on this thread: read now, before the game,
    // rather than inside the wait for the verdict.
    devserver::CzechWords::instance();
    serveAppFrom(server, app);
  }
  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  // A game of the letters with `remaining` of 180 seconds left, saved as the page saves it, then
  // resumed from the games route.
  WordLotteryPlugin* resumeFromRoute(const QString& letters, int remaining) {
    QStringList tiles;
    for (const QChar letter : letters) tiles << QString(letter);
    WordLotteryGame left = WordLotteryGame::withLetters(tiles, 180);
    left.setRemainingSeconds(remaining);
    runTask(app.context->arcadeScores()->saveGameState(std::make_shared<ArcadeSavedGame>(
                QStringLiteral("word_lottery"), QStringLiteral("9_3min"), left.toJson(), 0,
                180 - remaining, QDateTime::currentDateTime())),
            kStepWait);
    app.window->router()->push(QStringLiteral("/home/games/word-lottery"));
    auto* page = app.waitForPage<ArcadeGamePage>(kStepWaitMs);
    if (!page) return nullptr;
    auto* game = qobject_cast<WordLotteryPlugin*>(page->plugin());
    EXPECT_TRUE(waitUntil([this] { return ModalOverlay::topmost(app.window.get()) != nullptr; },
                          kStepWaitMs));
    auto* resume = ModalOverlay::topmost(app.window.get())
                       ->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"));
    if (!resume) return nullptr;
    resume->click();
    EXPECT_TRUE(waitUntil([page] { return page->isPlaying(); }, kStepWaitMs));
    return game;
  }
  static void type(WordLotteryPlugin* game, const QString& word, bool byButton) {
    QTest::keyClicks(game->entry(), word);
    if (byButton) {
      game->okButton()->click();
    } else {
      QTest::keyClick(game->entry(), Qt::Key_Return);
    }
  }
  static QString label(WordLotteryPlugin* game, const char* name) {
    auto* found = game->resultsView()->findChild<QLabel*>(QString::fromLatin1(name));
    return found ? found->text() : QString();
  }
  void pop() {
    app.window->router()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(WordLotteryWalkTest, TheStandInJudgesTheWordsAndTheResultReachesTheLeaderboard) {
  app.start();
  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo")),
      kStepWait));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"), kStepWaitMs))
      << app.location().toStdString();
  WordLotteryPlugin* game = resumeFromRoute(QStringLiteral("LESKTOAAŘ"), 3);
  ASSERT_NE(game, nullptr);
  type(game, QStringLiteral("les"), false);
  type(game, QStringLiteral("lesk"), true);
  type(game, QStringLiteral("stolek"), false);
  type(game, QStringLiteral("losat"), true);  // made of the letters, but no word
  ASSERT_EQ(game->game()->foundWords().size(), 4);
  ASSERT_TRUE(waitUntil([game] { return !game->isPlaying(); }, kStepWaitMs));
  ASSERT_TRUE(waitUntil([game] { return game->verdict().has_value(); }, kVerdictWaitMs));
  ASSERT_TRUE(game->verdict()->serverValidated);
  EXPECT_EQ(game->verdict()->validWords,
            (QStringList{QStringLiteral("LES"), QStringLiteral("LESK"), QStringLiteral("STOLEK")}));
  EXPECT_EQ(game->verdict()->score, 1 + 2 + 4);
  EXPECT_EQ(label(game, "wordLotterySummary"), QStringLiteral("3 z 4 slov platných"));
  EXPECT_EQ(label(game, "wordLotteryInvalidTitle"), QStringLiteral("Neplatná slova:"));

  ArcadeScoreService* scores = app.context->arcadeScores();
  ASSERT_TRUE(waitUntil(
      [scores] {
        const auto history =
            scores->getHistory(QStringLiteral("word_lottery"), QStringLiteral("9_3min"));
        return history.size() == 1 && history.first()->synced;
      },
      kStepWaitMs));
  const QList<ArcadeLeaderboardEntry> rows =
      runTask(app.context->api()->fetchArcadeLeaderboard(QStringLiteral("word_lottery"),
                                                         QStringLiteral("9_3min")),
              kStepWait);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].score, 7);
  EXPECT_EQ(rows[0].metadata["server_validated"], true);
  EXPECT_EQ(rows[0].metadata["valid_words"].dump(), R"(["LES","LESK","STOLEK"])");
  EXPECT_FALSE(scores->getSavedGame(QStringLiteral("word_lottery"), QStringLiteral("9_3min")));
  pop();

  // A verdict whose score is no integer: the client's score, said to be unverified.
  server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/arcade/validate-words"),
                    {200, R"({"valid_words":["LES"],"score":"plenty"})"});
  WordLotteryPlugin* second = resumeFromRoute(QStringLiteral("LESKTOAAŘ"), 2);
  ASSERT_NE(second, nullptr);
  type(second, QStringLiteral("les"), false);
  type(second, QStringLiteral("stolek"), false);
  ASSERT_TRUE(waitUntil([second] { return second->verdict().has_value(); }, kVerdictWaitMs));
  EXPECT_FALSE(second->verdict()->serverValidated);
  EXPECT_EQ(label(second, "wordLotterySummary"), QStringLiteral("2 slov (bez ověření serverem)"));
  EXPECT_EQ(label(second, "wordLotteryUnverified"),
            QStringLiteral("Výsledek nebyl ověřen serverem"));
  ASSERT_TRUE(waitUntil(
      [scores] {
        return scores->getHistory(QStringLiteral("word_lottery"), QStringLiteral("9_3min"))
                   .size() == 2;
      },
      kStepWaitMs));
  const auto stored =
      scores->getHistory(QStringLiteral("word_lottery"), QStringLiteral("9_3min")).last();
  EXPECT_EQ(stored->score, 1 + 4);
  EXPECT_EQ(stored->metadata["server_validated"], false);
}

}  // namespace
