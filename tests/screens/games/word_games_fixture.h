#pragma once
// The word games on the game page with their real services: the server client over a scripted
// server, the word service over an in-memory preference store, the arcade stores over a fresh
// database, and a navigator that holds the page as the application does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "../../services/api/endpoint_fixture.h"
#include "game_logic/arcade/game_random.h"
#include "navigation/app_navigator.h"
#include "platform/preferences/fake_preference_store.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_game_page.h"
#include "services/arcade/arcade_score_service.h"
#include "services/storage/database_service.h"
#include "services/word_pool_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

class WordGamesPageTest : public endpoint_test::EndpointTest {
 protected:
  static inline const QDateTime kNow{QDate(2025, 3, 7), QTime(10, 15)};

  void SetUp() override {
    EndpointTest::SetUp();
    SecureStore::install(&store);
    Clock::install(&clock);
    GameRandom::fixSeed(5);
    testing_support::runTask(database.init());
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    pools = std::make_unique<WordPoolService>(api.get(), preferences);
    server.on("POST", QStringLiteral("/api/v2/arcade/result"),
              endpoint_test::reply(201, Json::object()));
    navigator = std::make_unique<AppNavigator>();
    navigator->resize(480, 800);
    navigator->push(new QWidget, QStringLiteral("/home"));
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scores.reset();
    service.reset();
    pools.reset();
    testing_support::closeAllBoxes();
    GameRandom::fixSeed(std::nullopt);
    Clock::install(nullptr);
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }

  template <class Plugin, class... Args>
  ArcadeGamePage* open(Plugin*& game, const char* route, Args&&... args) {
    auto plugin = std::make_unique<Plugin>(std::forward<Args>(args)...);
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QString::fromLatin1(route));
    return page;
  }
  // Leaves the page by back navigation and lets it go.
  void leave() {
    navigator->maybePop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }
  QString snackText() const {
    SnackBar* bar = SnackBarHost::of(navigator.get())->current();
    return bar ? bar->text() : QString();
  }
  SnackBar* snack() const { return SnackBarHost::of(navigator.get())->current(); }
  void continueSaved() {
    ASSERT_TRUE(testing_support::waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* game, const char* variant) const {
    return service->getSavedGame(QString::fromLatin1(game), QString::fromLatin1(variant));
  }
  ArcadeRecords<ArcadeGameResult> history(const char* game, const char* variant) const {
    return service->getHistory(QString::fromLatin1(game), QString::fromLatin1(variant));
  }
  static ArcadeVariantChoice choiceOf(ArcadeGamePlugin* game, const QString& id) {
    for (const ArcadeVariantChoice& c : game->variants())
      if (c.id == id) return c;
    return {};
  }

  DatabaseService database;
  FixedClock clock{kNow};
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<WordPoolService> pools;
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
};
