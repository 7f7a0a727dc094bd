// Picture bingo on the game page, against the stand-in picture list: the draws and their
// countdown beside the play clock, a won card stored with its score, too few pictures, and a page
// closed mid-game.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../services/api/endpoint_fixture.h"
#include "game_logic/arcade/game_random.h"
#include "navigation/app_navigator.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/bingo_plugin.h"
#include "services/arcade/arcade_score_service.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/modal_overlay.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

Json bingoImagesBody(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"sFile", QStringLiteral("obr_%1.png").arg(i).toStdString()}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

class BingoPageTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    Clock::install(&clock);
    GameRandom::fixSeed(17);
    runTask(database.init());
    LabelImageService::clearListCache();
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
    server.on("GET", QStringLiteral("/qr-label-images/znacky-manifest.json"),
              reply(200, Json::array()));
    serveImages(40);
    navigator = std::make_unique<AppNavigator>();
    navigator->resize(400, 700);
    navigator->push(new QWidget, QStringLiteral("/home"));
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scores.reset();
    service.reset();
    testing_support::closeAllBoxes();
    GameRandom::fixSeed(std::nullopt);
    Clock::install(nullptr);
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }
  void serveImages(int count) {
    server.on("GET", QStringLiteral("/api/v2/label-images"), reply(200, bingoImagesBody(count)));
  }
  ArcadeGamePage* openGame() {
    auto plugin = std::make_unique<BingoPlugin>();
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/bingo"));
    return page;
  }
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }

  DatabaseService database;
  FixedClock clock{QDateTime(QDate(2025, 7, 5), QTime(9, 3))};
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
  BingoPlugin* game = nullptr;
};

TEST_F(BingoPageTest, ThreeErrorsInNinetyFiveSecondsScore720AndTheWinIsStored) {
  ArcadeGamePage* page = openGame();
  start(page, "hard");
  EXPECT_TRUE(game->drawTimer()->isActive());
  EXPECT_EQ(game->game()->drawCountdown(), 3);
  // A time-out draws the next picture with its whole time.
  const QString first = *game->game()->currentDraw();
  for (int i = 0; i < 3; ++i) game->tickDraw();
  EXPECT_NE(*game->game()->currentDraw(), first);
  EXPECT_EQ(game->game()->drawCountdown(), 3);
  // Another tab does not stop the draws.
  page->scaffold()->setCurrentIndex(1);
  for (int i = 0; i < 95; ++i) page->tick();
  page->scaffold()->setCurrentIndex(0);

  int errors = 0;
  while (!game->game()->isWon()) {
    const qsizetype cell = game->game()->card().indexOf(*game->game()->currentDraw());
    if (cell < 0) {
      for (int i = 0; i < 3; ++i) game->tickDraw();  // a decoy: let it go
      continue;
    }
    if (errors < 3) {
      int other = 0;
      while (other == cell || game->game()->marked().contains(other)) ++other;
      game->tapCell(other);
      ++errors;
      // A wrong tap leaves the countdown.
      EXPECT_EQ(game->game()->drawCountdown(), 3);
      game->tickDraw();
      EXPECT_EQ(game->game()->drawCountdown(), 2);
    }
    game->tapCell(int(cell));
    if (!game->game()->isWon()) EXPECT_EQ(game->game()->drawCountdown(), 3);
  }
  EXPECT_EQ(game->game()->marked().size(), 16);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(game->drawTimer()->isActive());
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 720"));
  const auto history = service->getHistory(QStringLiteral("bingo"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 720);
  EXPECT_EQ(history[0]->playTimeSeconds, 95);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"errors", "variant"}));
  EXPECT_EQ(history[0]->metadata["errors"], 3);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("720 bodů  •  3 chyb"));
}

TEST_F(BingoPageTest, FewerThanSixteenPicturesShowTheErrorView) {
  serveImages(15);
  ArcadeGamePage* page = openGame();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(waitUntil([page] { return page->imageError().has_value(); }));
  EXPECT_FALSE(page->hasGame());
}

TEST_F(BingoPageTest, APageClosedMidGameTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  QTest::qWait(1200);
  EXPECT_TRUE(service->getHistory(QStringLiteral("bingo"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
