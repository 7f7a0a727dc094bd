// The hill climber on the game page, with its real plug-in, the score provider over a real local
// box and manual frame tickers: the chooser's locks by the best distance of the variant shown, a
// selection that outlives its lock, the start box and the keys that start, play time counting the
// wait, held keys, the HUD's fuel and flip texts, the result's lines and the history rows, and a
// saved ride that cannot be read.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <numbers>

#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/riruziru/riruziru_logic.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "screens/games/action/riruziru_plugin.h"
#include "screens/games/action/riruziru_views.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_views.h"

// Named: the game page tests share unity batches, and their file-local names would meet.
namespace riruziru_page_test {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Drives the real page and plug-in with time under the tests' control: the fixture installs manual
// tickers, so frames and seconds pass when a test advances them, by microseconds. Tests put
// results or a saved ride into the stores, open the page, use the chooser or send keys, and then
// read the ride's logic, the view's texts or what was stored. A new ride takes two steps, the
// chooser's start button and then gas, while a resumed one plays at once. The first frame advanced
// sets the time reference, so a second is needed before the ride moves. The fuel bar is tested
// without a page.
const QDateTime kRiruziruNow(QDate(2025, 7, 12), QTime(10, 30));

class RiruziruPageTest : public testing_support::GamePageTest {
 protected:
  RiruziruPageTest() : GamePageTest({.now = kRiruziruNow, .window = QSize(480, 800)}) {}
  // The fakes go in before the base sets up, so that whatever it or a later page asks for is
  // already the fake.
  void SetUp() override {
    AppLifecycleSource::install(&lifecycle);
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
    GamePageTest::SetUp();
  }
  // Undone in reverse: the base tears down while the fakes are still installed, and the lifecycle
  // source is cleared before its member object is destroyed.
  void TearDown() override {
    GamePageTest::TearDown();
    installFrameTickerFactory({});
    AppLifecycleSource::install(nullptr);
  }

  // Pass false when a saved ride is stored: the page then asks whether to resume and does not
  // start until the question is answered, so waiting here would fail. The game pointer is taken
  // before the plug-in moves into the page, and each call points it at the newest one.
  ArcadeGamePage* open(bool awaitStart = true) {
    auto plugin = std::make_unique<RiruziruPlugin>();
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/riruziru"));
    if (awaitStart) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    }
    return page;
  }
  // The unchecked cast holds because SetUp's factory makes every ticker a ManualFrameTicker; the
  // same goes for seconds().
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  static ManualFrameTicker* seconds(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->secondTicker());
  }
  // sendEvent delivers straight to the page before returning, so no focus is needed, and the event
  // can live on the stack.
  static void key(QWidget* page, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &event);
  }
  // Stores a finished ride through the score provider and waits for it, so the locks can be
  // checked right after. The metres serve both as the score and as the distance in the metadata.
  void storeResult(const char* variant, qint64 metres) {
    auto result = std::make_shared<ArcadeGameResult>();
    result->game = QStringLiteral("riruziru");
    result->variant = QString::fromLatin1(variant);
    result->score = metres;
    result->playTimeSeconds = 60;
    result->playedAt = kRiruziruNow;
    result->metadata = Json{{"distance", metres}, {"vehicle", "jeep"}};
    runTask(scores->saveResult(result));
  }
  // Puts the state text into the store as it is, so a test can give values a ride would not reach
  // by itself. The 7 is the elapsed seconds the resumed game goes on from.
  void storeSaved(const char* variant, const QString& state) {
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("riruziru"), QString::fromLatin1(variant), state, 0, 7, kRiruziruNow)));
  }
  // Waits for the dialog and presses the button of that object name. A failed ASSERT here leaves
  // this helper, not the calling test.
  void answer(const char* button) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* press = dialog()->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(press, nullptr);
    press->click();
  }
  // Lists the vehicles in vehiclesOrdered() order, so the expected lists must use it too.
  QStringList unlocked() const {
    QStringList ids;
    for (const VehicleConfig& vehicle : vehiclesOrdered())
      if (game->chooser()->vehicleButton(vehicle.id)->isEnabled()) ids << vehicle.id;
    return ids;
  }

  FakeAppLifecycle lifecycle;
  RiruziruPlugin* game = nullptr;
};

// With no result only the jeep is open. A best of 150 m on normal opens monster and motorka but
// not traktor, which needs 300 m.
TEST_F(RiruziruPageTest, TheBestDistanceOfTheVariantShownUnlocksVehicles) {
  open();
  ASSERT_NE(game->chooser(), nullptr);
  EXPECT_EQ(unlocked(), QStringList{"jeep"});
  EXPECT_TRUE(game->chooser()->vehicleButton("jeep")->isChecked());
  EXPECT_TRUE(game->chooser()->variantButton("normal")->isChecked());
  EXPECT_TRUE(game->chooser()->vehicleButton("traktor")->lockLine() == QStringLiteral("🔒 300 m"));

  // Stored while the chooser is open, so its locks must follow a new result without the page being
  // opened again.
  storeResult("normal", 150);
  EXPECT_EQ(unlocked(), (QStringList{"jeep", "monster", "motorka"}));
  EXPECT_TRUE(game->chooser()->vehicleButton("traktor")->lockLine() == QStringLiteral("🔒 300 m"));
  EXPECT_TRUE(game->chooser()->vehicleButton("motorka")->lockLine().isEmpty());
  // A locked tile does nothing when tapped.
  game->chooser()->vehicleButton("traktor")->click();
  EXPECT_EQ(game->selectedVehicleId(), QStringLiteral("jeep"));
  // Another variant has its own best.
  game->chooser()->variantButton("hard")->click();
  EXPECT_EQ(unlocked(), QStringList{"jeep"});
}

// 1,200 m on hard opens raketa there; easy has no result, so the same tile is disabled but stays
// checked, and the start takes it all the same.
TEST_F(RiruziruPageTest, AVehicleChosenStaysChosenWhereItIsLockedAndJetStartsIt) {
  storeResult("hard", 1200);
  ArcadeGamePage* page = open();
  game->chooser()->variantButton("hard")->click();
  game->chooser()->vehicleButton("raketa")->click();
  game->chooser()->variantButton("easy")->click();
  EXPECT_FALSE(game->chooser()->vehicleButton("raketa")->isEnabled());
  EXPECT_TRUE(game->chooser()->vehicleButton("raketa")->isChecked());
  // The leaderboard stays where it was until a game starts.
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("normal"));
  game->chooser()->startButton()->click();
  ASSERT_NE(game->logic(), nullptr);
  EXPECT_EQ(game->logic()->vehicleId(), QStringLiteral("raketa"));
  // Gravity 16 and fuel ×0.6 belong to easy, which shows that the ride took the variant selected
  // last and not the one where raketa was unlocked.
  EXPECT_EQ(game->logic()->gravity(), 16.0);
  EXPECT_EQ(game->logic()->fuelMultiplier(), 0.6);
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
}

// Runs once per gas key, each time on a newly opened page, because the first gas press ends the
// wait for good.
TEST_F(RiruziruPageTest, ANewGameWaitsInItsBoxForGasFromRightOrD) {
  for (const int gasKey : {int(Qt::Key_Right), int(Qt::Key_D)}) {
    ArcadeGamePage* page = open();
    game->chooser()->startButton()->click();
    RiruziruGameView* view = game->gameView();
    ASSERT_TRUE(game->logic()->isWaitingForStart());
    EXPECT_TRUE(view->startBox()->isVisibleTo(view));
    EXPECT_EQ(view->startBox()->text(), QStringLiteral("Stiskni PLYN pro start"));
    EXPECT_FALSE(view->gasButton()->isVisibleTo(view));
    EXPECT_FALSE(view->brakeButton()->isVisibleTo(view));
    // Pressed and released, so that no held brake is left when gas follows.
    key(page, QEvent::KeyPress, Qt::Key_Left);
    key(page, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_TRUE(game->logic()->isWaitingForStart()) << "the brake does not start";
    key(page, QEvent::KeyPress, gasKey);
    EXPECT_FALSE(game->logic()->isWaitingForStart());
    // The press that starts the ride also counts as held gas, so the player need not press again.
    EXPECT_TRUE(game->logic()->gasPressed);
    EXPECT_FALSE(view->startBox()->isVisibleTo(view));
    EXPECT_TRUE(view->gasButton()->isVisibleTo(view));
    EXPECT_TRUE(view->brakeButton()->isVisibleTo(view));
    navigator->maybePop();
  }
}

// Advances the second ticker alone: the page's clock reaches 00:03 while the ride stands at 0 m,
// still waiting for gas.
TEST_F(RiruziruPageTest, PlayTimeCountsTheWaitBeforeTheStart) {
  ArcadeGamePage* page = open();
  game->chooser()->startButton()->click();
  for (int i = 0; i < 3; ++i) seconds(page)->advance(1'000'000);
  EXPECT_EQ(page->elapsedSeconds(), 3);
  EXPECT_TRUE(game->logic()->isWaitingForStart());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Normálně  |  🛣 0 m  |  00:03"));
}

TEST_F(RiruziruPageTest, HeldGasAndBrakeDriveAndReleasingGasBrakes) {
  ArcadeGamePage* page = open();
  game->chooser()->startButton()->click();
  key(page, QEvent::KeyPress, Qt::Key_Right);
  key(page, QEvent::KeyPress, Qt::Key_Left);
  // The first frame gives the ride its reference time; the second is the first to carry 16 ms of
  // driving.
  frames(page)->advance(16'000);
  frames(page)->advance(16'000);
  // A reference to the live vehicle, so the same name shows the new motor speed after later
  // frames.
  const VehicleBodySet& vehicle = game->logic()->vehicle();
  // A negative motor speed drives forward and a positive one backward, so the sign tells which of
  // the two held keys won.
  EXPECT_LT(vehicle.rearJoint.motorSpeed(), 0) << "both held: gas drives";
  EXPECT_LT(game->logic()->fuel(), 1.0);
  // The left key is still down, so this leaves the brake alone in force.
  key(page, QEvent::KeyRelease, Qt::Key_Right);
  frames(page)->advance(16'000);
  EXPECT_GT(vehicle.rearJoint.motorSpeed(), 0) << "brake alone holds and backs up";
  EXPECT_TRUE(vehicle.frontJoint.isMotorEnabled());
  // The hold buttons do the same.
  RiruziruHoldButton* gas = game->gameView()->gasButton();
  QTest::mousePress(gas, Qt::LeftButton);
  EXPECT_TRUE(game->logic()->gasPressed);
  QTest::mouseRelease(gas, Qt::LeftButton);
  EXPECT_FALSE(game->logic()->gasPressed);
}

// The colour follows the exact fuel and the text a whole percent, so the same text can come in two
// colours: 0.501 and 0.5 both read 50 %, the first green, the second orange. The limits themselves
// belong to the lower colour: 0.5 is orange already and 0.25 red.
TEST(RiruziruHudTest, TheFuelBarTurnsOrangeAtAHalfAndRedAtAQuarter) {
  const struct {
    double fuel;
    QColor color;
    const char* text;
  } cases[] = {{1.0, QColor::fromRgba(0xFF4CAF50), "⛽ 100 %"},
               {0.501, QColor::fromRgba(0xFF4CAF50), "⛽ 50 %"},
               {0.5, QColor::fromRgba(0xFFFF9800), "⛽ 50 %"},
               {0.251, QColor::fromRgba(0xFFFF9800), "⛽ 25 %"},
               {0.25, QColor::fromRgba(0xFFF44336), "⛽ 25 %"},
               {0.0, QColor::fromRgba(0xFFF44336), "⛽ 0 %"}};
  RiruziruFuelBar bar;
  for (const auto& c : cases) {
    bar.setFuel(c.fuel);
    EXPECT_EQ(bar.barColor(), c.color) << c.fuel;
    EXPECT_EQ(bar.text(), QString::fromUtf8(c.text)) << c.fuel;
  }
  // Gravity is written as a whole number and the fuel multiplier with one decimal, even when it is
  // 1.0.
  EXPECT_EQ(RiruziruChooser::variantDescription(20, 1.0),
            QStringLiteral("Gravitace 20  •  Palivo ×1.0"));
  EXPECT_EQ(RiruziruChooser::variantDescription(16, 0.6),
            QStringLiteral("Gravitace 16  •  Palivo ×0.6"));
  EXPECT_EQ(RiruziruChooser::variantDescription(24, 1.6),
            QStringLiteral("Gravitace 24  •  Palivo ×1.6"));
}

// Turns the vehicle over by hand instead of driving it into a crash, then reads the warning frame
// by frame.
TEST_F(RiruziruPageTest, TheFlipWarningCountsDownFromOnePointTwo) {
  ArcadeGamePage* page = open();
  game->chooser()->startButton()->click();
  // Starts the ride and lets go at once, so no gas acts while the vehicle lies on its back.
  key(page, QEvent::KeyPress, Qt::Key_D);
  key(page, QEvent::KeyRelease, Qt::Key_D);
  VehicleBodySet& vehicle = game->logic()->vehicle();
  // Over on its back, as after a bad landing.
  const QPointF at = vehicle.position();
  // Half a turn of the whole vehicle about its position: each part's offset is negated, (1, 0.5)
  // becoming (-1, -0.5), and the part itself turned by pi, which keeps the wheels in place
  // relative to the chassis. The extra 0.6 shifts all three parts alike, so the joints are not
  // pulled apart.
  for (PhysicsBody body : {vehicle.chassis, vehicle.rearWheel, vehicle.frontWheel}) {
    const QPointF offset = body.position() - at;
    body.setTransform(at - offset + QPointF(0, 0.6), std::numbers::pi);
  }
  QLabel* warning = game->gameView()->flipWarning();
  frames(page)->advance(16'667);  // the reference frame
  EXPECT_FALSE(warning->isVisibleTo(game->gameView()));
  QStringList shown;
  // 30 frames of 16.667 ms are about 0.5 s, which takes the countdown from 1.2 to 0.7.
  for (int i = 0; i < 30; ++i) {
    frames(page)->advance(16'667);
    if (warning->isVisibleTo(game->gameView())) shown << warning->text();
  }
  // first() and last() must not be called on an empty list, so a warning that did not appear stops
  // the test here.
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.first(), QStringLiteral("Pozor! 1.2 s"));
  EXPECT_EQ(shown.last(), QStringLiteral("Pozor! 0.7 s"));
}

TEST_F(RiruziruPageTest, TheResultNamesTheRideAndTheHistoryNamesItsVehicle) {
  ArcadeGamePage* page = open();
  game->chooser()->startButton()->click();
  key(page, QEvent::KeyPress, Qt::Key_Right);
  frames(page)->advance(16'000);  // the reference frame
  frames(page)->advance(16'000);
  // Asks the plug-in for the result directly, with 75 s as the play time, which gives 01:15.
  // Nothing has ended the ride yet, so the reason is "unknown", and its line falls back on the
  // text for a flip.
  const ArcadeGameEnd end = game->end(75);
  EXPECT_EQ(end.title, QStringLiteral("Konec jízdy! 🏔"));
  EXPECT_EQ(end.score, 3);
  EXPECT_EQ(
      end.metadata,
      (Json{{"distance", 3}, {"vehicle", "jeep"}, {"reason", "unknown"}, {"variant", "normal"}}));
  EXPECT_EQ(end.details, (QStringList{"🛣 3 metrů", "🚗 Jeep",
                                      "💀 Vozidlo se převrátilo 🙃", "⏱ 01:15"}));
  Q_UNUSED(page)

  ArcadeGameResult result;
  result.score = 412;
  // A known vehicle id is shown with its icon and name, a missing one as a dash and an unknown
  // one, such as hovercraft below, as the id itself.
  result.metadata = Json{{"vehicle", "tank"}};
  EXPECT_EQ(game->historyTitle(result), QStringLiteral("412 m  •  🪖 Tank"));
  result.metadata = Json::object();
  EXPECT_EQ(game->historyTitle(result), QStringLiteral("412 m  •  —"));
  result.metadata = Json{{"vehicle", "hovercraft"}};
  EXPECT_EQ(game->historyTitle(result), QStringLiteral("412 m  •  hovercraft"));

  ArcadeLeaderboardEntry entry;
  entry.playTimeSeconds = 187;
  // The leaderboard line takes its distance from the metadata, with a dash when it is missing; 187
  // s read as 03:07.
  entry.metadata = Json{{"distance", 640}};
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Těžce")),
            QStringLiteral("Těžce • 🛣 640 m • 03:07"));
  entry.metadata = Json::object();
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Těžce")),
            QStringLiteral("Těžce • 🛣 — m • 03:07"));
}

// Follows a ride from its saved state through the dialog to the history, so the vehicle, variant
// and seconds must all survive the resume.
TEST_F(RiruziruPageTest, ARideEndedByAnEmptyTankIsStoredWithItsVehicleAndReason) {
  // So little fuel that one driven frame empties the tank, and a distance of 41.6 that is rounded
  // to 42 in the dialog, the score and the metadata.
  storeSaved("hard", QStringLiteral(R"({"vehicleId":"tank","fuel":0.0001,"distanceTraveled":41.6,)"
                                    R"("gravity":24,"fuelMultiplier":1.6})"));
  ArcadeGamePage* page = open(false);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_TRUE(page->isPlaying()) << "a resumed ride plays at once, with no start box";
  EXPECT_EQ(game->selectedVehicleId(), QStringLiteral("tank"));
  EXPECT_FALSE(game->gameView()->startBox()->isVisibleTo(game->gameView()));
  // A resumed ride has no start box, so this press just holds the gas that burns the last fuel.
  key(page, QEvent::KeyPress, Qt::Key_Right);
  frames(page)->advance(16'000);
  frames(page)->advance(16'000);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QStringList texts;
  for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("💀 Došlo palivo ⛽"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("🚗 Tank")));
  EXPECT_TRUE(texts.contains(QStringLiteral("🛣 42 metrů")));
  const auto history = service->getHistory(QStringLiteral("riruziru"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history.first()->score, 42);
  // The 7 s come from the saved game, as the second ticker is not advanced here.
  EXPECT_EQ(history.first()->playTimeSeconds, 7);
  EXPECT_EQ(history.first()->metadata,
            (Json{{"distance", 42}, {"vehicle", "tank"}, {"reason", "fuel"}, {"variant", "hard"}}));
  // The end of the ride removes its saved game, so it is not offered again.
  EXPECT_EQ(service->getSavedGame(QStringLiteral("riruziru"), QStringLiteral("hard")), nullptr);
}

// The text is well-formed JSON, so the ride is refused for a value in it, the distance of 1e9, and
// not for its syntax.
TEST_F(RiruziruPageTest, ASavedRideThatCannotBeReadLeavesTheChooserAndTheSavedGame) {
  storeSaved("normal", QStringLiteral(R"({"vehicleId":"jeep","fuel":0.5,"distanceTraveled":1e9,)"
                                      R"("gravity":20,"fuelMultiplier":1})"));
  ArcadeGamePage* page = open(false);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The page has started but holds no game, and the chooser is there for a new ride.
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(game->logic(), nullptr);
  EXPECT_TRUE(game->chooser()->isVisibleTo(page));
  EXPECT_NE(service->getSavedGame(QStringLiteral("riruziru"), QStringLiteral("normal")), nullptr)
      << "kept, to be offered again";
}

}  // namespace riruziru_page_test
