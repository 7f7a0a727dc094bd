// Spot it on the game page, against the stand-in picture list: the game's own clock, a miss that
// ends the game at once, the stored result, a pool of one picture, and a page closed mid-game.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../services/api/endpoint_fixture.h"
#include "game_logic/arcade/game_random.h"
#include "navigation/app_navigator.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/spot_it_plugin.h"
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

Json spotItImagesBody(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"sFile", QStringLiteral("vec_%1.png").arg(i).toStdString()}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

class SpotItPageTest : public endpoint_test::EndpointTest {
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
    server.on("GET", QStringLiteral("/api/v2/label-images"), reply(200, spotItImagesBody(count)));
  }
  ArcadeGamePage* openGame() {
    auto plugin = std::make_unique<SpotItPlugin>();
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/spot-it"));
    return page;
  }
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  }
  int aMiss() const { return game->game()->targetIndex() == 0 ? 1 : 0; }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }

  DatabaseService database;
  FixedClock clock{QDateTime(QDate(2025, 7, 5), QTime(9, 3))};
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
  SpotItPlugin* game = nullptr;
};

TEST_F(SpotItPageTest, AMissWithThreeSecondsLeftEndsTheGameAtOnceAndHitsAreTheScore) {
  ArcadeGamePage* page = openGame();
  start(page, "medium");
  EXPECT_EQ(game->game()->roundImages().size(), 20);
  EXPECT_TRUE(game->gameClock()->isActive());
  for (int i = 0; i < 4; ++i) game->tapCell(game->game()->targetIndex());
  game->tapCell(aMiss());
  // Another tab does not stop the clock.
  page->scaffold()->setCurrentIndex(2);
  for (int i = 0; i < 20; ++i) game->tick();
  page->scaffold()->setCurrentIndex(0);
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Středně 4×5  |  Nalezeno: 4  |  Zbývá: 37 s"));
  for (int i = 0; i < 34; ++i) game->tick();
  EXPECT_EQ(game->game()->timeLeft(), 3);
  game->tapCell(aMiss());

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(game->gameClock()->isActive());
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Středně 4×5  |  Nalezeno: 4  |  Zbývá: 0 s"));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 4"));
  const auto history = service->getHistory(QStringLiteral("spot_it"), QStringLiteral("medium"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 4);
  EXPECT_EQ(history[0]->playTimeSeconds, 54);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"errors", "variant"}));
  EXPECT_EQ(history[0]->metadata["errors"], 2);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("4 nalezeno  •  2 chyb"));
  // Taps after the end change nothing.
  game->tapCell(game->game()->targetIndex());
  EXPECT_EQ(game->game()->hits(), 4);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("spot_it"), QStringLiteral("medium")), nullptr);
}

TEST_F(SpotItPageTest, APoolOfOnePictureGivesOneCellThatAlwaysHits) {
  serveImages(1);
  ArcadeGamePage* page = openGame();
  start(page, "hard");
  ASSERT_EQ(game->game()->roundImages().size(), 1);
  for (int i = 0; i < 5; ++i) game->tapCell(0);
  EXPECT_EQ(game->game()->hits(), 5);
  EXPECT_EQ(game->game()->errors(), 0);
}

TEST_F(SpotItPageTest, APageClosedMidGameTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  QTest::qWait(1200);
  EXPECT_TRUE(service->getHistory(QStringLiteral("spot_it"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
