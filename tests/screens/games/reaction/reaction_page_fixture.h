#pragma once
// The game page of a reaction game against the stand-in endpoints: a real score service and
// provider over a fresh database, a navigator, a fixed clock and seed.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>

#include "../../../services/api/endpoint_fixture.h"
#include "game_logic/arcade/game_random.h"
#include "navigation/app_navigator.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_game_page.h"
#include "services/arcade/arcade_score_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/modal_overlay.h"

namespace reaction_test {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

inline const QDateTime kReactionNow(QDate(2025, 7, 6), QTime(10, 15));

class ReactionPageTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    Clock::install(&clock);
    GameRandom::fixSeed(17);
    runTask(database.init());
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    server.on("POST", QStringLiteral("/api/v2/arcade/result"), reply(201, Json::object()));
    navigator = std::make_unique<AppNavigator>();
    navigator->resize(420, 760);
    navigator->push(new QWidget, QStringLiteral("/home"));
    navigator->show();
  }
  void TearDown() override {
    // A result shown in the game is still being sent when a test ends: the send ends first.
    EXPECT_TRUE(waitUntil([this] { return !scores->isSyncing(); }));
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

  ArcadeGamePage* openPage(std::unique_ptr<ArcadeGamePlugin> plugin) {
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/test"));
    return page;
  }
  static QWidget* shown(ArcadeGamePage* page) {
    return page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget();
  }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }
  // Starts a game from the variant choice once the first-frame step has run.
  static void start(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
  }
  // The stored results of a game and variant, newest first.
  ArcadeRecords<ArcadeGameResult> results(const char* game, const char* variant) const {
    return service->getHistory(QString::fromLatin1(game), QString::fromLatin1(variant));
  }
  static QStringList keysOf(const Json& metadata) {
    QStringList keys;
    for (const auto& item : metadata.items()) keys << QString::fromStdString(item.key());
    return keys;
  }

  DatabaseService database;
  FixedClock clock{kReactionNow};
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
};

}  // namespace reaction_test
