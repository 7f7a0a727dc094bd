// The balance ride on the game page, with its real plug-in, the score provider over a real local
// box and manual frame tickers: the time format and medal hint, the level choice across a switch
// of language, which controls start a waiting ride, the status line, the fall's and the finish's
// results and history rows, "Znovu", a ride saved on leaving the game tab, and a saved ride that
// cannot be read.

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <numbers>

#include "../reaction/reaction_page_fixture.h"
#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"
#include "l10n/app_localizations.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "screens/games/action/riruziru_views.h"
#include "screens/games/action/rovnovaha_plugin.h"
#include "screens/games/action/rovnovaha_views.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using namespace reaction_test;

// Rides are set up in two ways: a new one through the page, which waits for its start, or a saved
// state put in the box and resumed, which gives any time and checkpoint count without riding
// there. The bike is then placed by hand and the two manual tickers, one for frames and one for
// seconds, move the ride and the play time separately.
class RovnovahaPageTest : public ReactionPageTest {
 protected:
  void SetUp() override {
    ReactionPageTest::SetUp();
    // The fake life cycle and the manual tickers are in place before a page is built.
    AppLifecycleSource::install(&lifecycle);
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  void TearDown() override {
    // Tests here switch the language, and the Czech texts expected elsewhere need it put back even
    // after a failed test.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    ReactionPageTest::TearDown();
    installFrameTickerFactory({});
    // The source points at a member of this fixture, so it has to be taken out before the fixture
    // is destroyed.
    AppLifecycleSource::install(nullptr);
  }

  // Pass false when a saved ride is waiting: that page asks its resume question first, and waiting
  // for the start before answering would run out of time.
  ArcadeGamePage* open(bool awaitStart = true) {
    auto plugin = std::make_unique<RovnovahaPlugin>();
    game = plugin.get();
    auto* page = openPage(std::move(plugin));
    if (awaitStart) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    }
    return page;
  }
  // A saved ride offered on opening and continued.
  ArcadeGamePage* openResumed(const char* level, const QString& state) {
    // Stored before the page opens, as the offer to resume is made on opening.
    storeSaved(level, state);
    ArcadeGamePage* page = open(false);
    answer("arcadeResumeContinue");
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  // Drives the ride itself: physics, ride time and the end of the ride.
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  // Drives the page's play time, which runs on while the ride waits for its start.
  static ManualFrameTicker* seconds(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->secondTicker());
  }
  static void key(QWidget* page, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    // Sent straight to the page and handled before the call returns, so neither focus nor the
    // event loop plays a part.
    QCoreApplication::sendEvent(page, &event);
  }
  void storeSaved(const char* level, const QString& state) {
    // Score 0 and 7 seconds of play are fixed; a save the page makes later can be told from this
    // one by its score.
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("rovnovaha"), QString::fromLatin1(level), state, 0, 7, kReactionNow)));
  }
  void answer(const char* button) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* press = dialog()->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(press, nullptr);
    press->click();
  }
  QStringList dialogTexts() const {
    QStringList texts;
    // Without a dialog the list is simply empty, so a failed check can still print it.
    if (dialog())
      for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // Finds a button by its shown text in the present language; null when there is no dialog or no
  // such button.
  QPushButton* dialogButton(const QString& text) const {
    if (!dialog()) return nullptr;
    for (QPushButton* button : dialog()->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  // Sets the whole bike down at `x` on its course, a metre up, turned by `angle`.
  void setBikeAt(double x, double angle) {
    // Moves chassis and wheels as one rigid piece: the chassis goes to the centre, and the wheels
    // keep their offsets from it, turned by the angle. With π an offset of (0.5, −0.3) becomes
    // (−0.5, 0.3), so the wheels end up above the chassis.
    VehicleBodySet& bike = game->logic()->vehicle();
    const QPointF centre(x, GameRovnovahaLogic::terrainY(game->logic()->variantId(), x) + 1);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Read before the loop, which moves the chassis first; measured afterwards, the wheels'
    // offsets would be taken from its new place.
    const QPointF from = bike.chassis.position();
    for (PhysicsBody body : {bike.chassis, bike.rearWheel, bike.frontWheel}) {
      const QPointF offset = body.position() - from;
      // The offsets turn from where they are now, while each body's own angle is set outright. The
      // two agree for a bike that stands level when this is called.
      body.setTransform(
          centre + QPointF(c * offset.x() - s * offset.y(), s * offset.x() + c * offset.y()),
          angle);
      // The bike starts from rest, so what happens next comes from its new place and not from
      // earlier motion.
      body.setLinearVelocity(QPointF(0, 0));
      body.setAngularVelocity(0);
    }
  }
  // Frames of 1/60 s until the ride ends (the first only sets the reference).
  void rideToTheEnd(ArcadeGamePage* page) {
    // At most 120 frames, about 2 s. A ride that does not end in that time stops the loop, and the
    // caller's check on the logic then fails instead of the test hanging.
    for (int i = 0; i < 120 && page->isPlaying(); ++i) frames(page)->advance(16'667);
  }

  FakeAppLifecycle lifecycle;
  // Owned by the page of the last open(); null until then.
  RovnovahaPlugin* game = nullptr;
};

// Needs no page, as both functions work on plain values. Truncating matters at 59.96, where
// rounding would show a full minute.
TEST(RovnovahaTextsTest, TimesTruncateToTenthsAndTheHintNamesTheMedalStillToBeHad) {
  const struct {
    double seconds;
    const char* text;
  } times[] = {
      {65.37, "1:05.3"}, {9.99, "0:09.9"}, {0, "0:00.0"}, {600.05, "10:00.0"}, {59.96, "0:59.9"}};
  for (const auto& t : times)
    EXPECT_EQ(rovnovahaFormatTime(t.seconds), QString::fromUtf8(t.text)) << t.seconds;

  // The limits belong to the better medal: on "easy" 50 still hints at gold and 50.01 at silver,
  // and past 140 there is no hint left.
  const struct {
    const char* level;
    double seconds;
    const char* hint;
  } hints[] = {{"easy", 50, "🥇 zlato <50s"},       {"easy", 50.01, "🥈 stříbro <80s"},
               {"easy", 140, "🥉 bronz <140s"},     {"easy", 140.01, ""},
               {"hard", 100, "🥈 stříbro <115s"}, {"canyon", 56, "🥈 stříbro <95s"}};
  for (const auto& h : hints)
    EXPECT_EQ(rovnovahaMedalHint(QString::fromLatin1(h.level), h.seconds).text,
              QString::fromUtf8(h.hint))
        << h.level << " " << h.seconds;
}

TEST_F(RovnovahaPageTest, TheLevelChoiceOfThePlainPageFollowsASwitchOfLanguage) {
  ArcadeGamePage* page = open();
  // The same button is read through both switches, so its text has to change in place.
  QPushButton* start = page->variantSelector()->startButton();
  ASSERT_TRUE(start->isVisibleTo(page));
  EXPECT_EQ(start->text(), QStringLiteral("Spustit hru"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  // Waited for, since the new text need not be there when setLocale returns.
  EXPECT_TRUE(waitUntil([start] { return start->text() == QStringLiteral("Start game"); }));
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(waitUntil([start] { return start->text() == QStringLiteral("Spustit hru"); }));
}

// Each input must set its own flag while held and clear it on release, whether or not it starts
// the ride. The lean buttons start it, but the lean keys in the table do not.
TEST_F(RovnovahaPageTest, PlynAndTheLeanButtonsStartAWaitingRideWhileBrzdaAndTheUpArrowDoNot) {
  enum Input { button, pressedKey };
  const struct {
    Input input;
    const char* name;  // a button's label
    int key;
    bool starts;
    // A pointer to the logic's field that the input sets, read below with .* so that one loop can
    // check four different fields.
    bool GameRovnovahaLogic::*flag;
  } cases[] = {
      {button, "Plyn", 0, true, &GameRovnovahaLogic::gasPressed},
      {button, "Dozadu", 0, true, &GameRovnovahaLogic::leanBackPressed},
      {button, "Dopředu", 0, true, &GameRovnovahaLogic::leanForwardPressed},
      {button, "Brzda", 0, false, &GameRovnovahaLogic::brakePressed},
      {pressedKey, "Right", Qt::Key_Right, true, &GameRovnovahaLogic::gasPressed},
      {pressedKey, "D", Qt::Key_D, true, &GameRovnovahaLogic::gasPressed},
      {pressedKey, "Up", Qt::Key_Up, false, &GameRovnovahaLogic::leanBackPressed},
      {pressedKey, "S", Qt::Key_S, false, &GameRovnovahaLogic::leanForwardPressed},
      {pressedKey, "A", Qt::Key_A, false, &GameRovnovahaLogic::brakePressed},
  };
  for (const auto& c : cases) {
    // A new page for each case, since an input that starts the ride would leave nothing waiting
    // for the next one.
    ArcadeGamePage* page = open();
    // Started without touching the choice, so this is the default level, the one with four
    // checkpoints.
    page->startNewGame();
    RovnovahaGameView* view = game->gameView();
    ASSERT_TRUE(game->logic()->isWaitingForStart()) << c.name;
    EXPECT_TRUE(view->startOverlay()->isVisibleTo(view));
    EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Skalnatý svah  |  ⏱ 0:00.0  |  🚩 0/4"));
    // Stays null for the key cases, whose names match no button label.
    RiruziruHoldButton* hold = nullptr;
    for (RiruziruHoldButton* b : {view->gasButton(), view->brakeButton(), view->leanBackButton(),
                                  view->leanForwardButton()})
      if (b->label() == QString::fromUtf8(c.name)) hold = b;
    if (c.input == button) {
      ASSERT_NE(hold, nullptr) << c.name;
      QTest::mousePress(hold, Qt::LeftButton);
    } else {
      key(page, QEvent::KeyPress, c.key);
    }
    // Checked between press and release, while the input is held.
    EXPECT_TRUE((*game->logic()).*c.flag) << c.name;
    EXPECT_EQ(game->logic()->isWaitingForStart(), !c.starts) << c.name;
    EXPECT_EQ(view->startOverlay()->isVisibleTo(view), !c.starts) << c.name;
    if (c.input == button)
      QTest::mouseRelease(hold, Qt::LeftButton);
    else
      key(page, QEvent::KeyRelease, c.key);
    EXPECT_FALSE((*game->logic()).*c.flag) << c.name;
    navigator->maybePop();
  }
}

// Two clocks are told apart: the page's seconds, which count from the start of the game, and the
// ride's own time, which stands still until the ride begins.
TEST_F(RovnovahaPageTest, StartRidesAndTheShownTimeLeavesOutTheWaitThatPlayTimeCounts) {
  ArcadeGamePage* page = open();
  page->startNewGame();
  RovnovahaGameView* view = game->gameView();
  const QStringList overlay = {
      view->startOverlay()->findChild<QLabel*>("rovnovahaStartTitle")->text(),
      view->startOverlay()->findChild<QLabel*>("rovnovahaStartHelp")->text()};
  // The card names the keys the ride takes: the arrows up and down lean, right and left are the
  // gas and the brake.
  EXPECT_EQ(overlay, (QStringList{"Rovnováha 🏍",
                                  "Projedi trasu bez pádu\nNáklon: ↑ ↓ | Plyn: → | Brzda: ←"}));
  // Two seconds pass on the page with the start card still up.
  for (int i = 0; i < 2; ++i) seconds(page)->advance(1'000'000);
  EXPECT_EQ(page->elapsedSeconds(), 2);
  view->startButton()->click();
  EXPECT_FALSE(game->logic()->isWaitingForStart());
  EXPECT_FALSE(view->startOverlay()->isVisibleTo(view));
  // The first frame only sets the reference, so 30 steps of 0.02 s make 0.6 s. The two seconds of
  // waiting do not show up in it.
  for (int i = 0; i < 31; ++i) frames(page)->advance(20'000);
  EXPECT_NEAR(game->logic()->elapsedTime(), 0.6, 1e-9);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Skalnatý svah  |  ⏱ 0:00.6  |  🚩 0/4"));
  EXPECT_EQ(view->timeChip()->text(), QStringLiteral("0:00.6"));
  EXPECT_EQ(view->checkpointChip()->text(), QStringLiteral("0/4"));
  EXPECT_EQ(view->medalHint()->text(), QStringLiteral("🥇 zlato <55s"));
}

// The resumed state supplies two checkpoints, and the fall is brought about by setting the bike
// down on its back.
TEST_F(RovnovahaPageTest, AFallShowsItsTitleInEachLanguageWithAHundredPerCheckpoint) {
  const struct {
    const char* locale;
    const char* title;
  } cases[] = {{"cs", "Páád! 😵"}, {"en", "Fall! 😵"}};
  // Results pile up in the same box over the passes, so the history should hold one after the
  // first and two after the second.
  qsizetype stored = 0;
  for (const auto& c : cases) {
    // Set before the page is opened, so everything on it is built in that language.
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    ArcadeGamePage* page = openResumed(
        "hard",
        QStringLiteral(R"({"variantId":"hard","elapsedTime":71.25,"checkpointsReached":2})"));
    ASSERT_TRUE(page->isPlaying());
    setBikeAt(20, std::numbers::pi);
    RovnovahaGameView* view = game->gameView();
    // The first frame sets the reference and the second moves the ride, which is enough for the
    // warning to show and begin to fill.
    frames(page)->advance(16'667);
    frames(page)->advance(16'667);
    EXPECT_TRUE(view->flipWarning()->isVisibleTo(view));
    EXPECT_GT(view->flipWarning()->progress(), 0);
    rideToTheEnd(page);
    ASSERT_TRUE(game->logic()->isFallen());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    const QStringList texts = dialogTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title))) << texts.join(u'|').toStdString();
    // This line and the time are expected in the same words in both passes; the title is what
    // changes with the language.
    EXPECT_TRUE(texts.contains(QStringLiteral("Checkpointy: 2/5")));
    // The time is read from the logic, because the moment of the fall comes out of the physics and
    // is not a round number.
    EXPECT_TRUE(texts.contains(QStringLiteral("Čas: ") +
                               rovnovahaFormatTime(game->logic()->elapsedTime())));
    const auto history = service->getHistory(QStringLiteral("rovnovaha"), QStringLiteral("hard"));
    ASSERT_EQ(history.size(), ++stored);
    // Two checkpoints at a hundred each; the 71 seconds already ridden neither add nor take away.
    EXPECT_EQ(history.first()->score, 200);
    EXPECT_EQ(history.first()->metadata, (Json{{"checkpoints", 2}, {"variant", "hard"}}));
    EXPECT_EQ(game->historyTitle(*history.first()), QStringLiteral("🏁  200 bodů"));
    EXPECT_EQ(service->getSavedGame(QStringLiteral("rovnovaha"), QStringLiteral("hard")), nullptr);
    // Closes the dialog without an answer before the page is left.
    dialog()->finish(std::nullopt);
    navigator->maybePop();
  }
}

// One ride finishes inside the gold limit and one beyond bronze, 100.5 s apart. The scores differ
// by 2010, which comes to 20 points for each second.
TEST_F(RovnovahaPageTest, AFinishNamesItsMedalAndZnovuRidesTheLevelAgainFromNothing) {
  const struct {
    double elapsed;
    const char* title;
    const char* line;
    int score;
    const char* row;
  } cases[] = {{49.5, "🥇 Cíl!", "Zlato! (≤50s)", 3209, "🥇  3209 bodů"},
               {150, "🏁 Cíl!", "Dokončeno", 1199, "🏁  1199 bodů"}};
  qsizetype stored = 0;
  for (const auto& c : cases) {
    ArcadeGamePage* page =
        openResumed("easy", QStringLiteral(R"({"variantId":"easy","elapsedTime":%1,)"
                                           R"("checkpointsReached":3,"isComplete":false})")
                                .arg(c.elapsed));
    ASSERT_TRUE(page->isPlaying());
    // Past 140 s no medal can be had on this level, so the ride resumed at 150 has its hint
    // hidden.
    EXPECT_EQ(game->gameView()->medalHint()->isVisibleTo(game->gameView()), c.elapsed < 140);
    // Gives the page some play time of its own, so that the 0 expected after "Znovu" shows a real
    // reset.
    for (int i = 0; i < 3; ++i) seconds(page)->advance(1'000'000);
    // Set down level and at rest at the end of the course, so a single 10 ms step is enough for
    // the logic to see the finish.
    setBikeAt(54.6, 0);
    frames(page)->advance(10'000);  // the reference
    frames(page)->advance(10'000);
    ASSERT_TRUE(game->logic()->isComplete());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    const QStringList texts = dialogTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(c.line)));
    const auto history = service->getHistory(QStringLiteral("rovnovaha"), QStringLiteral("easy"));
    ASSERT_EQ(history.size(), ++stored);
    // Both rides end at the same fixed time: the result is found by its score.
    const auto result = std::find_if(history.begin(), history.end(),
                                     [&](const auto& stored) { return stored->score == c.score; });
    ASSERT_NE(result, history.end()) << c.score;
    // value() gives the default for a missing key, so a row without a medal is compared as empty
    // text and does not throw.
    EXPECT_EQ((*result)->metadata.value("medal", ""), game->logic()->medal().toStdString());
    // Compared exactly: the stored time is the ride's full value and not the tenths shown on
    // screen.
    EXPECT_EQ((*result)->metadata.value("time", 0.0), game->logic()->elapsedTime());
    EXPECT_EQ(game->historyTitle(**result), QString::fromUtf8(c.row));

    // A save of the level made meanwhile goes with the new ride.
    storeSaved("easy", QStringLiteral(R"({"variantId":"easy","elapsedTime":5})"));
    QPushButton* again = dialogButton(QStringLiteral("Znovu"));
    ASSERT_NE(again, nullptr);
    again->click();
    // The new ride is looked at after the dialog has closed, when the answer has taken effect.
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    ASSERT_NE(game->logic(), nullptr);
    EXPECT_EQ(game->logic()->variantId(), QStringLiteral("easy"));
    // Unlike a resumed ride, one begun with "Znovu" waits for its start again, on the same level.
    EXPECT_TRUE(game->logic()->isWaitingForStart());
    EXPECT_EQ(game->logic()->elapsedTime(), 0);
    EXPECT_EQ(page->elapsedSeconds(), 0);
    EXPECT_TRUE(page->isPlaying());
    EXPECT_TRUE(game->gameView()->isVisibleTo(page));
    // Waited for, as the removal may finish after the new ride is already up.
    ASSERT_TRUE(waitUntil([this] {
      return service->getSavedGame(QStringLiteral("rovnovaha"), QStringLiteral("easy")) == nullptr;
    }));
    navigator->maybePop();
  }
}

TEST_F(RovnovahaPageTest, LeavingTheGameTabSavesTheRideWithAHundredPerCheckpoint) {
  ArcadeGamePage* page = openResumed(
      "normal",
      QStringLiteral(R"({"variantId":"normal","elapsedTime":30,"checkpointsReached":3})"));
  // One reference frame and one step of 16 667 µs, so the time becomes about 30.0167.
  frames(page)->advance(16'667);
  frames(page)->advance(16'667);
  page->scaffold()->setCurrentIndex(1);
  EXPECT_FALSE(page->isPlaying());
  std::shared_ptr<ArcadeSavedGame> saved;
  ASSERT_TRUE(waitUntil([&] {
    saved = service->getSavedGame(QStringLiteral("rovnovaha"), QStringLiteral("normal"));
    // The save that openResumed() put in the box carries the same time stamp but score 0, so it is
    // the 300 that shows the page has written its own.
    return saved && saved->savedAt == kReactionNow && saved->score == 300;
  }));
  // Read field by field, because the ridden time is not a round number and can be compared only
  // within a tolerance.
  const QJsonObject state = QJsonDocument::fromJson(saved->stateJson.toUtf8()).object();
  EXPECT_EQ(state.value("variantId").toString(), QStringLiteral("normal"));
  EXPECT_NEAR(state.value("elapsedTime").toDouble(), 30 + 1.0 / 60, 1e-4);
  EXPECT_EQ(state.value("checkpointsReached").toInt(), 3);
  // The default is true, so a state that lacks the key fails here instead of passing as false.
  EXPECT_EQ(state.value("isComplete").toBool(true), false);
}

TEST_F(RovnovahaPageTest, ASavedRideThatCannotBeReadLeavesTheChoiceAndTheSavedGame) {
  // The JSON is well formed and the level is known; the count of 9 checkpoints is what makes the
  // ride unreadable, since other tests resume with 2 and 3.
  ArcadeGamePage* page = openResumed(
      "easy", QStringLiteral(R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":9})"));
  // The page has started, as openResumed() waited for that, but without a ride on it.
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(game->logic(), nullptr);
  EXPECT_NE(service->getSavedGame(QStringLiteral("rovnovaha"), QStringLiteral("easy")), nullptr)
      << "kept, to be offered again";
}

TEST_F(RovnovahaPageTest, HistoryAndLeaderboardRowsNameTheLevelTimeAndMedal) {
  open();
  ArcadeGameResult result;
  result.score = 2600;
  result.playTimeSeconds = 95;
  // Score and play time stay the same over the rows, so any change in the texts comes from the
  // metadata. 79.96 s is cut to 1:19.9, a missing time shows a dash and a missing medal the flag.
  const struct {
    Json metadata;
    const char* title;
    const char* subtitle;
  } rows[] = {
      {Json{{"time", 79.96}, {"medal", "silver"}}, "🥈  2600 bodů",
       "Lesní cesta • 1:19.9 • 01:35"},
      {Json{{"time", 130.0}, {"medal", "bronze"}}, "🥉  2600 bodů",
       "Lesní cesta • 2:10.0 • 01:35"},
      {Json{{"checkpoints", 2}}, "🏁  2600 bodů", "Lesní cesta • — • 01:35"},
  };
  for (const auto& row : rows) {
    result.metadata = row.metadata;
    EXPECT_EQ(game->historyTitle(result), QString::fromUtf8(row.title));
    EXPECT_EQ(game->historySubtitle(result, RovnovahaPlugin::variantLabel("easy")),
              QString::fromUtf8(row.subtitle));
  }
  ArcadeLeaderboardEntry entry;
  entry.metadata = Json{{"medal", "gold"}};
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Horský průsmyk")),
            QStringLiteral("Horský průsmyk 🥇"));
  // An empty object, where the medal key is missing; the row then falls back to the flag.
  entry.metadata = Json::object();
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Horský průsmyk")),
            QStringLiteral("Horský průsmyk 🏁"));
  const QList<ArcadeVariantChoice> levels = game->variants();
  // ASSERT, because the lines below index the third level.
  ASSERT_EQ(levels.size(), 3);
  EXPECT_EQ(levels[2].id, QStringLiteral("hard"));
  EXPECT_EQ(levels[2].label, QStringLiteral("Horský průsmyk"));
  EXPECT_EQ(levels[2].description, QStringLiteral("Strmé srázy • 5 checkpointů • zlato ≤65s"));
}

}  // namespace
