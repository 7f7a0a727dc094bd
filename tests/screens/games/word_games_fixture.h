#pragma once
// The word games on the game page with their real services: the server client over a scripted
// server, the word service over an in-memory preference store, the arcade stores over a fresh
// database, and a navigator that holds the page as the application does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "platform/preferences/fake_preference_store.h"
#include "services/word_pool_service.h"
#include "support/game_page_fixture.h"
#include "widgets/common/snack_bar.h"

class WordGamesPageTest : public testing_support::GamePageTest {
 protected:
  static inline const QDateTime kNow{QDate(2025, 3, 7), QTime(10, 15)};

  WordGamesPageTest() : GamePageTest({.now = kNow, .seed = 5, .window = QSize(480, 800)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    pools = std::make_unique<WordPoolService>(api.get(), preferences);
  }
  void TearDown() override {
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pools.reset();
    GamePageTest::TearDown();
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
  QString snackText() const {
    SnackBar* bar = SnackBarHost::of(navigator.get())->current();
    return bar ? bar->text() : QString();
  }
  SnackBar* snack() const { return SnackBarHost::of(navigator.get())->current(); }
  void continueSaved() {
    ASSERT_TRUE(testing_support::waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  }
  static ArcadeVariantChoice choiceOf(ArcadeGamePlugin* game, const QString& id) {
    for (const ArcadeVariantChoice& c : game->variants())
      if (c.id == id) return c;
    return {};
  }

  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<WordPoolService> pools;
};
