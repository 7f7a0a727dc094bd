// The offline chip of the picture games played from the cached list, in a tall and in a wide
// window: each game shows it where its rules say (both orientations, portrait only or never).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "screens/games/pictures/bingo_plugin.h"
#include "screens/games/pictures/falling_pairs_plugin.h"
#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"
#include "screens/games/pictures/spot_it_plugin.h"
#include "screens/games/pictures/vanished_plugin.h"
#include "support/game_page_fixture.h"

using testing_support::runTask;

namespace {

class PictureOfflineChipTest : public testing_support::GamePageTest {
 protected:
  PictureOfflineChipTest() : GamePageTest({.seed = 11}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    servePictures(pictureNames(QStringLiteral("cache"), 40));
    LabelImageService images(api.get());
    runTask(images.getAllFiles());  // the list is cached, then the server stops answering
    server.on("GET", QStringLiteral("/api/v2/label-images"),
              testing_support::ScriptedReply::empty(503));
  }
  // Whether the chip shows over a game of `make`'s plug-in in a window of `size`.
  bool chipShows(const std::function<std::unique_ptr<ArcadeGamePlugin>()>& make, QSize size) {
    navigator->resize(size);
    auto* page = new ArcadeGamePage(make(), scores.get());
    navigator->push(page, QStringLiteral("/home/games/test"));
    start(page, "easy");
    QCoreApplication::processEvents();
    page->tick();  // the status is drawn again for the window's orientation
    const bool shows = page->offlineChip() && page->offlineChip()->isVisibleTo(page);
    leave();
    return shows;
  }
};

TEST_F(PictureOfflineChipTest, EachGameShowsTheChipInTheOrientationsItsRulesName) {
  struct Case {
    const char* game;
    std::function<std::unique_ptr<ArcadeGamePlugin>()> make;
    bool portrait, landscape;
  };
  const Case cases[] = {
      {"bingo", [] { return std::make_unique<BingoPlugin>(); }, true, true},
      {"falling pairs", [] { return std::make_unique<FallingPairsPlugin>(); }, true, true},
      {"odd one out", [] { return std::make_unique<OddOneOutPlugin>(); }, true, true},
      {"vanished", [] { return std::make_unique<VanishedPlugin>(); }, true, true},
      {"spot it", [] { return std::make_unique<SpotItPlugin>(); }, true, false},
      {"mosaic", [] { return std::make_unique<MosaicPlugin>(); }, false, false},
      {"pixel reveal", [] { return std::make_unique<PixelRevealPlugin>(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(chipShows(c.make, QSize(400, 700)), c.portrait);
    EXPECT_EQ(chipShows(c.make, QSize(1200, 600)), c.landscape);
  }
}

}  // namespace
