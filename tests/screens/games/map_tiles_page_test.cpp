// Map tiles on the game page, its tiles from the stand-in server: the panel's choices against the
// played variant, the tile requests of both services with the application's User-Agent, a tile
// that fails and still turns, the win with its stored result, the resume of the newest of the six
// saved games (a declined one kept), saving on leaving only, a damaged saved game refused, and a
// page left while its tiles load.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "platform/image_cache/image_cache.h"
#include "screens/games/logic/map_tiles_plugin.h"
#include "support/game_page_fixture.h"
#include "support/test_home.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// The clock each test here starts from. Saved games are dated back from it, such as addSecs(-60),
// so which one counts as newest never depends on the real time.
const QDateTime kMapNow(QDate(2025, 7, 6), QTime(10, 15));
// Results are posted to the fixture's server, while tile requests go to the separate tiles server,
// so counting one never mixes in the other.
const QString kMapResults = QStringLiteral("/api/v2/arcade/result");

QStringList mapMetadataKeys(const Json& metadata) {
  return testing_support::metadataKeys(metadata);
}

// A saved street map of Vsetín, its first tile turned once, three clicks made.
QString mapSavedState(int gridSize = 3) {
  // Only the state text is built here; the source is left at its default, and the variant a state
  // is stored under is given apart from it, in saveNow().
  MapTilesGame game;
  game.city = mapTilesCities().first();
  game.gridSize = gridSize;
  game.zoom = 15;
  game.baseTileX = 18021;
  game.baseTileY = 11205;
  // One entry per tile, row by row. For size 3 this gives [1,0,0,0,0,0,0,0,0], the very text the
  // damaged-game test searches for, so changing the pattern means changing that test too.
  for (int i = 0; i < gridSize * gridSize; ++i) game.rotations << (i == 0 ? 1 : 0);
  game.clicks = 3;
  return game.toJson();
}

class MapTilesPageTest : public testing_support::GamePageTest {
 protected:
  MapTilesPageTest() : GamePageTest({.now = kMapNow, .seed = 23, .window = QSize(420, 760)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    ASSERT_TRUE(tiles.start());
    map_tile_config::setBases(tiles.url().toString(), tiles.url().toString());
    ImageCacheOptions options;
    options.directory = testing_support::testHome() + QStringLiteral("/map-tiles");
    // Sixteen tiles at once from a sanitized stand-in on a busy machine: a tile that times out
    // would fail the test, not the behaviour it checks.
    options.timeout = std::chrono::milliseconds(20000);
    cache = std::make_unique<ImageCache>(options);
    // The directory is shared by the tests of this class. A tile left over from an earlier one
    // would be answered from disk and break the check for exactly one request per tile.
    cache->clear();
  }
  void TearDown() override {
    // The order matters: the plugin holds a plain pointer to the cache, so the pages go first,
    // then the widgets queued with deleteLater() are really deleted, and the cache is destroyed
    // last.
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cache.reset();
    map_tile_config::setBases({}, {});
    GamePageTest::TearDown();
  }

  // The page takes ownership of the plugin; game stays behind as a plain pointer for the test to
  // drive. The cache is handed over before the page exists, so no tile can be asked for without
  // it.
  ArcadeGamePage* open() {
    auto plugin = std::make_unique<MapTilesPlugin>();
    game = plugin.get();
    game->setImageCache(cache.get());
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/map-tiles"));
    return page;
  }
  // Picks source and size on the panel, then starts. The wait comes first because the page is not
  // ready right after the push. An ASSERT failing in here leaves this helper, not the calling
  // test.
  void start(ArcadeGamePage* page, const char* source, int size) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    game->sourceButton(QString::fromLatin1(source))->click();
    game->sizeButton(size)->click();
    game->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
  }
  // Failed tiles count as settled too, so a test must still check which state it got. A game has
  // to exist, since game() is dereferenced.
  bool tilesSettled() const {
    for (int i = 0; i < game->game()->tileCount(); ++i)
      if (game->tileState(i) == MapTilesPlugin::TileState::loading) return false;
    return true;
  }
  void saveNow(const char* variant, const QString& state, const QDateTime& at) {
    // 30 is the play time in seconds, which the resume test expects to find on the page again.
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("map_tiles"), QString::fromLatin1(variant), state, 100, 30, at)));
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) {
    return GamePageTest::saved("map_tiles", variant);
  }
  void answerResume(const char* button) { answer(button); }
  void pop() { leave(); }

  devserver::DevServer tiles;
  std::unique_ptr<ImageCache> cache;
  // Null until open(), and dangling once the page is gone: after pop() a test must not touch it.
  MapTilesPlugin* game = nullptr;
};

TEST_F(MapTilesPageTest, ThePanelChoosesOnlyTheNextGameAndTheTilesComeWithTheUserAgent) {
  ArcadeGamePage* page = open();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->sourceButton(QStringLiteral("ortho"))->click();
  game->sizeButton(4)->click();
  // The choice being made is not yet the played variant.
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Mapa 3×3"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("map_3"));
  game->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  // The seconds come from the test alone: the tiles may take longer than a second to arrive on a
  // busy machine, and the page's own ticker would then move the shown time.
  page->clock()->stop();
  EXPECT_EQ(page->currentVariant(), QStringLiteral("ortho_4"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("ortho_4"));
  // The expected scores fit 2000 points per tile divided by the seconds played, with at least one
  // second counted: 16 tiles at 00:00 give 32000.
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Ortofoto 4×4  |  Kliknutí 0  |  Skóre 32000  |  00:00"));
  ASSERT_EQ(game->game()->tileCount(), 16);
  ASSERT_TRUE(waitUntil([this] { return tilesSettled(); }));
  const MapTilesGame& state = *game->game();
  // Tiles are numbered row by row, and this service puts the row before the column. Tile 6 of a
  // 4×4 grid lies in row 1, column 2, so its path ends in baseTileY + 1, then baseTileX + 2.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(game->tileState(i), MapTilesPlugin::TileState::loaded) << i;
    const QString path =
        QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/%1/%2/%3")
            .arg(state.zoom)
            .arg(state.baseTileY + i / 4)
            .arg(state.baseTileX + i % 4);
    EXPECT_EQ(game->tileUrl(i).path(), path);
    EXPECT_EQ(tiles.countRequests(QStringLiteral("GET"), path), 1) << path.toStdString();
  }
  for (const devserver::RecordedRequest& request : tiles.requests()) {
    // Stays empty when the header is missing, which then fails the checks below. Names are
    // compared without case because HTTP header names have none.
    QByteArray agent;
    for (const auto& [name, value] : request.headers)
      if (name.compare("user-agent", Qt::CaseInsensitive) == 0) agent = value;
    EXPECT_TRUE(agent.startsWith("Orvik/")) << agent.toStdString();
    EXPECT_TRUE(agent.contains("map tiles")) << agent.toStdString();
  }
  // Three seconds bring 32000 / 3 = 10666.67, shown rounded as 10667. The one click changes the
  // counter but not the score.
  for (int i = 0; i < 3; ++i) page->tick();
  game->tapTile(5);
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Ortofoto 4×4  |  Kliknutí 1  |  Skóre 10667  |  00:03"));
}

TEST_F(MapTilesPageTest, AStreetMapTileThatFailsStillTurns) {
  // A base the stand-in does not serve: every tile fails.
  map_tile_config::setBases(tiles.url().toString() + QStringLiteral("/gone"), {});
  ArcadeGamePage* page = open();
  start(page, "map", 3);
  ASSERT_TRUE(waitUntil([this] { return tilesSettled(); }));
  EXPECT_EQ(game->tileState(0), MapTilesPlugin::TileState::failed);
  EXPECT_TRUE(game->tileUrl(0).path().startsWith(QStringLiteral("/gone/15/")));
  EXPECT_TRUE(game->tileUrl(0).path().endsWith(QStringLiteral(".png")));
  // The start rotation comes from the seeded game, so the checks are relative to it.
  const int before = game->game()->rotations[0];
  game->tapTile(0);
  EXPECT_EQ(game->game()->rotations[0], before + 1);
  EXPECT_EQ(game->game()->clicks, 1);
  // The drawn turn may reach the new value later than the game state does, so it is waited for.
  EXPECT_TRUE(waitUntil([this, before] { return game->shownTurn(0) == before + 1; }));
}

TEST_F(MapTilesPageTest, SolvingStoresTheResultClearsTheSavedGameAndStopsTheTaps) {
  // Stored under the same variant that is started below, so that declining and replacing can be
  // told apart: declining leaves it alone, starting map_3 removes it.
  saveNow("map_3", mapSavedState(), kMapNow.addSecs(-60));
  ArcadeGamePage* page = open();
  answerResume("arcadeResumeNewGame");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_TRUE(saved("map_3")) << "declining keeps the saved game";
  start(page, "map", 3);
  EXPECT_TRUE(waitUntil([this] { return !saved("map_3"); }))
      << "a new game of the variant replaces it";
  for (int i = 0; i < 7; ++i) page->tick();
  // A copy, because each tap changes the live list. Read live, a tile at 1 would get two taps
  // instead of three: the number still needed falls while t rises, and they meet halfway.
  const QList<int> rotations = game->game()->rotations;
  int taps = 0;
  for (int i = 0; i < 9; ++i) {
    // Taps left to a full turn: a rotation of 1 needs 3, a rotation of 3 needs 1, and the outer
    // remainder turns the 4 of an upright tile into 0.
    for (int t = 0; t < (4 - rotations[i] % 4) % 4; ++t) {
      game->tapTile(i);
      ++taps;
    }
  }
  ASSERT_TRUE(game->isFinished());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  // The dialog's five rows each start with a small icon: place, coordinates, map, clicks, time.
  QStringList icons;
  for (auto* icon : dialog()->findChildren<QLabel*>(QStringLiteral("arcadeResultDetailIcon"))) {
    EXPECT_FALSE(icon->pixmap().isNull());
    icons << icon->property("icon").toString();
  }
  EXPECT_EQ(icons, (QStringList{"location_city", "place", "map", "touch_app", "timer"}));
  const auto history = service->getHistory(QStringLiteral("map_tiles"), QStringLiteral("map_3"));
  ASSERT_EQ(history.size(), 1);
  // Nine tiles at 2000 points over seven seconds: 18000 / 7 = 2571.43, stored as 2571.
  EXPECT_EQ(history[0]->score, 2571);
  EXPECT_EQ(history[0]->playTimeSeconds, 7);
  // The comparison includes the order of the keys, not just their presence.
  EXPECT_EQ(mapMetadataKeys(history[0]->metadata),
            (QStringList{"city", "lat", "lon", "coords", "source", "gridSize", "clicks"}));
  const MapTilesGame& state = *game->game();
  EXPECT_EQ(history[0]->metadata["city"], state.city.displayName().toStdString());
  EXPECT_EQ(history[0]->metadata["coords"], state.coordinates().toStdString());
  EXPECT_EQ(history[0]->metadata["clicks"], taps);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("2571 bodů  •  %1 kliků").arg(taps));
  EXPECT_EQ(game->historySubtitle(*history[0], QString()),
            state.city.displayName() + u'\n' + state.coordinates() +
                QStringLiteral("\nMapa 3×3  •  00:07"));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kMapResults) > 0; }));
  // Solved: a tap changes nothing.
  game->tapTile(0);
  EXPECT_EQ(game->game()->clicks, taps);
}

TEST_F(MapTilesPageTest, ThePlayTimeRunsOnWhileAnotherTabShows) {
  ArcadeGamePage* page = open();
  start(page, "map", 4);
  page->scaffold()->setCurrentIndex(1);
  page->tick();
  page->tick();
  EXPECT_EQ(page->elapsedSeconds(), 2);
  EXPECT_TRUE(page->isPlaying());
  // Two ticks on a 4×4 grid: 32000 / 2. The score keeps falling while the game tab is hidden.
  EXPECT_EQ(game->currentScore(), 16000);
}

TEST_F(MapTilesPageTest, LeaderboardRowsNameThePlaceAndTheGridAndMissingValuesShowADash) {
  ArcadeGamePage* page = open();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ArcadeLeaderboardEntry entry;
  // No game is started here: the row is built from the entry alone, 75 seconds becoming 01:15.
  entry.playTimeSeconds = 75;
  entry.metadata = Json{{"city", "Londýn (GB)"},
                        {"coords", "51.5074°N, 0.1278°W"},
                        {"source", "ortho"},
                        {"gridSize", 4},
                        {"clicks", 21}};
  EXPECT_EQ(
      game->leaderboardSubtitle(entry, QString()),
      QStringLiteral("Londýn (GB)  •  51.5074°N, 0.1278°W\nOrtofoto 4×4  •  21 kliků  •  01:15"));
  // Without a city the first line is a lone dash, with no bullet or coordinates after it. A
  // missing source reads as Mapa, and the time still shows because it is not part of the metadata.
  entry.metadata = Json{{"coords", ""}};
  EXPECT_EQ(game->leaderboardSubtitle(entry, QString()),
            QStringLiteral("—\nMapa —×—  •  — kliků  •  01:15"));
}

TEST_F(MapTilesPageTest, TheNewestOfTheSixSavedGamesIsOfferedAndResumed) {
  saveNow("map_3", mapSavedState(3), kMapNow.addSecs(-3600));
  saveNow("map_5", mapSavedState(5), kMapNow.addSecs(-60));
  // As new as map_5 but later in the order: not strictly later, so not offered.
  saveNow("ortho_4", mapSavedState(4), kMapNow.addSecs(-60));
  ArcadeGamePage* page = open();
  answerResume("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->hasGame(); }));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("map_5"));
  EXPECT_EQ(game->game()->gridSize, 5);
  EXPECT_EQ(game->game()->clicks, 3);
  EXPECT_EQ(page->elapsedSeconds(), 30);
  EXPECT_TRUE(page->isPlaying());
  // The panel keeps its own choices.
  EXPECT_EQ(game->selectedSource(), QStringLiteral("map"));
  EXPECT_EQ(game->selectedGridSize(), 3);
  // The leaderboard follows the resumed game, not the 3×3 street map still chosen on the panel.
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("map_5"));
}

TEST_F(MapTilesPageTest, TheGameIsSavedOnLeavingOnly) {
  ArcadeGamePage* page = open();
  start(page, "ortho", 3);
  game->tapTile(2);
  page->tick();
  page->tick();
  EXPECT_FALSE(saved("ortho_3")) << "a tap saves nothing";
  // Taken before pop(), which destroys the page and with it the plugin that game points to.
  const QString state = game->stateJson();
  pop();
  // Read without waiting, so this relies on pop() returning after the save is done.
  const std::shared_ptr<ArcadeSavedGame> kept = saved("ortho_3");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->stateJson, state);
  EXPECT_EQ(kept->elapsedSeconds, 2);
  // Nine tiles over two seconds: 18000 / 2.
  EXPECT_EQ(kept->score, 9000);
  EXPECT_EQ(MapTilesGame::fromJson(kept->stateJson).clicks, 1);
}

TEST_F(MapTilesPageTest, ASavedGameWithTooFewRotationsIsRefusedAndKept) {
  QString damaged = mapSavedState(3);
  // Three rotations for a grid that needs nine. The text must match what toJson() writes character
  // for character, or nothing is replaced and the state stays whole.
  damaged.replace(QStringLiteral("[1,0,0,0,0,0,0,0,0]"), QStringLiteral("[1,0,0]"));
  saveNow("map_4", damaged, kMapNow.addSecs(-60));
  ArcadeGamePage* page = open();
  answerResume("arcadeResumeContinue");
  // The page becomes ready even though the resume failed; what is missing is the game, and the
  // saved one stays stored.
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(game->game());
  EXPECT_TRUE(saved("map_4"));
}

TEST_F(MapTilesPageTest, APageLeftWhileItsTilesLoadTouchesNothingAfterwards) {
  ArcadeGamePage* page = open();
  start(page, "map", 5);
  pop();
  // The loads end after the page and its game went.
  EXPECT_TRUE(waitUntil([this] { return tiles.requests().size() >= 25; }));
  // Gives the last replies time to pass through the event loop; a callback into the deleted page
  // would show up during this wait.
  QTest::qWait(300);
  EXPECT_TRUE(saved("map_5"));
}

}  // namespace
