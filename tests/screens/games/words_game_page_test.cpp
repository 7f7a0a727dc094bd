// Wordle and hangman on the game page, with their real word service over a scripted server and an
// in-memory preference store: the daily word and its once-a-day rule, saving, resuming, the end
// with its stored result and dialog, and hangman's offline dialogs.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "data/word_lists.h"
#include "platform/preferences/fake_preference_store.h"
#include "screens/games/words/hangman_plugin.h"
#include "screens/games/words/hangman_views.h"
#include "screens/games/words/word_keyboard.h"
#include "screens/games/words/wordle_plugin.h"
#include "services/word_pool_service.h"
#include "support/game_page_fixture.h"
#include "widgets/common/dialogs.h"

namespace {

using endpoint_test::reply;
using endpoint_test::ScriptedReply;
using testing_support::runTask;
using testing_support::waitUntil;

// Drives the two plugins through a real ArcadeGamePage, with HTTP answers scripted on the
// fixture's server. A test opens a page, waits for isStarted(), then acts through the selector,
// keys or dialogs and reads back the plugin, the page and the stored games. Services and stores
// belong to the fixture and outlive a page, so popping it and opening the game again shows what
// was kept. The fixed time here is the day that the scripted daily word, the date texts and the
// once-a-day rule are measured against.
const QDateTime kWordsNow(QDate(2025, 3, 7), QTime(10, 15));
const QString kDailyPath = QStringLiteral("/api/v2/words/daily");
const QString kPoolPath = QStringLiteral("/api/v2/words/pool");

class WordsGamePageTest : public testing_support::GamePageTest {
 protected:
  WordsGamePageTest() : GamePageTest({.now = kWordsNow, .seed = 5, .window = QSize(480, 800)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    // Needs the api that the base SetUp makes, so it comes after that call.
    pools = std::make_unique<WordPoolService>(api.get(), preferences);
    // The default daily answer; a test that wants another scripts the same path again.
    serveDaily("BALON");
  }
  void TearDown() override {
    // Pages go first, because their plugins hold raw pointers to pools and api. The deferred
    // deletes are then flushed, so nothing is left pointing at pools when it is reset or at what
    // the base class tears down.
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pools.reset();
    GamePageTest::TearDown();
  }

  void serveDaily(const char* word) {
    server.on("GET", kDailyPath, reply(200, {{"date", "2025-03-07"}, {"word", word}}));
  }
  // The page takes the plugin over, and the navigator takes the page; the returned pointer is only
  // borrowed.
  ArcadeGamePage* openPage(std::unique_ptr<ArcadeGamePlugin> plugin, const char* route) {
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QString::fromLatin1(route));
    return page;
  }
  // Hands the plugin back through game before ownership moves to the page. The pointer dies with
  // that page, so a test that pops the page must not use it until the next open sets it again.
  ArcadeGamePage* openWordle(WordlePlugin*& game) {
    auto plugin = std::make_unique<WordlePlugin>(pools.get(), api.get());
    game = plugin.get();
    return openPage(std::move(plugin), "/home/games/wordle");
  }
  // A null words means the fixture's own pool service.
  ArcadeGamePage* openHangman(HangmanPlugin*& game, WordPoolService* words = nullptr) {
    auto plugin = std::make_unique<HangmanPlugin>(words ? words : pools.get(), api.get());
    game = plugin.get();
    return openPage(std::move(plugin), "/home/games/hangman");
  }
  // Matches the whole text and returns the first hit, or null if there is none, so the result can
  // be checked directly.
  static QPushButton* buttonWithText(QWidget* within, const QString& text) {
    for (auto* button : within->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  // Presses each letter and then enter, so "HOUBA" makes six key presses and submits one guess.
  static void type(WordlePlugin* game, const QString& word) {
    for (const QChar letter : word) game->pressKey(QString(letter));
    game->pressKey(QStringLiteral("⏎"));
  }
  // The save time is kWordsNow for every call, whichever day's word the game holds.
  void saveWordle(const char* mode, const WordleGame& game) {
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("wordle"), QString::fromLatin1(mode), game.toJson(), 0, 0, kWordsNow)));
  }
  // Ends the game in one guess by entering the target's own base letters.
  static WordleGame finished(const QString& target, bool daily = true) {
    WordleGame game(daily, target);
    for (const QChar letter : WordleGame::baseWord(target)) game.addLetter(letter);
    game.submitGuess();
    return game;
  }
  // Returns a copy, so it must be asked for again after a change of state. An unknown id gives a
  // default-made choice rather than a failure.
  static ArcadeVariantChoice choice(ArcadeGamePlugin* game, const QString& id) {
    for (const ArcadeVariantChoice& c : game->variants())
      if (c.id == id) return c;
    return {};
  }

  // Shared with the word service, so a test can change stored values while the service is in use.
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<WordPoolService> pools;
};

TEST_F(WordsGamePageTest, TheDailyChoiceWaitsForTheWordOfTheDay) {
  bool release = false;
  ScriptedReply held = reply(200, {{"date", "2025-03-07"}, {"word", "balon"}});
  // The server holds the answer back until release turns true, which keeps the page in its loading
  // state long enough to look at.
  held.readyWhen = [&release] { return release; };
  server.on("GET", kDailyPath, held);
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  // Once the request is counted, the page has asked for the word and cannot yet have it.
  ASSERT_TRUE(waitUntil([this] { return server.count("GET", kDailyPath) == 1; }));
  EXPECT_EQ(choice(game, QStringLiteral("daily")).description,
            QStringLiteral("Načítám slovo dne..."));
  EXPECT_FALSE(page->variantSelector()->startButton()->isEnabled());
  release = true;
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_EQ(choice(game, QStringLiteral("daily")).description, QStringLiteral("7. 3. 2025"));
  EXPECT_FALSE(choice(game, QStringLiteral("daily")).disabled);
  // The word keeps the lower case the server sent.
  EXPECT_EQ(game->todayWord(), QStringLiteral("balon"));
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->game()->targetWord(), QStringLiteral("balon"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Denní výzva – 7. 3. 2025"));
}

TEST_F(WordsGamePageTest, AServerWordThatIsNotFiveLettersGivesWayToTheBuiltInOne) {
  // Three letters, so it cannot be a Wordle target. The built-in word depends on the date, which
  // lets the test work out the same one from kWordsNow.
  serveDaily("kůň");
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_EQ(game->todayWord(), wordleDailyWord(kWordsNow));
}

TEST_F(WordsGamePageTest, TodaysFinishedDailyGameBlocksTheDayAndYesterdaysDoesNot) {
  // The target equals the word served for today, which makes this today's game.
  saveWordle("daily", finished(QStringLiteral("BALON")));
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // With the daily choice shut, the page preselects free play.
  EXPECT_EQ(page->currentVariant(), QStringLiteral("free"));
  const ArcadeVariantChoice daily = choice(game, QStringLiteral("daily"));
  EXPECT_EQ(daily.description, QStringLiteral("7. 3. 2025 • již odehráno"));
  EXPECT_TRUE(daily.disabled);
  EXPECT_FALSE(page->variantSelector()->buttonOf(QStringLiteral("daily"))->isEnabled());

  // Yesterday's word finished: today's challenge is open, and nothing is offered.
  navigator->maybePop();
  // Destroys the popped page and its plugin now, before a second page for the same game opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Replaces the first save under the same mode and with the same save time. Only the word
  // differs, KOTEL instead of BALON, so the word decides whether today counts as played.
  saveWordle("daily", finished(QStringLiteral("KOTEL")));
  ArcadeGamePage* again = openWordle(game);
  ASSERT_TRUE(waitUntil([again] { return again->isStarted(); }));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(again->currentVariant(), QStringLiteral("daily"));
  EXPECT_FALSE(choice(game, QStringLiteral("daily")).disabled);
}

TEST_F(WordsGamePageTest, EveryKeyIsSavedAndALeftGameIsOfferedUnderItsName) {
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->variantSelector()->buttonOf(QStringLiteral("free"))->click();
  page->variantSelector()->startButton()->click();
  const QString target = game->game()->targetWord();
  EXPECT_TRUE(wordleWords().contains(target));
  // "none" stands for no saved game, which keeps it apart from a saved game with an empty input.
  auto savedInput = [this] {
    const auto saved = service->getSavedGame(QStringLiteral("wordle"), QStringLiteral("free"));
    return saved ? WordleGame::fromJson(saved->stateJson).currentInput() : QStringLiteral("none");
  };
  // The input goes K, KO, K, KT. Saving is asynchronous, so each state is awaited before the next
  // key; otherwise a skipped save could hide behind a later one.
  for (const char* key : {"K", "O", "⌫", "T"}) {
    game->pressKey(QString::fromUtf8(key));
    ASSERT_TRUE(waitUntil([&] { return savedInput() == game->game()->currentInput(); })) << key;
  }
  EXPECT_EQ(savedInput(), QStringLiteral("KT"));
  // Two letters are too few: the guess is refused with a message and the letters stay.
  game->pressKey(QStringLiteral("⏎"));
  EXPECT_EQ(game->message(), QStringLiteral("Slovo musí mít 5 písmen"));
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("wordleMessage"))->text(),
            QStringLiteral("Slovo musí mít 5 písmen"));
  // The next key clears the message and also removes T, which is why the resumed game below holds
  // just "K".
  game->pressKey(QStringLiteral("⌫"));
  EXPECT_EQ(game->message(), std::nullopt);

  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ArcadeGamePage* again = openWordle(game);
  // An unfinished game brings up the resume dialog before the page counts as started, so the test
  // waits for the dialog here and for isStarted() only after the answer.
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(dialog()
                  ->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))
                  ->text()
                  .contains(QStringLiteral("Wordle")));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([again] { return again->isStarted(); }));
  EXPECT_TRUE(again->isPlaying());
  EXPECT_EQ(game->game()->currentInput(), QStringLiteral("K"));
  // The free word is drawn at the start of a game, so the same target shows that the old game was
  // restored and no new one begun.
  EXPECT_EQ(game->game()->targetWord(), target);
}

TEST_F(WordsGamePageTest, AWinIsStoredAtTheLastGuessAndKeptWhenTheApplicationClosesInTheWait) {
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->variantSelector()->buttonOf(QStringLiteral("free"))->click();
  page->variantSelector()->startButton()->click();
  type(game, game->game()->targetWord());
  // The guess has won, and the page is in the pause before its result dialog.
  ASSERT_TRUE(page->endDelayTimer()->isActive());
  page->onApplicationDetached();
  // Destroying the page also ends its timer, so the history entry awaited below cannot come from
  // the delay running out.
  navigator.reset();  // the window goes with the application
  ASSERT_TRUE(waitUntil([this] {
    return service->getHistory(QStringLiteral("wordle"), QStringLiteral("free")).size() == 1;
  }));
  EXPECT_EQ(
      service->getHistory(QStringLiteral("wordle"), QStringLiteral("free"))[0]->metadata["won"],
      true);
}

TEST_F(WordsGamePageTest, AThirdGuessWinStores400AndTheDialogOffersTheReport) {
  WordlePlugin* game = nullptr;
  ArcadeGamePage* page = openWordle(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // No variant is picked here: the daily one is preselected, so the target is the fixture's BALON.
  page->variantSelector()->startButton()->click();
  type(game, QStringLiteral("HOUBA"));
  type(game, QStringLiteral("KOTEL"));
  // isVisibleTo(page) asks whether the button itself is shown within the page, whatever the state
  // of the window around it.
  EXPECT_FALSE(game->reportButton()->isVisibleTo(page));
  type(game, QStringLiteral("BALON"));
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(dialog(), nullptr) << "the board shows first";
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(buttonWithText(dialog(), QStringLiteral("Nahlásit slovo")));
  EXPECT_TRUE(game->reportButton()->isVisibleTo(page));
  const auto history = service->getHistory(QStringLiteral("wordle"), QStringLiteral("daily"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 400);
  EXPECT_EQ(history[0]->metadata["attempts"], 3);
  EXPECT_EQ(history[0]->metadata["won"], true);
  EXPECT_EQ(history[0]->metadata["word"], "BALON");
  EXPECT_EQ(history[0]->metadata["date"], "2025-03-07");
  // Its history row starts with a green check; a lost game's with a red cross.
  EXPECT_EQ(game->historyBadge(*history[0])->icon, QStringLiteral("check"));
  // A copy with the flag turned over gives the lost case without playing a second game or touching
  // the stored result.
  ArcadeGameResult lost = *history[0];
  lost.metadata["won"] = false;
  EXPECT_EQ(game->historyBadge(lost)->icon, QStringLiteral("close"));
  EXPECT_NE(game->historyBadge(lost)->color, game->historyBadge(*history[0])->color);
  // The daily game stays saved, finished: the day is played.
  const auto saved = service->getSavedGame(QStringLiteral("wordle"), QStringLiteral("daily"));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(WordleGame::fromJson(saved->stateJson).isWon());
  EXPECT_EQ(saved->score, 400);
  buttonWithText(dialog(), QStringLiteral("Nová hra"))->click();
  // The day is used up, so a new game from the daily result moves on to free play.
  ASSERT_TRUE(waitUntil([page] { return page->currentVariant() == QStringLiteral("free"); }));
  EXPECT_TRUE(choice(game, QStringLiteral("daily")).disabled);
}

TEST_F(WordsGamePageTest, HangmanKeysAreQwertzAndTheDailyWordIsOnlineOncePerDay) {
  HangmanPlugin* game = nullptr;
  ArcadeGamePage* page = openHangman(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_EQ(choice(game, QStringLiteral("daily")).description,
            QStringLiteral("7. 3. 2025 • Pouze online"));
  EXPECT_EQ(choice(game, QStringLiteral("easy")).description, QStringLiteral("4–6 písmen"));
  EXPECT_EQ(WordKeyboard::hangmanRows(),
            (QList<QStringList>{QStringLiteral("Q W E R T Z U I O P").split(u' '),
                                QStringLiteral("A S D F G H J K L").split(u' '),
                                QStringLiteral("Y X C V B N M").split(u' ')}));
  // Scripted after the page has started, so getting ŘEKA shows that hangman asks for the daily
  // word when the game is started, not when the page opens.
  serveDaily("řeka");
  game->selectVariant(QStringLiteral("daily"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->game()->word(), QStringLiteral("ŘEKA"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Slovo dne  |  00:00"));
  // The keyboard has no accented keys, so R has to uncover Ř; four taps finish the word.
  for (const QChar letter : QStringLiteral("REKA")) game->tapLetter(letter);
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(buttonWithText(dialog(), QStringLiteral("Nahlásit slovo")));
  buttonWithText(dialog(), QStringLiteral("Nová hra"))->click();
  // Played today: the daily choice is shut and the selection moves to medium.
  ASSERT_TRUE(waitUntil([game] { return game->selectedVariant() == QStringLiteral("medium"); }));
  EXPECT_EQ(choice(game, QStringLiteral("daily")).description,
            QStringLiteral("7. 3. 2025 • již odehráno"));
  EXPECT_TRUE(choice(game, QStringLiteral("daily")).disabled);
  EXPECT_FALSE(game->selector()->buttonOf(QStringLiteral("daily"))->isEnabled());
}

TEST_F(WordsGamePageTest, HangmanSaysWhenNoWordCameInEitherWay) {
  server.on("GET", kDailyPath, reply(500, {{"error", "down"}}));
  HangmanPlugin* game = nullptr;
  ArcadeGamePage* page = openHangman(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->selectVariant(QStringLiteral("daily"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("hangmanOfflineText"))->text(),
            QStringLiteral("Slovo dne vyžaduje připojení k internetu. Zkus jinou obtížnost."));
  buttonWithText(dialog(), QStringLiteral("Zpět"))->click();
  // Waits for the first dialog to go, so that the next wait for a dialog cannot be met by this
  // one.
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  // Going back from the dialog keeps the choice and starts nothing.
  EXPECT_EQ(game->selectedVariant(), QStringLiteral("daily"));
  EXPECT_FALSE(page->hasGame());

  // A pool that gives only a word with nothing to guess counts as no word.
  preferences->values().insert(QStringLiteral("words_pool_hangman_6_9_noun"),
                               QStringLiteral("[\"123-45\"]"));
  // With the server failing as well, the stored entry is the only source of a word for this start.
  server.on("GET", kPoolPath, reply(500, {{"error", "down"}}));
  game->selectVariant(QStringLiteral("medium"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("hangmanOfflineText"))->text(),
            QStringLiteral("Nepodařilo se načíst slova. Zkontroluj připojení a zkus znovu."));
  buttonWithText(dialog(), QStringLiteral("Zpět"))->click();

  // Offline with an empty pool: a built-in word of the range.
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  // Nothing is scripted anew between the two starts. The first one used up the only stored word,
  // so this one finds the pool empty.
  game->requestStart();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  // Medium covers 6 to 9 letters, the same range as in the stored pool's key.
  EXPECT_TRUE(hangmanFallbackWords(6, 9).contains(game->game()->word()));
}

TEST_F(WordsGamePageTest, HangmanIsSavedOnBackOnlyAndALostGameShowsTheWord) {
  // Five letters, which fits the easy range of 4 to 6.
  server.on("GET", kPoolPath, reply(200, {{"words", {"liška"}}}));
  HangmanPlugin* game = nullptr;
  ArcadeGamePage* page = openHangman(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->selectVariant(QStringLiteral("easy"));
  game->requestStart();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->game()->word(), QStringLiteral("LIŠKA"));
  // S uncovers Š and costs nothing; Q is not in the word and is the first wrong guess.
  game->tapLetter(u'S');
  game->tapLetter(u'Q');
  // Stands in for one second of play, which the saved game and the resumed page must both show.
  page->tick();
  EXPECT_FALSE(service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("easy")));
  navigator->maybePop();
  ASSERT_TRUE(waitUntil([this] {
    return service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("easy")) != nullptr;
  }));
  const auto saved = service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("easy"));
  // Guesses are stored as base letters in the order tapped. There is no count of wrong guesses in
  // the state, so after resuming it has to follow from the word and the letters: S fits, Q does
  // not, giving 1.
  EXPECT_EQ(saved->stateJson,
            QStringLiteral(R"({"word":"LIŠKA","guessedBases":["S","Q"],"maxWrongGuesses":6})"));
  EXPECT_EQ(saved->elapsedSeconds, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ArcadeGamePage* again = openHangman(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([again] { return again->isStarted() && again->isPlaying(); }));
  EXPECT_EQ(game->game()->wrongGuesses(), 1);
  EXPECT_EQ(again->elapsedSeconds(), 1);
  // None of the five is in LIŠKA. With the restored Q that makes six wrong guesses, the limit in
  // the saved state, so the game is lost on the last tap.
  for (const QChar letter : QStringLiteral("WXYZB")) game->tapLetter(letter);
  EXPECT_TRUE(game->game()->isLost());
  EXPECT_EQ(game->gallows()->wrongGuesses(), 6);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* result = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title(), QStringLiteral("Prohra 💀"));
  EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("arcadeResultDetail"))->text(),
            QStringLiteral("Slovo bylo: LIŠKA"));
  const auto history = service->getHistory(QStringLiteral("hangman"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 0);
  // The saved game is removed asynchronously after the loss, so its absence is awaited; a finished
  // hangman game must not be offered again.
  ASSERT_TRUE(waitUntil([this] {
    return !service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("easy"));
  }));
  EXPECT_EQ(history[0]->metadata["won"], false);
  EXPECT_EQ(history[0]->metadata["wrong"], 6);
  EXPECT_EQ(history[0]->metadata["word"], "LIŠKA");
  EXPECT_FALSE(service->getSavedGame(QStringLiteral("hangman"), QStringLiteral("easy")));
  // Its history row starts with a red cross; a won game's with a green check.
  scores->loadHistory(QStringLiteral("hangman"), QStringLiteral("easy"));
  // Reads the badge through the history tab's model, which covers the path from the stored result
  // to the row as well as the plugin's own answer.
  ArcadeHistoryModel* rows = again->historyTab()->model();
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(rows->index(0).data(ArcadeHistoryModel::BadgeIconRole).toString(),
            QStringLiteral("close"));
  EXPECT_EQ(rows->index(0).data(ArcadeHistoryModel::BadgeColorRole).value<QColor>(),
            QColor(0xF4, 0x43, 0x36));
  ArcadeGameResult won = *history[0];
  won.metadata["won"] = true;
  // The badge is optional, so it is checked before the lines below look inside it.
  ASSERT_TRUE(game->historyBadge(won));
  EXPECT_EQ(game->historyBadge(won)->icon, QStringLiteral("check"));
  EXPECT_EQ(game->historyBadge(won)->color, QColor(0x4C, 0xAF, 0x50));
}

}  // namespace
