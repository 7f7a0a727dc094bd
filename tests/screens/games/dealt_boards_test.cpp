// The logic boards that keep no saved game (Picross, pipe connect): a new board of the variant is
// dealt, nothing is ever saved, and a saved text is refused without touching the shown board.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game_logic/arcade/game_random.h"
#include "screens/games/logic/nonogram_plugin.h"
#include "screens/games/logic/pipe_connect_plugin.h"

namespace {

struct DealtBoard {
  const char* game;
  std::function<std::unique_ptr<ArcadeGamePlugin>()> make;
  // The side of the board dealt for "medium".
  std::function<int(ArcadeGamePlugin*)> size;
};

const DealtBoard kDealtBoards[] = {
    {"nonogram", [] { return std::make_unique<NonogramPlugin>(); },
     [](ArcadeGamePlugin* game) { return static_cast<NonogramPlugin*>(game)->game()->size; }},
    {"pipe-connect", [] { return std::make_unique<PipeConnectPlugin>(); },
     [](ArcadeGamePlugin* game) { return static_cast<PipeConnectPlugin*>(game)->game()->size; }},
};

class DealtBoards : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(11); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(DealtBoards, DealtForTheVariantNeverSavedAndASavedTextRefused) {
  for (const DealtBoard& row : kDealtBoards) {
    SCOPED_TRACE(row.game);
    const std::unique_ptr<ArcadeGamePlugin> game = row.make();
    EXPECT_EQ(game->defaultVariant(), QStringLiteral("easy"));
    EXPECT_EQ(game->saveMoments(), int(arcadeSaveNone));
    game->create(QStringLiteral("medium"));
    EXPECT_EQ(row.size(game.get()), 7);
    EXPECT_FALSE(game->isFinished());
    EXPECT_TRUE(game->stateJson().isEmpty());

    const ArcadeSavedGame saved(QString::fromLatin1(row.game), QStringLiteral("hard"),
                                QStringLiteral("{}"), 10, 20, QDateTime());
    EXPECT_THROW(game->restore(saved), ArcadeRestoreError);
    EXPECT_EQ(row.size(game.get()), 7);
  }
}

}  // namespace
