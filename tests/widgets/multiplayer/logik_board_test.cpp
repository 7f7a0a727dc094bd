// The code-breaking board, its pegs and its setup page: reading the private board states (and
// refusing codes and counts no game has), the guess composed and sent, the histories newest
// first, the colour picker, and the setup page against the stand-in server (the code sent, the
// game or the waiting page after it, a failure that keeps the code).

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "game_logic/multiplayer/logik_board_state.h"
#include "l10n/app_localizations.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/logik_setup_screen.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/boards/logik_board.h"

namespace logik_board_test {

using testing_support::runTask;
using testing_support::waitUntil;

TEST(LogikBoardState, ReadsWhatTheServerSendsAndRefusesWhatNoGameHas) {
  struct Row {
    const char* name;
    const char* text;
    bool readable;
  };
  // Missing or null fields are accepted, but what is present must fit the game: four pegs,
  // whole-number colours from 1 to 6, and no more than four dots in all. Black 3 with white 2
  // makes 5, so that row is refused although each count alone would be possible.
  const Row rows[] = {
      {"full", R"({"secret":[1,2,3,4],"guesses":[{"guess":[1,1,2,2],"black":1,"white":2}]})", true},
      {"nothing revealed", R"({"secret":null,"guesses":null})", true},
      {"empty object", "{}", true},
      {"guess without colours", R"({"guesses":[{"black":0}]})", true},
      {"five pegs", R"({"guesses":[{"guess":[1,2,3,4,5],"black":0,"white":0}]})", false},
      {"three pegs", R"({"guesses":[{"guess":[1,2,3],"black":0,"white":0}]})", false},
      {"colour 7", R"({"secret":[1,2,3,7]})", false},
      {"colour 0", R"({"guesses":[{"guess":[0,1,2,3]}]})", false},
      {"black a billion", R"({"guesses":[{"guess":[1,2,3,4],"black":1000000000}]})", false},
      {"more than four dots", R"({"guesses":[{"guess":[1,2,3,4],"black":3,"white":2}]})", false},
      {"text colour", R"({"secret":["1",2,3,4]})", false},
      {"not an object", "[1,2]", false},
      {"not JSON", "{", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LogikBoardState::parse(QString::fromLatin1(row.text)).has_value(), row.readable);
  }
  // Reuses the first row, so that row must stay the full example if the table is reordered.
  const std::optional<LogikBoardState> full =
      LogikBoardState::parse(QString::fromLatin1(rows[0].text));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->secret, (QList<int>{1, 2, 3, 4}));
  ASSERT_EQ(full->guesses.size(), 1);
  // The fields go colours, black, white; the different counts 1 and 2 would show a swap.
  EXPECT_EQ(full->guesses[0], (LogikGuess{{1, 1, 2, 2}, 1, 2}));
  EXPECT_FALSE(LogikBoardState::parse(std::nullopt));
}

class LogikBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLocalizations::setLocale(QStringLiteral("cs"));
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
    window->show();
  }
  GameBoardParams params(bool canAct, std::optional<QString> mine = std::nullopt,
                         std::optional<QString> theirs = std::nullopt) {
    GameBoardParams p;
    p.session.nId = 5;
    p.session.sGameType = QStringLiteral("logik");
    p.session.sStatus = QStringLiteral("active");
    p.session.sMyBoardState = mine;
    p.session.sOpponentBoardState = theirs;
    p.canAct = canAct;
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      moves << move;
      co_return;
    };
    return p;
  }
  // The window owns the board as its parent, so tests hold a plain pointer and never delete it.
  LogikBoard* board(const GameBoardParams& p) {
    auto* view = new LogikBoard(p, window.get());
    view->resize(480, 800);
    view->show();
    return view;
  }
  std::unique_ptr<QWidget> window;
  QStringList moves;
};

TEST_F(LogikBoardTest, TheGuessIsSentOnceFourPegsAreSetAndThenEmptied) {
  LogikBoard* view = board(params(true));
  // Slots count from zero and colours from one; three of the four slots are filled here, so the
  // guess is still one short.
  for (const auto& [slot, colour] : {std::pair{0, 1}, {1, 3}, {2, 3}}) view->setSlot(slot, colour);
  EXPECT_FALSE(view->submitButton()->isEnabled());
  // Called directly to get round the disabled button: the method itself must also refuse an
  // incomplete guess.
  view->submitGuess();
  EXPECT_TRUE(moves.isEmpty());
  view->setSlot(3, 6);
  ASSERT_TRUE(view->submitButton()->isEnabled());
  view->submitButton()->click();
  EXPECT_EQ(moves, QStringList{QStringLiteral("1,3,3,6")});
  // A list built with size 4 holds four empty slots, so the guess keeps its length after sending
  // and only its colours go.
  EXPECT_EQ(view->currentGuess(), QList<std::optional<int>>(4));
  view->setSlot(0, 7);
  EXPECT_EQ(view->currentGuess()[0], std::nullopt) << "no seventh colour";
}

TEST_F(LogikBoardTest, AStartedGuessSurvivesNewSnapshotsAndWaitsForTheTurn) {
  LogikBoard* view = board(params(true));
  view->setSlot(2, 5);
  view->setParams(params(false));
  // The button does not exist while the player waits, so code that reaches for it has to expect
  // null.
  EXPECT_EQ(view->submitButton(), nullptr) << "only the histories while waiting";
  view->setParams(params(true, QStringLiteral(R"({"secret":[1,1,1,1]})")));
  // The colour set before the wait is back although the board was switched away and a different
  // state arrived in between.
  EXPECT_EQ(view->currentGuess()[2], 5);
}

TEST_F(LogikBoardTest, HistoriesShowTheNewestFirstUnderTheCodeAndADashForNone) {
  const QString theirs = QStringLiteral(
      R"({"guesses":[{"guess":[1,2,3,4],"black":2,"white":1},{"guess":[5,5,6,6],"black":0,"white":0}]})");
  const QString mine = QStringLiteral(R"({"secret":[1,1,2,2],"guesses":[]})");
  LogikBoard* view = board(params(false, mine, theirs));
  // Panel 0 shows the opponent's state and panel 1 the player's own. The guesses arrive oldest
  // first and are listed in reverse, each as its colours followed by black/white, so the later
  // 5,5,6,6 comes on top.
  EXPECT_EQ(view->panelLines(0),
            (QStringList{QStringLiteral("5,5,6,6 0/0"), QStringLiteral("1,2,3,4 2/1")}));
  EXPECT_EQ(view->panelLines(1), (QStringList{QStringLiteral("1,1,2,2"), QStringLiteral("—")}));
  // Colour 9 makes the whole state unreadable, so even the code line disappears and only the dash
  // is left.
  view->setParams(params(false, QStringLiteral(R"({"secret":[1,2,3,9]})"), std::nullopt));
  EXPECT_EQ(view->panelLines(0), QStringList{QStringLiteral("—")});
  EXPECT_EQ(view->panelLines(1), QStringList{QStringLiteral("—")}) << "unreadable: nothing";
}

TEST_F(LogikBoardTest, ThePickerOffersSixColoursAndDismissingChangesNothing) {
  LogikBoard* view = board(params(true));
  // The pick stays unfinished until the sheet closes, so it is started on its own and the test
  // carries on to play the user.
  spawn(view->guessRow()->pick(1), QStringLiteral("test.pick"));
  ASSERT_TRUE(waitUntil(
      [&] { return window->findChild<QPushButton*>(QStringLiteral("logikColorOption_6")); }));
  for (int colour = 1; colour <= 6; ++colour) {
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("logikColorOption_%1").arg(colour)));
  }
  // Finishing with no value is how a dismissed sheet ends, and slot 1 must stay empty after it.
  ModalOverlay::topmost(window.get())->finish(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return !ModalOverlay::topmost(window.get()); }));
  EXPECT_EQ(view->currentGuess(), QList<std::optional<int>>(4));
  // The dismissed picker may linger until its deletion: the colour is chosen in the open one.
  spawn(view->guessRow()->pick(1), QStringLiteral("test.pick"));
  // Looks inside the topmost overlay only; searching the window could find the button of the
  // dismissed picker and click it to no effect.
  const auto option = [&]() -> QPushButton* {
    ModalOverlay* open = ModalOverlay::topmost(window.get());
    return open ? open->findChild<QPushButton*>(QStringLiteral("logikColorOption_3")) : nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return option() != nullptr; }));
  option()->click();
  ASSERT_TRUE(waitUntil([&] { return view->currentGuess()[1] == 3; }));
}

// ----- the setup page with the stand-in server -----

using SetupUser = testing_support::StandInGamePlayer;

// The page under test belongs to the window and uses the player's game provider, so the teardown
// destroys the window first. The replace callback stands for navigation: it notes that it was
// called separately from the session, because the session may be absent.
class LogikSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLocalizations::setLocale(QStringLiteral("cs"));
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    me = std::make_unique<SetupUser>(server, 7, "jana");
    window = std::make_unique<QWidget>();
    window->resize(480, 800);
    window->show();
  }
  void TearDown() override {
    window.reset();
    ApiConfig::resetForTests();
  }
  LogikSetupScreen* open(qint64 id) {
    auto* page = new LogikSetupScreen(
        me->games.get(), id,
        [this](QWidget*, std::optional<GameSession> session) {
          replaced = true;
          replacedWith = session;
        },
        window.get());
    page->resize(480, 800);
    page->show();
    return page;
  }
  // Searches from the newest request backwards, since other requests may follow the setup one.
  // Without any setup request it returns a null value, which fails the comparison instead of
  // crashing.
  Json lastSetup() const {
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
      const devserver::RecordedRequest& r = server.requests()[i];
      if (r.method == QStringLiteral("POST") && r.path.endsWith(QStringLiteral("/setup")))
        return r.json().value_or(Json());
    }
    return Json();
  }

  devserver::DevServer server;
  std::unique_ptr<SetupUser> me;
  std::unique_ptr<QWidget> window;
  bool replaced = false;
  std::optional<GameSession> replacedWith;
};

TEST_F(LogikSetupTest, TheCodeGoesOutOnceCompleteAndTheGamePageFollows) {
  const GameSession game = runTask(me->games->createSession(Json::object(), QStringLiteral("logik"),
                                                            QStringLiteral("random"), {0}));
  // The server must really be waiting for a code; otherwise the steps below would test nothing
  // about setup.
  ASSERT_EQ(game.sStatus, QStringLiteral("setup"));
  LogikSetupScreen* page = open(game.nId);
  EXPECT_FALSE(page->confirmButton()->isEnabled());
  page->setSlot(0, 1);
  page->setSlot(1, 1);
  page->setSlot(2, 2);
  EXPECT_FALSE(page->confirmButton()->isEnabled());
  page->setSlot(3, 2);
  EXPECT_TRUE(page->confirmButton()->isEnabled());
  page->confirmButton()->click();
  // Checked before the event loop runs again, while the answer cannot have been handled yet; after
  // a wait the sending state could already be over.
  EXPECT_EQ(page->confirmButton()->text(), QStringLiteral("Odesílám…"));
  EXPECT_TRUE(page->sendingRing()->isVisibleTo(page));
  ASSERT_TRUE(waitUntil([&] { return replaced; }));
  // Repeated colours are allowed, and the pegs go out in slot order as numbers, unlike a guess,
  // which travels as comma-separated text.
  EXPECT_EQ(lastSetup().dump(), R"({"secret":[1,1,2,2]})");
  ASSERT_TRUE(replacedWith) << "the holder has the session: its game page";
  EXPECT_EQ(replacedWith->nId, game.nId);
}

TEST_F(LogikSetupTest, ShuffleCompletesTheCodeAndAFailureKeepsIt) {
  // No session is created in this test, so the page opens for an id the server does not know and
  // the send is bound to fail.
  LogikSetupScreen* page = open(999);
  page->shuffleButton()->click();
  EXPECT_TRUE(page->confirmButton()->isEnabled());
  // A copy taken before sending, to compare with the page's code after the failure.
  const QList<std::optional<int>> code = page->secret();
  for (const std::optional<int>& peg : code) {
    ASSERT_TRUE(peg);
    EXPECT_TRUE(*peg >= 1 && *peg <= 6);
  }
  page->confirmButton()->click();  // no such session: refused
  // Waits for the sending to end, because the replace callback is not expected to fire at all
  // here.
  ASSERT_TRUE(waitUntil([&] { return !page->isSending(); }));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(page->secret(), code);
  EXPECT_TRUE(page->confirmButton()->isEnabled());
  SnackBar* bar = SnackBarHost::of(page)->current();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Chyba: "))) << bar->text().toStdString();
}

}  // namespace logik_board_test
