// Snake on the game page under a fake clock: the speeds and their step times, the keys with and
// without a running game, drags, the crash with its stored result, dialog and red head, the
// pause-and-save at the application's pause and the resume of a saved grid, a saved state the
// game cannot read, and the rows of the results tabs.

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "../reaction/reaction_page_fixture.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "screens/games/action/snake_plugin.h"
#include "screens/games/action/snake_view.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace reaction_test;
using D = SnakeDirection;

class SnakePageTest : public ReactionPageTest {
 protected:
  void SetUp() override {
    ReactionPageTest::SetUp();
    AppLifecycleSource::install(&lifecycle);
  }
  void TearDown() override {
    ReactionPageTest::TearDown();
    AppLifecycleSource::install(nullptr);
  }
  ArcadeGamePage* openSnake() {
    auto plugin = std::make_unique<SnakePlugin>();
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/snake"));
    return page;
  }
  // Sends a key-down; whether the page (or anyone above it) took it.
  static bool press(ArcadeGamePage* page, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &event);
    return event.isAccepted();
  }
  // A drag over the game view through `points` (x, y, milliseconds), released at the last.
  void drag(const QList<std::tuple<int, int, int>>& points) {
    QWidget* view = game->gameView();
    const auto send = [view](QEvent::Type type, int x, int y, int ms) {
      const QPointF at(x, y);
      QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                        Qt::NoModifier);
      event.setTimestamp(quint64(ms));
      QCoreApplication::sendEvent(view, &event);
    };
    const auto& [x0, y0, t0] = points.first();
    send(QEvent::MouseButtonPress, x0, y0, t0);
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
      const auto& [x, y, t] = points[i];
      send(QEvent::MouseMove, x, y, t);
    }
    const auto& [x1, y1, t1] = points.last();
    send(QEvent::MouseButtonRelease, x1, y1, t1);
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) {
    return service->getSavedGame(QStringLiteral("snake"), QString::fromLatin1(variant));
  }

  FakeAppLifecycle lifecycle;
  SnakePlugin* game = nullptr;
};

TEST_F(SnakePageTest, EachSpeedIsItsGridAndStepTime) {
  ArcadeGamePage* page = openSnake();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("medium"));
  QStringList texts;
  for (auto* label : page->variantSelector()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Vyber rychlost")));
  EXPECT_EQ(game->variants()[0].description, QStringLiteral("300 ms / tik"));

  struct Case {
    const char* variant;
    int size;
    int stepMs;
    QString status;
  };
  const QList<Case> cases = {
      {"slow", 15, 300, QStringLiteral("Pomalu 15×15  |  🍎 0  |  00:00")},
      {"medium", 20, 200, QStringLiteral("Středně 20×20  |  🍎 0  |  00:00")},
      {"fast", 25, 120, QStringLiteral("Rychle 25×25  |  🍎 0  |  00:00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    page->variantSelector()->buttonOf(QString::fromLatin1(c.variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
    EXPECT_EQ(game->game()->rows, c.size);
    EXPECT_EQ(game->game()->cols, c.size);
    EXPECT_EQ(game->game()->snake.first(), (SnakePoint{c.size / 2, c.size / 2}));
    EXPECT_TRUE(game->stepTimer()->isActive());
    EXPECT_EQ(game->stepTimer()->interval(), c.stepMs);
    EXPECT_EQ(page->scaffold()->subtitle(), c.status);
    page->scaffold()->setCurrentIndex(1);  // paused and saved: back to the choice from there
    EXPECT_FALSE(game->stepTimer()->isActive());
    page->scaffold()->setCurrentIndex(0);
    emit game->choiceRequested();
  }

  // A step: the head moves on, the status line counts the meal.
  page->variantSelector()->buttonOf(QStringLiteral("medium"))->click();
  page->variantSelector()->startButton()->click();
  GameSnakeLogic seeded = *game->game();
  seeded.food = {10, 11};
  game->setGame(seeded);
  game->step();
  EXPECT_EQ(game->game()->snake.first(), (SnakePoint{10, 11}));
  page->tick();
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Středně 20×20  |  🍎 1  |  00:01"));
  EXPECT_EQ(game->statusLine(61, true),
            QStringLiteral("Středně 20×20 • jídel 1 • délka 2 • skóre 10 • 01:01"));
}

TEST_F(SnakePageTest, ArrowsAndLettersTurnInPlayAndOnlyArrowsAreTakenWithoutIt) {
  ArcadeGamePage* page = openSnake();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_TRUE(press(page, Qt::Key_Left)) << "an arrow is taken without a game";
  EXPECT_FALSE(press(page, Qt::Key_A)) << "a letter is not";
  start(page, "medium");

  struct Case {
    int key;
    D turn;
  };
  const QList<Case> cases = {{Qt::Key_Up, D::up},       {Qt::Key_W, D::up},
                             {Qt::Key_Down, D::down},   {Qt::Key_S, D::down},
                             {Qt::Key_Right, D::right}, {Qt::Key_D, D::right}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(press(page, c.key));
    EXPECT_EQ(game->game()->nextDirection, c.turn);
  }
  // Left after right (the direction moved last) is refused, whichever key asks.
  EXPECT_TRUE(press(page, Qt::Key_A));
  EXPECT_EQ(game->game()->nextDirection, D::right);
  EXPECT_FALSE(press(page, Qt::Key_Space)) << "other keys are not the game's";

  // Paused: the arrows are still taken and change nothing; the letters are not taken.
  lifecycle.set(AppLifecycleState::paused);
  ASSERT_TRUE(page->isPaused());
  EXPECT_TRUE(press(page, Qt::Key_Up));
  EXPECT_FALSE(press(page, Qt::Key_W));
  EXPECT_EQ(game->game()->nextDirection, D::right);
}

TEST_F(SnakePageTest, ADragTurnsByItsAxisAndItsEndVelocity) {
  ArcadeGamePage* page = openSnake();
  start(page, "medium");
  game->stepTimer()->stop();
  struct Case {
    const char* name;
    QList<std::tuple<int, int, int>> points;
    D turn;
  };
  const QList<Case> cases = {
      {"up, fast", {{200, 300, 0}, {200, 260, 40}, {200, 200, 80}}, D::up},
      {"left, fast", {{300, 200, 0}, {260, 204, 40}, {200, 206, 80}}, D::left},
      {"down, fast", {{200, 100, 0}, {203, 150, 40}, {205, 200, 80}}, D::down},
      // Drawn leftwards, then held still for 150 ms before lifting: no velocity, so right.
      {"left then still",
       {{300, 200, 0}, {240, 200, 40}, {240, 200, 120}, {240, 200, 190}},
       D::right},
  };
  GameSnakeLogic upwards = *game->game();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moving up, so that every turn but down is allowed; down is checked moving right.
    GameSnakeLogic g = upwards;
    g.direction = g.nextDirection = c.turn == D::down ? D::right : D::up;
    game->setGame(g);
    drag(c.points);
    EXPECT_EQ(game->game()->nextDirection, c.turn);
  }
  // A press that never moved far enough is a tap: no turn.
  GameSnakeLogic g = upwards;
  game->setGame(g);
  drag({{200, 200, 0}, {210, 205, 30}, {212, 206, 60}});
  EXPECT_EQ(game->game()->nextDirection, D::right);
  // Zero velocity: right for a horizontal drag, down for a vertical one.
  EXPECT_EQ(snakeSwipeDirection(true, 0.0), D::right);
  EXPECT_EQ(snakeSwipeDirection(false, 0.0), D::down);
  EXPECT_EQ(snakeSwipeDirection(true, -0.1), D::left);
  EXPECT_EQ(snakeSwipeDirection(false, -0.1), D::up);

  // A drag reaches a paused game too (its turn is dropped by the save's reader anyway).
  page->scaffold()->setCurrentIndex(1);
  page->scaffold()->setCurrentIndex(0);
  ASSERT_TRUE(page->isPaused());
  drag({{200, 300, 0}, {200, 250, 40}, {200, 200, 80}});
  EXPECT_EQ(game->game()->nextDirection, D::up);
}

TEST_F(SnakePageTest, ACrashStoresTheResultShowsTheDialogAndPaintsTheHeadLightRed) {
  ArcadeGamePage* page = openSnake();
  start(page, "medium");
  game->stepTimer()->stop();
  GameSnakeLogic g = *game->game();
  g.snake = {{0, 5}, {1, 5}, {2, 5}};
  g.direction = g.nextDirection = D::up;
  g.food = {10, 10};
  g.foodEaten = 2;
  game->setGame(g);
  for (int i = 0; i < 3; ++i) page->tick();
  game->step();
  EXPECT_TRUE(game->isFinished());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(game->stepTimer()->isActive());
  EXPECT_FALSE(page->clock()->isActive());
  EXPECT_TRUE(game->gameView()->banner()->isVisible());
  EXPECT_EQ(game->gameView()->banner()->text(), QStringLiteral("Konec hry — had narazil!"));

  // The head in its cell is light red, the body green.
  SnakeBoard* board = game->gameView()->board();
  const QImage picture = board->grab().toImage();
  const QRectF area = board->boardRect();
  const double cell = area.width() / 20;
  const auto at = [&](int r, int c) {
    const QPointF centre(area.left() + (c + 0.5) * cell, area.top() + (r + 0.5) * cell);
    return QColor(picture.pixel(int(centre.x() * picture.devicePixelRatio()),
                                int(centre.y() * picture.devicePixelRatio())))
        .rgba();
  };
  EXPECT_EQ(at(0, 5), SnakeColors::crashedHead);
  EXPECT_EQ(at(1, 5), SnakeColors::body);
  EXPECT_EQ(at(10, 10), SnakeColors::food);
  EXPECT_EQ(at(15, 15), SnakeColors::board);

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* overlay = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->title(), QStringLiteral("Konec hry 🐍"));
  QStringList details;
  for (auto* label : overlay->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
    details << label->text();
  EXPECT_EQ(details, (QStringList{"Snědeno: 2 jídel", "Čas: 00:03"}));
  const auto stored = results("snake", "medium");
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0]->score, 20);
  EXPECT_EQ(stored[0]->playTimeSeconds, 3);
  EXPECT_EQ(keysOf(stored[0]->metadata), (QStringList{"won", "foodEaten", "variant"}));
  EXPECT_EQ(stored[0]->metadata["won"], false);
  EXPECT_EQ(stored[0]->metadata["foodEaten"], 2);
  EXPECT_EQ(stored[0]->metadata["variant"], "medium");
  EXPECT_EQ(game->historyTitle(*stored[0]), QStringLiteral("20 bodů  •  🍎 2"));
  EXPECT_EQ(game->historySubtitle(*stored[0], QStringLiteral("Středně 20×20")),
            QStringLiteral("Středně 20×20 • 00:03"));
  // A turn after the end moves nothing.
  game->swipe(D::left);
  game->step();
  EXPECT_EQ(game->game()->snake.first(), (SnakePoint{0, 5}));
}

TEST_F(SnakePageTest, AnApplicationPauseSavesAndPausesAndTheNextOpeningResumesTheSavedGrid) {
  ArcadeGamePage* page = openSnake();
  start(page, "slow");
  GameSnakeLogic g = *game->game();
  g.foodEaten = 3;
  g.changeDirection(D::down);  // pending, not kept
  game->setGame(g);
  page->tick();
  page->tick();
  lifecycle.set(AppLifecycleState::paused);
  EXPECT_TRUE(page->isPaused());
  EXPECT_FALSE(game->stepTimer()->isActive());
  EXPECT_FALSE(page->clock()->isActive());
  ASSERT_TRUE(waitUntil([this] { return saved("slow") != nullptr; }));
  const auto stored = saved("slow");
  EXPECT_EQ(stored->score, 30);
  EXPECT_EQ(stored->elapsedSeconds, 2);
  const GameSnakeLogic back = GameSnakeLogic::fromJson(stored->stateJson);
  EXPECT_EQ(back.foodEaten, 3);
  EXPECT_EQ(back.nextDirection, D::right);
  lifecycle.set(AppLifecycleState::resumed);
  EXPECT_TRUE(page->isPaused()) << "nothing resumes by itself";
  navigator->maybePop();

  // A saved "slow" game on a 20 × 20 grid: the grid is the state's, the step time the variant's.
  GameSnakeLogic wide(20, 20);
  wide.foodEaten = 1;
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("snake"), QStringLiteral("slow"), wide.toJson(), 10, 9, kReactionNow)));
  ArcadeGamePage* next = openSnake();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([next] { return next->isStarted(); }));
  ASSERT_TRUE(next->isPlaying());
  EXPECT_EQ(next->currentVariant(), QStringLiteral("slow"));
  EXPECT_EQ(next->elapsedSeconds(), 9);
  EXPECT_EQ(game->game()->rows, 20);
  EXPECT_EQ(game->stepTimer()->interval(), 300);
  EXPECT_EQ(next->scaffold()->subtitle(), QStringLiteral("Pomalu 15×15  |  🍎 1  |  00:09"));
}

TEST_F(SnakePageTest, ASavedStateTheGameCannotReadKeepsTheChoiceAndTheSave) {
  // A count written as 3.0: the reader refuses it, the page says so and keeps the saved game.
  GameSnakeLogic g(20, 20);
  const QString broken =
      g.toJson().replace(QStringLiteral("\"foodEaten\":0"), QStringLiteral("\"foodEaten\":3.0"));
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("snake"), QStringLiteral("medium"), broken, 30, 5, kReactionNow)));
  ArcadeGamePage* page = openSnake();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(shown(page), page->variantSelector());
  EXPECT_TRUE(saved("medium"));
  SnackBar* snack = SnackBarHost::of(page)->current();
  ASSERT_NE(snack, nullptr);
  EXPECT_TRUE(snack->text().startsWith(QStringLiteral("Uloženou hru nelze načíst: ")))
      << snack->text().toStdString();
  EXPECT_EQ(snack->options().variant, SnackBarVariant::Error);
}

TEST_F(SnakePageTest, TheResultRowsReadTheirMealsOrSayNone) {
  SnakePlugin plugin;
  ArcadeGameResult result(QStringLiteral("snake"), QStringLiteral("fast"), 50, 75, kReactionNow,
                          false, Json{{"won", false}});
  EXPECT_EQ(plugin.historyTitle(result), QStringLiteral("50 bodů  •  🍎 0"));
  ArcadeLeaderboardEntry entry;
  entry.score = 70;
  entry.playTimeSeconds = 187;
  EXPECT_EQ(plugin.leaderboardSubtitle(entry, QStringLiteral("Rychle 25×25")),
            QStringLiteral("Rychle 25×25 • 🍎 — • 03:07"));
  entry.metadata = Json{{"foodEaten", 7}};
  EXPECT_EQ(plugin.leaderboardSubtitle(entry, QStringLiteral("Rychle 25×25")),
            QStringLiteral("Rychle 25×25 • 🍎 7 • 03:07"));
  EXPECT_FALSE(plugin.leaderboardHasSwitcher());
}

}  // namespace
