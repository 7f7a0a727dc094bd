#pragma once
// The game page of a reaction game against the stand-in endpoints (the common game page fixture),
// with the helpers the reaction and action games share.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>

#include "support/game_page_fixture.h"
#include "widgets/common/dialogs.h"

namespace reaction_test {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

inline const QDateTime kReactionNow(QDate(2025, 7, 6), QTime(10, 15));

class ReactionPageTest : public testing_support::GamePageTest {
 protected:
  ReactionPageTest() : GamePageTest({.now = kReactionNow, .seed = 17, .window = QSize(420, 760)}) {}
  void TearDown() override {
    // A result shown in the game is still being sent when a test ends: the send ends first.
    EXPECT_TRUE(waitUntil([this] { return !scores->isSyncing(); }));
    GamePageTest::TearDown();
  }

  ArcadeGamePage* openPage(std::unique_ptr<ArcadeGamePlugin> plugin) {
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/test"));
    return page;
  }
  static QWidget* shown(ArcadeGamePage* page) {
    return page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget();
  }
  // Starts a game from the variant choice once the first-frame step has run.
  static void start(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
  }
  // The stored results of a game and variant, newest first.
  ArcadeRecords<ArcadeGameResult> results(const char* game, const char* variant) const {
    return history(game, variant);
  }
  static QStringList keysOf(const Json& metadata) { return metadataKeys(metadata); }
};

}  // namespace reaction_test
