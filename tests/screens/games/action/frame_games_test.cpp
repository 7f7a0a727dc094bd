// Every action game of the plain page makes and restores its game the same way: a new game of the
// variant asked for, a saved game taken with its variant (its chooser, where it has one, showing
// it), and a saved text that cannot be read leaving the shown game as it was.

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>
#include <memory>

#include "game_logic/arcade/arcade_restore_error.h"
#include "screens/games/action/action_games.h"
#include "screens/games/action/action_level_chooser.h"

namespace {

// The games built on the plain page's frame (snake and match 3 live otherwise).
const QStringList kFrameGameIds = {
    QStringLiteral("riruziru"),  QStringLiteral("bludiste"), QStringLiteral("prak"),
    QStringLiteral("rovnovaha"), QStringLiteral("kuzelky"),  QStringLiteral("veda-vozeda"),
};

std::unique_ptr<ArcadeGamePlugin> makeFrameGame(const QString& id) {
  for (const ArcadeGameEntry& entry : actionGames())
    if (entry.catalogueId == id) return entry.factory();
  return nullptr;
}

// The game's own chooser, if it has one; the page owns it once asked for, here `owner`.
ActionLevelChooser* chooserOf(ArcadeGamePlugin& game, std::unique_ptr<QWidget>& owner) {
  owner.reset(game.preGameView());
  return qobject_cast<ActionLevelChooser*>(owner.get());
}

TEST(FrameGames, ANewGameAndARestoredOneTakeTheirVariant) {
  for (const QString& id : kFrameGameIds) {
    SCOPED_TRACE(id.toStdString());
    std::unique_ptr<ArcadeGamePlugin> first = makeFrameGame(id);
    ASSERT_TRUE(first);
    const QString last = first->variants().last().id;
    ASSERT_NE(last, first->defaultVariant());
    first->create(last);
    const QString saved = first->stateJson();
    ASSERT_FALSE(saved.isEmpty());

    std::unique_ptr<ArcadeGamePlugin> second = makeFrameGame(id);
    std::unique_ptr<QWidget> chooserView;
    ActionLevelChooser* chooser = chooserOf(*second, chooserView);
    if (chooser) {
      EXPECT_EQ(chooser->selection(), second->defaultVariant());
    }
    EXPECT_TRUE(second->stateJson().isEmpty());
    second->restore(ArcadeSavedGame(id, last, saved, 0, 12, QDateTime()));
    EXPECT_EQ(second->stateJson(), saved);
    if (chooser) {
      EXPECT_EQ(chooser->selection(), last);
    }
  }
}

TEST(FrameGames, AnUnreadableSavedGameLeavesTheShownOneAsItWas) {
  for (const QString& id : kFrameGameIds) {
    SCOPED_TRACE(id.toStdString());
    std::unique_ptr<ArcadeGamePlugin> game = makeFrameGame(id);
    ASSERT_TRUE(game);
    game->create(game->defaultVariant());
    const QString shown = game->stateJson();
    std::unique_ptr<QWidget> chooserView;
    ActionLevelChooser* chooser = chooserOf(*game, chooserView);
    const QString last = game->variants().last().id;
    for (const QString& text : {QStringLiteral("not json"), QStringLiteral("[]")}) {
      EXPECT_THROW(game->restore(ArcadeSavedGame(id, last, text, 0, 0, QDateTime())),
                   ArcadeRestoreError);
      EXPECT_EQ(game->stateJson(), shown);
      if (chooser) {
        EXPECT_EQ(chooser->selection(), game->defaultVariant());
      }
    }
  }
}

}  // namespace
