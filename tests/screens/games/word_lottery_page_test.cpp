// Word lottery on the game page against a scripted server: entering words, the countdown with its
// saves and its end on the last tick, the resumed game, the server's verdict and every answer that
// is none, the result stored also when the page is closed while the server judges, and a board
// chosen during a game that leaves the game's own variant alone.

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "screens/games/words/word_lottery_plugin.h"
#include "services/auth/auth_service.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/celebration.h"
#include "word_games_fixture.h"

namespace {

using endpoint_test::reply;
using endpoint_test::ScriptedReply;
using testing_support::waitUntil;

// Runs word lottery games on the page and follows each from the entered words to the stored
// result. A test either starts a game from the variant selector or writes a half-played one to the
// store and resumes it, which fixes the letters and the seconds left. The page's own timer is then
// parked and the tests call tick() themselves. The last tick posts the words to this path; the
// scripted reply, or the client's own count when the reply is unusable, becomes the verdict that
// the results view shows and the history keeps.
const QString kLotteryValidatePath = QStringLiteral("/api/v2/arcade/validate-words");

// Splits UTF-8 text by code point, so "Ř" becomes one letter although it takes two bytes. The
// explicit length of 1 is needed because a single code point has no terminator after it.
QStringList lotteryLetters(const char* text) {
  QStringList letters;
  for (const char32_t point : QString::fromUtf8(text).toUcs4())
    letters << QString::fromUcs4(&point, 1);
  return letters;
}

class WordLotteryPageTest : public WordGamesPageTest {
 protected:
  // The page takes ownership of the plugin, so the pointer handed back through `game` is valid
  // only while the page lives.
  ArcadeGamePage* openLottery(WordLotteryPlugin*& game) {
    ArcadeGamePage* page = open(game, "/home/games/word-lottery", api.get());
    return page;
  }
  // A game of these letters left with `remaining` of `total` seconds, resumed on a new page.
  ArcadeGamePage* resumeLottery(WordLotteryPlugin*& game, const char* variant, const char* letters,
                                int total, int remaining, const QStringList& words = {}) {
    WordLotteryGame left = WordLotteryGame::withLetters(lotteryLetters(letters), total);
    // addWord answers nullopt when it accepts a word and a reason when it refuses, so a word that
    // the letters cannot form fails here and not later in the score.
    for (const QString& word : words) EXPECT_EQ(left.addWord(word), std::nullopt);
    left.setRemainingSeconds(remaining);
    // The save must be finished before the page opens, because the page offers to resume only what
    // it finds in the store. Elapsed time is derived from the rest: 180 in total with 95 remaining
    // is stored as 85.
    testing_support::runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("word_lottery"), QString::fromLatin1(variant), left.toJson(),
        left.clientScore(), total - remaining, kNow)));
    ArcadeGamePage* page = openLottery(game);
    continueSaved();
    EXPECT_TRUE(waitUntil([page] { return page->isStarted() && page->isPlaying(); }));
    park(game);
    return page;
  }
  // Only the test's ticks count: the real second is put out of reach.
  static void park(WordLotteryPlugin* game) { game->clock()->setInterval(24 * 3600 * 1000); }
  // setText replaces whatever the field held, including a refused word, and it can carry letters
  // such as "Ř" that simulated key clicks cannot.
  static void enter(WordLotteryPlugin* game, const QString& text) {
    game->entry()->setText(text);
    QTest::keyClick(game->entry(), Qt::Key_Return);
  }
  // Steps the game by hand until a tick ends it; a game resumed with 95 seconds takes 95 ticks. It
  // returns while the server's verdict may still be on its way, so callers wait for the history or
  // the verdict afterwards.
  static void runOut(WordLotteryPlugin* game) {
    while (game->isPlaying()) game->tick();
  }
  QString resultText(WordLotteryPlugin* game, const char* name) const {
    auto* label = game->resultsView()->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Chips are found by the object name of their holder, which is the section title's name followed
  // by "Chips". A missing holder gives an empty list, the same as a holder without labels.
  static QStringList chips(WordLotteryPlugin* game, const char* flow) {
    QStringList texts;
    if (auto* holder = game->resultsView()->findChild<QWidget*>(QString::fromLatin1(flow))) {
      for (auto* chip : holder->findChildren<QLabel*>()) texts << chip->text();
    }
    return texts;
  }
};

TEST_F(WordLotteryPageTest, AGameEndsOnItsLastTickAfterSavingAtEachOne) {
  server.on("POST", kLotteryValidatePath,
            reply(200, {{"valid_words", Json::array()}, {"score", 0}}));
  WordLotteryPlugin* game = nullptr;
  ArcadeGamePage* page = openLottery(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("9_3min"));
  page->variantSelector()->buttonOf(QStringLiteral("7_2min"))->click();
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  park(game);
  EXPECT_EQ(game->game()->letters().size(), 7);
  EXPECT_EQ(game->game()->remainingSeconds(), 120);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Vymysli co nejvíce slov"));
  // Stops one tick short of the end: 119 of the 120 seconds pass, and the game must still be
  // running after each of them.
  for (int second = 1; second < 120; ++second) {
    game->tick();
    ASSERT_TRUE(game->isPlaying()) << second;
  }
  // Saving runs asynchronously, so the test waits for the record of the 119th second instead of
  // reading it straight after the tick.
  ASSERT_TRUE(waitUntil([this] {
    const auto kept = saved("word_lottery", "7_2min");
    return kept && kept->elapsedSeconds == 119;
  }));
  // The remaining time is also kept inside the saved state, and it has to agree with the elapsed
  // time: 120 - 119 = 1.
  EXPECT_EQ(
      WordLotteryGame::fromJson(saved("word_lottery", "7_2min")->stateJson).remainingSeconds(), 1);
  game->tick();
  EXPECT_FALSE(game->isPlaying());
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return history("word_lottery", "7_2min").size() == 1; }));
  EXPECT_EQ(history("word_lottery", "7_2min").first()->playTimeSeconds, 120);
  // A finished game must not be offered for resuming, so its saved state goes once the result is
  // filed.
  ASSERT_TRUE(waitUntil([this] { return !saved("word_lottery", "7_2min"); }));
}

TEST_F(WordLotteryPageTest, WordsGoInByEnterOrOkAndTheServersVerdictIsShown) {
  server.on("POST", kLotteryValidatePath,
            reply(200, {{"valid_words", {"LES", "STOLEK"}}, {"score", 5}}));
  WordLotteryPlugin* game = nullptr;
  ArcadeGamePage* page = resumeLottery(game, "9_3min", "LESKTOAAŘ", 180, 95);
  EXPECT_EQ(game->game()->remainingSeconds(), 95);
  // Spaces around the word and lower case are accepted: the game trims it and keeps it in
  // capitals.
  enter(game, QStringLiteral(" les "));
  EXPECT_EQ(game->game()->foundWords(), QStringList{QStringLiteral("LES")});
  EXPECT_TRUE(game->entry()->text().isEmpty());
  // "ab" is too short and its B is not among the letters either; the refusal shown is the one
  // about length. A refused word stays in the field for correction, whereas an accepted one clears
  // it.
  enter(game, QStringLiteral("ab"));
  EXPECT_EQ(game->inputError(), QStringLiteral("Slovo musí mít alespoň 3 písmena"));
  EXPECT_EQ(game->entry()->text(), QStringLiteral("ab"));
  // Typing clears the refusal; a tile tap appends its letter.
  QTest::keyClick(game->entry(), Qt::Key_Backspace);
  EXPECT_EQ(game->inputError(), std::nullopt);
  // The backspace left an "a" behind, and appendLetter adds to the end, so without this the tiles
  // would spell more than LESK.
  game->entry()->clear();
  for (const char* letter : {"L", "E", "S", "K"}) game->appendLetter(QString::fromLatin1(letter));
  game->okButton()->click();
  enter(game, QStringLiteral("stolek"));
  enter(game, QStringLiteral("TAŘ"));
  // In order: LES 1, LESK 2, STOLEK 4 and TAŘ 1, which makes 8. Taking TAŘ out below leaves 7.
  EXPECT_EQ(game->game()->clientScore(), 1 + 2 + 4 + 1);
  // Removing a word lowers the points at once.
  game->removeWord(QStringLiteral("TAŘ"));
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("wordLotteryPoints"))->text(),
            QStringLiteral("7"));

  runOut(game);
  ASSERT_TRUE(waitUntil([this] { return history("word_lottery", "9_3min").size() == 1; }));
  // The words go out in the order they were entered and without the removed TAŘ; the letters go
  // along as a list, with the double A kept.
  const auto body = server.requestsTo("POST", kLotteryValidatePath).last().json();
  EXPECT_EQ(body.dump(),
            R"({"letters":["L","E","S","K","T","O","A","A","Ř"],"words":["LES","LESK","STOLEK"],)"
            R"("variant":"9_3min"})");
  const auto result = history("word_lottery", "9_3min").first();
  // The server's 5 replaces the client's 7, since LESK with its 2 points was not accepted.
  EXPECT_EQ(result->score, 5);
  // The 85 seconds played before the resume count too: 85 + 95 ticks = 180.
  EXPECT_EQ(result->playTimeSeconds, 180);
  EXPECT_EQ(result->metadata.dump(),
            R"({"letters":["L","E","S","K","T","O","A","A","Ř"],"words":["LES","LESK","STOLEK"],)"
            R"("valid_words":["LES","STOLEK"],"server_validated":true,)"
            R"("variant_label":"9 písmen / 3 min"})");
  // This game shows its outcome in its own results view, so the usual result dialog must not
  // appear.
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_NE(game->resultsView()->findChild<GameResultCelebrationOverlay*>(), nullptr);
  EXPECT_EQ(resultText(game, "wordLotteryScore"), QStringLiteral("5 bodů"));
  EXPECT_EQ(resultText(game, "wordLotterySummary"), QStringLiteral("2 z 3 slov platných"));
  EXPECT_EQ(resultText(game, "wordLotteryUnverified"), QStringLiteral("<none>"));
  EXPECT_EQ(resultText(game, "wordLotteryInvalidTitle"), QStringLiteral("Neplatná slova:"));
  // Invalid words are those entered but absent from the server's list. The points on the valid
  // chips, 1 + 4, add up to the server's score.
  EXPECT_EQ(chips(game, "wordLotteryInvalidTitleChips"), QStringList{QStringLiteral("LESK")});
  EXPECT_EQ(chips(game, "wordLotteryValidTitleChips"),
            (QStringList{QStringLiteral("LES (+1)"), QStringLiteral("STOLEK (+4)")}));
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("5 bodů • 2 slov"));
  EXPECT_EQ(game->historySubtitle(*result, QString()), QStringLiteral("9 písmen / 3 min"));
  // The row says the server judged the words.
  ASSERT_TRUE(game->historyBadge(*result).has_value());
  EXPECT_EQ(game->historyBadge(*result)->icon, QStringLiteral("verified"));
  // No more words once the time is up.
  game->removeWord(QStringLiteral("LES"));
  EXPECT_EQ(game->game()->foundWords().size(), 3);
}

TEST_F(WordLotteryPageTest, AGameLeftIsSavedAndResumesWhereItWas) {
  WordLotteryPlugin* game = nullptr;
  ArcadeGamePage* page =
      resumeLottery(game, "9_3min", "LESKTOAAŘ", 180, 96, {QStringLiteral("les")});
  // Takes the game from 96 to 95 seconds, so the save awaited next holds 180 - 95 = 85 elapsed.
  game->tick();
  ASSERT_TRUE(waitUntil([this] {
    const auto kept = saved("word_lottery", "9_3min");
    return kept && kept->elapsedSeconds == 85;
  }));
  enter(game, QStringLiteral("lesk"));
  // Pausing and closing save too.
  testing_support::runTask(
      service->clearSavedGame(QStringLiteral("word_lottery"), QStringLiteral("9_3min")));
  // The store was emptied just above, so the record awaited next cannot be the one left by the
  // tick.
  page->onApplicationDetached();
  ASSERT_TRUE(waitUntil([this] { return saved("word_lottery", "9_3min") != nullptr; }));
  const auto kept = saved("word_lottery", "9_3min");
  // LES 1 + LESK 2: the word entered after the last tick is in the save as well.
  EXPECT_EQ(kept->score, 3);
  EXPECT_EQ(kept->elapsedSeconds, 85);
  // Destroys the first page together with its plugin, so `game` must not be used from here on; the
  // reopened game gets a pointer of its own.
  leave();

  WordLotteryPlugin* again = nullptr;
  ArcadeGamePage* reopened = openLottery(again);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(dialog()
                  ->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))
                  ->text()
                  .startsWith(QStringLiteral("Máš rozehranou Slovní loterii (9 písmen / 3 min)")));
  continueSaved();
  ASSERT_TRUE(waitUntil([reopened] { return reopened->isPlaying(); }));
  park(again);
  // No time is lost between closing and resuming: 95 seconds remain, shown below as 01:35.
  EXPECT_EQ(again->game()->remainingSeconds(), 95);
  EXPECT_EQ(again->game()->foundWords(),
            (QStringList{QStringLiteral("LES"), QStringLiteral("LESK")}));
  EXPECT_EQ(reopened->findChild<QLabel*>(QStringLiteral("wordLotteryRemaining"))->text(),
            QStringLiteral("01:35"));
}

// A missing key is tolerated and read as no words or a score of 0, but a key of the wrong type
// spoils the whole answer. So an empty object is a valid verdict, while a score of "9", 1.5 or
// true is none, and neither is 1 << 40, which does not fit a 32-bit int. One wrong entry among the
// words is enough to refuse the list.
TEST_F(WordLotteryPageTest, OnlyAWellFormedAnswerIsTheServersVerdict) {
  const Json words = Json::array({"LES"});
  const struct {
    const char* label;
    std::optional<Json> answer;
    bool validated;
    int score;
    QStringList valid;
  } cases[] = {
      {"both keys", Json{{"valid_words", words}, {"score", 9}}, true, 9, {QStringLiteral("LES")}},
      {"no keys", Json::object(), true, 0, {}},
      {"no score", Json{{"valid_words", words}}, true, 0, {QStringLiteral("LES")}},
      {"a text score", Json{{"valid_words", words}, {"score", "9"}}, false, 1, {}},
      {"a real score", Json{{"valid_words", words}, {"score", 1.5}}, false, 1, {}},
      {"a true score", Json{{"valid_words", words}, {"score", true}}, false, 1, {}},
      {"a huge score", Json{{"valid_words", words}, {"score", 1LL << 40}}, false, 1, {}},
      {"a number among the words", Json{{"valid_words", {"LES", 3}}, {"score", 9}}, false, 1, {}},
      {"words not a list", Json{{"valid_words", "LES"}, {"score", 9}}, false, 1, {}},
      {"a list", Json::array({"LES"}), false, 1, {}},
      {"none", std::nullopt, false, 1, {}},
  };
  for (const auto& c : cases) {
    const std::optional<WordLotteryVerdict> verdict = WordLotteryPlugin::readVerdict(c.answer);
    EXPECT_EQ(verdict.has_value(), c.validated) << c.label;
    // The score and words of a table row are compared only when a verdict came back; for the
    // refused rows just the refusal itself is checked.
    if (verdict) {
      EXPECT_EQ(verdict->score, c.score) << c.label;
      EXPECT_EQ(verdict->validWords, c.valid) << c.label;
    }
  }

  // Over the wire: a score that is no integer gives the client's score, said so twice.
  server.on("POST", kLotteryValidatePath, reply(200, {{"valid_words", words}, {"score", "many"}}));
  WordLotteryPlugin* game = nullptr;
  resumeLottery(game, "7_2min", "LESKTOA", 120, 2, {QStringLiteral("les"), QStringLiteral("lesk")});
  runOut(game);
  ASSERT_TRUE(waitUntil([this] { return history("word_lottery", "7_2min").size() == 1; }));
  const auto result = history("word_lottery", "7_2min").first();
  // The client's own count, LES 1 + LESK 2. Without a verdict from the server, all entered words
  // are stored as valid, and `server_validated` is what marks them as unconfirmed.
  EXPECT_EQ(result->score, 3);
  EXPECT_EQ(result->metadata["server_validated"], false);
  EXPECT_EQ(result->metadata["valid_words"].dump(), R"(["LES","LESK"])");
  ASSERT_TRUE(game->historyBadge(*result).has_value());
  EXPECT_EQ(game->historyBadge(*result)->icon, QStringLiteral("help"));
  // A verdict is set even when the server's answer was unusable; it then carries the client's
  // count. The labels below are read only once it is there.
  ASSERT_TRUE(waitUntil([game] { return game->verdict().has_value(); }));
  EXPECT_EQ(resultText(game, "wordLotterySummary"),
            QStringLiteral("2 slov (bez ověření serverem)"));
  EXPECT_EQ(resultText(game, "wordLotteryUnverified"),
            QStringLiteral("Výsledek nebyl ověřen serverem"));
  EXPECT_EQ(resultText(game, "wordLotteryInvalidTitle"), QStringLiteral("<none>"));
}

TEST_F(WordLotteryPageTest, APageClosedWhileTheServerJudgesStillStoresTheResult) {
  const struct {
    const char* label;
    int status;
    bool validated;
    int score;
  } cases[] = {{"judged", 200, true, 4}, {"unreachable", 503, false, 3}};
  for (const auto& c : cases) {
    bool release = false;
    ScriptedReply held = reply(c.status, {{"valid_words", {"LESK"}}, {"score", 4}});
    // The reply is held back until `release` turns true. The lambda refers to a local of this loop
    // pass, so the pass must not end before the reply has been delivered; waiting for the history
    // below sees to that.
    held.readyWhen = [&release] { return release; };
    server.on("POST", kLotteryValidatePath, held);
    // Each case gets its own variant because both share one database: the wait for exactly one
    // history entry works only if the variant starts without any.
    const char* variant = c.validated ? "7_2min" : "12_5min";
    WordLotteryPlugin* game = nullptr;
    resumeLottery(game, variant, "LESKTOAMNOPI", 300, 1,
                  {QStringLiteral("les"), QStringLiteral("lesk")});
    // The server's request count runs on across the cases, so the second one has to be measured
    // against the count before its own tick.
    const int before = server.count("POST", kLotteryValidatePath);
    game->tick();
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", kLotteryValidatePath) == before + 1; }))
        << c.label;
    EXPECT_TRUE(game->isValidating());
    // The page and its plugin are gone before the answer is released, so what follows looks only
    // at the store and no longer at `game`.
    leave();
    release = true;
    ASSERT_TRUE(waitUntil([&] { return history("word_lottery", variant).size() == 1; })) << c.label;
    const auto result = history("word_lottery", variant).first();
    // The server's score of 4 differs from the client's 1 + 2 = 3 on purpose, so the number stored
    // shows which of the two was used.
    EXPECT_EQ(result->score, c.score) << c.label;
    EXPECT_EQ(result->metadata["server_validated"], c.validated) << c.label;
    EXPECT_EQ(result->playTimeSeconds, 300) << c.label;
    EXPECT_FALSE(saved("word_lottery", variant)) << c.label;
  }
}

TEST_F(WordLotteryPageTest, AGameOfAnAccountThatSignedOutWhileTheServerJudgedIsNotFiled) {
  bool release = false;
  ScriptedReply held = reply(200, {{"valid_words", {"LES"}}, {"score", 1}});
  held.readyWhen = [&release] { return release; };
  server.on("POST", kLotteryValidatePath, held);
  WordLotteryPlugin* game = nullptr;
  resumeLottery(game, "9_3min", "LESKTOAAŘ", 180, 1, {QStringLiteral("les")});
  game->tick();
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kLotteryValidatePath) == 1; }));
  // The session changes after the words were sent and before the answer is released, so the
  // verdict arrives in a different session from the one the game was played in.
  AuthService::beginNewSession();
  release = true;
  // The verdict still reaches the open page. Waiting for it proves that judging is over; an empty
  // history before that point would show nothing.
  ASSERT_TRUE(waitUntil([game] { return game->verdict().has_value(); }));
  // Time for a store that must not come.
  QTest::qWait(100);
  EXPECT_TRUE(history("word_lottery", "9_3min").isEmpty());
}

TEST_F(WordLotteryPageTest, ABoardChosenDuringAGameLeavesTheGamesVariantAlone) {
  server.on("POST", kLotteryValidatePath,
            reply(200, {{"valid_words", Json::array()}, {"score", 0}}));
  server.on("GET", QStringLiteral("/api/v2/arcade/leaderboard"),
            reply(200, {{"data", Json::array()}}));
  WordLotteryPlugin* game = nullptr;
  ArcadeGamePage* page = resumeLottery(game, "12_5min", "LESKTOAMNOPI", 300, 250);
  auto* switcher = page->findChild<ArcadeLeaderboardVariantSwitcher*>();
  ASSERT_NE(switcher, nullptr);
  QStringList labels;
  // The switcher's labels name only the number of letters, while the ids also carry the minutes.
  for (const char* id : {"7_2min", "9_3min", "12_5min"})
    labels << switcher->segmentOf(QString::fromLatin1(id))->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("7 písmen"), QStringLiteral("9 písmen"),
                                 QStringLiteral("12 písmen")}));
  EXPECT_TRUE(switcher->segmentOf(QStringLiteral("12_5min"))->isChecked());
  page->scaffold()->setCurrentIndex(2);
  // Choosing a segment changes the board's variant only; the running game must go on saving and
  // filing under 12_5min.
  switcher->segmentOf(QStringLiteral("7_2min"))->click();
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("7_2min"));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("12_5min"));
  page->scaffold()->setCurrentIndex(0);
  game->tick();
  // The game was resumed with 50 of its 300 seconds gone, so one tick makes 51. The save has to
  // appear under the game's variant and not under the board's.
  ASSERT_TRUE(waitUntil([this] {
    const auto kept = saved("word_lottery", "12_5min");
    return kept && kept->elapsedSeconds == 51;
  }));
  EXPECT_FALSE(saved("word_lottery", "7_2min"));
  runOut(game);
  ASSERT_TRUE(waitUntil([this] { return history("word_lottery", "12_5min").size() == 1; }));
  EXPECT_EQ(history("word_lottery", "12_5min").first()->playTimeSeconds, 300);
  EXPECT_TRUE(history("word_lottery", "7_2min").isEmpty());
  ArcadeLeaderboardEntry entry;
  entry.score = 17;
  EXPECT_EQ(game->leaderboardScoreText(entry), QStringLiteral("17 b"));
}

}  // namespace
