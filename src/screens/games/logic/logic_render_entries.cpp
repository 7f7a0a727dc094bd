/*
 * Builds the render entries that bring the logic game pages into a repeatable state for pictures.
 * An entry pairs a name and a route with an opener, which receives the page, drives it through its
 * plugin or its own methods as a player would, and returns true once the wanted state is reached.
 * Boards are dealt under a fixed seed that is released right after the start, so two openers can
 * generate the same puzzle again and play its solution. Where a page works asynchronously, the
 * openers poll with a limit.
 */
#include "screens/games/logic/logic_render_entries.h"

#include <QPushButton>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/logic/alchemy_page.h"
#include "screens/games/logic/logic_games.h"
#include "screens/games/logic/map_tiles_plugin.h"
#include "screens/games/logic/nonogram_plugin.h"
#include "screens/games/logic/pipe_connect_plugin.h"
#include "screens/games/logic/planarity_board_view.h"
#include "screens/games/logic/planarity_plugin.h"
#include "screens/games/logic/tents_plugin.h"

namespace {

// Shared by the deals and by the openers that regenerate a puzzle to know its solution; both sides
// must use the same value, or the replayed moves would not fit the board.
constexpr std::uint64_t kLogicRenderSeed = 47;

// Starts a game of `variant` on the page through its variant choice, dealt from the fixed seed.
template <class Plugin>
Plugin* startSeededLogicGame(QWidget* top, const QString& variant) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<Plugin*>(page->plugin()) : nullptr;
  if (!plugin) return nullptr;
  QPushButton* choice = page->variantSelector()->buttonOf(variant);
  if (!choice) return nullptr;
  choice->click();
  // The seed is fixed just around the click that deals the board and released before the result is
  // checked, so a start that fails cannot leave later games on the fixed seed.
  GameRandom::fixSeed(kLogicRenderSeed);
  page->variantSelector()->startButton()->click();
  GameRandom::fixSeed(std::nullopt);
  return page->hasGame() ? plugin : nullptr;
}

// A 10 × 10 picture half drawn: the first five rows filled as the hidden picture has them, two
// cells of the sixth crossed.
bool openSeededNonogram(QWidget* top) {
  auto* plugin = startSeededLogicGame<NonogramPlugin>(top, QStringLiteral("hard"));
  if (!plugin) return false;
  // A second generator with the same seed repeats the draws that made the hidden picture. This
  // holds as long as the deal draws one nextBool per cell, row by row, with nothing drawn before.
  GameRandom picture(kLogicRenderSeed);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      // Drawn before the conditions, for used and unused cells alike; skipping a draw would shift
      // the cells after it.
      const bool filled = picture.nextBool();
      if (r < 5 && filled) plugin->tapCell(r, c);
      if (r == 5 && !filled && c < 4) {
        // The first tap fills the cell and the second turns the fill into a cross.
        plugin->tapCell(r, c);
        plugin->tapCell(r, c);
      }
    }
  }
  return plugin->game() && !plugin->game()->isSolved();
}

// A 7 × 7 board with three pipes joined and a fourth on its way.
bool openSeededPipeConnect(QWidget* top) {
  auto* plugin = startSeededLogicGame<PipeConnectPlugin>(top, QStringLiteral("medium"));
  if (!plugin) return false;
  GameRandom random(kLogicRenderSeed);
  // Size 7 and 5 colours must match what the medium variant deals, since the segments serve as the
  // solution paths of the board on the page.
  const QList<QList<PipeCell>> segments = PipeConnectGame::generateSegments(7, 5, random);
  for (int color = 0; color < 4; ++color) {
    const QList<PipeCell>& cells = segments[color];
    // The fourth pipe stops past its middle: with 6 cells, upTo is 6 / 2 + 1 = 4, so the drag ends
    // on the fourth cell. The fifth colour stays undrawn, which keeps the board unsolved.
    const qsizetype upTo = color < 3 ? cells.size() : cells.size() / 2 + 1;
    plugin->pressCell(cells[0].row, cells[0].col);
    for (qsizetype i = 1; i < upTo; ++i) plugin->dragTo(cells[i].row, cells[i].col);
    plugin->release();
  }
  return plugin->game() && !plugin->game()->isSolved();
}

// A 7 × 7 board with a few tents beside their trees, one marked grass.
bool openSeededTents(QWidget* top) {
  auto* plugin = startSeededLogicGame<TentsPlugin>(top, QStringLiteral("medium"));
  if (!plugin || !plugin->game()) return false;
  const TentsGame& game = *plugin->game();
  int placed = 0;
  for (int r = 0; r < game.size && placed < 3; ++r) {
    for (int c = 0; c < game.size && placed < 3; ++c) {
      if (!plugin->game()->trees[r][c]) continue;
      const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& d : steps) {
        const int tr = r + d[0];
        const int tc = c + d[1];
        const TentsGame& now = *plugin->game();
        // The bounds are tested first because the later conditions index the board. For a tree at
        // (0, 0) the step up gives row -1 and is skipped, then (1, 0) is tried. The break below
        // leaves at most one tent per tree.
        if (tr < 0 || tc < 0 || tr >= now.size || tc >= now.size || now.trees[tr][tc] ||
            now.player[tr][tc] != TentsMark::empty || now.touchesTent(tr, tc))
          continue;
        plugin->tapCell(tr, tc);
        ++placed;
        break;
      }
    }
  }
  for (int c = 0; c < game.size; ++c) {
    const TentsGame& now = *plugin->game();
    if (!now.trees[game.size - 1][c] && now.player[game.size - 1][c] == TentsMark::empty) {
      // One tap sets a tent, a second changes it to grass. The search takes the first empty cell
      // of the last row that holds no tree.
      plugin->tapCell(game.size - 1, c);
      plugin->tapCell(game.size - 1, c);
      break;
    }
  }
  return placed > 0 && !plugin->game()->isWon;
}

// A 10-node tangle after one node was dragged across the board.
bool openSeededPlanarity(QWidget* top) {
  auto* plugin = startSeededLogicGame<PlanarityPlugin>(top, QStringLiteral("medium"));
  if (!plugin || !plugin->board()) return false;
  // The node positions depend on the size of the view, so the layout gets time to run before a
  // centre is read.
  render_steps::wait(100);
  PlanarityBoardView* board = plugin->board();
  if (board->width() <= 0) return false;
  const QPointF from = board->nodeCentre(3);
  plugin->press(from);
  plugin->drag(QPointF(board->width() * 0.8, board->height() * 0.2));
  plugin->release();
  // Exactly one counted move shows that the press caught the node and the release ended the drag.
  return plugin->game() && plugin->game()->moves == 1 && !plugin->isFinished();
}

// Twelve elements found from the start ones, water picked for the next combination.
bool openSeededAlchemy(QWidget* top) {
  auto* page = qobject_cast<AlchemyPage*>(top);
  if (!page) return false;
  // Taps are refused until the opening's reconciliation has ended, so this waits up to 30 × 100 ms
  // = 3 s.
  for (int i = 0; i < 30 && !page->isStarted(); ++i) render_steps::wait(100);
  if (!page->isStarted()) return false;
  // The order matters: the first four pairs need just fire, water, earth and air, while mud, lava
  // and brick have to be discovered before a later pair can tap them.
  const QList<std::pair<const char*, const char*>> pairs = {
      {"fire", "water"}, {"earth", "water"}, {"air", "fire"},   {"earth", "fire"},
      {"fire", "mud"},   {"air", "earth"},   {"lava", "water"}, {"brick", "water"}};
  for (const auto& [a, b] : pairs) {
    page->tapElement(QString::fromLatin1(a));
    page->tapElement(QString::fromLatin1(b));
  }
  page->tapElement(QStringLiteral("water"));
  return page->logic().score() >= 12 && page->selectedId().has_value();
}

// A 4 × 4 street map, tiles from the stand-in server the pictures are taken against, three taps
// made and the tiles loaded.
bool openSeededMapTiles(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<MapTilesPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  const QString standIn = ApiConfig::currentBaseUrl();
  // Set before the start, so that the tiles of the new game are requested from this address.
  map_tile_config::pointAllAt(standIn);
  plugin->chooseGridSize(4);
  GameRandom::fixSeed(kLogicRenderSeed);
  plugin->startFromPanel();
  GameRandom::fixSeed(std::nullopt);
  if (!page->hasGame() || !plugin->game()) return false;
  // Tile 1 is turned once and tile 6 twice.
  for (int i : {1, 6, 6}) plugin->tapTile(i);
  // Polls for up to 5 s and stops once no tile is loading. A tile that failed also ends the wait,
  // so tile 0 is checked below.
  for (int i = 0; i < 50; ++i) {
    bool loading = false;
    for (int t = 0; t < plugin->game()->tileCount(); ++t)
      loading = loading || plugin->tileState(t) == MapTilesPlugin::TileState::loading;
    if (!loading) break;
    render_steps::wait(100);
  }
  render_steps::wait(300);
  return plugin->tileState(0) == MapTilesPlugin::TileState::loaded && !plugin->isFinished();
}

// A 3 × 3 imagery grid solved after five seconds: the result dialog, or with `history` its new
// game taken and the history tab with the stored result's three-line row.
bool openSolvedMapTiles(QWidget* top, bool history) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<MapTilesPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  const QString standIn = ApiConfig::currentBaseUrl();
  map_tile_config::pointAllAt(standIn);
  plugin->chooseSource(QStringLiteral("ortho"));
  GameRandom::fixSeed(kLogicRenderSeed);
  plugin->startFromPanel();
  GameRandom::fixSeed(std::nullopt);
  if (!page->hasGame() || !plugin->game()) return false;
  // Advances the game clock by hand instead of waiting five real seconds.
  for (int i = 0; i < 5; ++i) page->tick();
  // A copy, because the taps change the game's own rotations while the loop still needs the
  // starting ones.
  const QList<int> rotations = plugin->game()->rotations;
  // Taps each tile round to upright: rotation 1 needs (4 - 1) % 4 = 3 taps, rotation 3 needs 1.
  // The outer % 4 turns the 4 of an upright tile into 0, sparing it a full circle of extra moves.
  for (int i = 0; i < rotations.size(); ++i)
    for (int t = 0; t < (4 - rotations[i] % 4) % 4; ++t) plugin->tapTile(i);
  if (!plugin->isFinished()) return false;
  // The result is stored and sent before the dialog opens.
  for (int i = 0; i < 30 && !render_steps::findButton(top->window(), QStringLiteral("Nová hra"));
       ++i)
    render_steps::wait(100);
  render_steps::wait(600);
  if (!history)
    return render_steps::findButton(top->window(), QStringLiteral("Nová hra")) != nullptr;
  // The button is searched for again since the wait above may have run out. It is found by its
  // Czech label, so the application must be showing Czech.
  if (!render_steps::clickButton(top->window(), QStringLiteral("Nová hra"))) return false;
  render_steps::wait(200);
  page->scaffold()->setCurrentIndex(1);
  render_steps::wait(600);
  return true;
}

// The panel with the imagery and 5 × 5 chosen.
bool openMapTilesChoice(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<MapTilesPlugin*>(page->plugin()) : nullptr;
  // The choices are made on the panel before a game starts, and no game is started here.
  if (!plugin || !plugin->choicePanel()) return false;
  plugin->chooseSource(QStringLiteral("ortho"));
  plugin->chooseGridSize(5);
  return plugin->choicePanel()->isVisible();
}

// The id gives both name and route: "nonogram" becomes "games-nonogram" at "/home/games/nonogram".
RenderEntry logicGameEntry(const QString& id, std::function<bool(QWidget*)> open) {
  return gameRenderEntry(QStringLiteral("games-") + id, QStringLiteral("/home/games/") + id,
                         [open = std::move(open)](QWidget* page) { return open(page); });
}

}  // namespace

QList<RenderEntry> logicGameRenderEntries() {
  return {logicGameEntry(QStringLiteral("nonogram"), openSeededNonogram),
          logicGameEntry(QStringLiteral("pipe-connect"), openSeededPipeConnect),
          logicGameEntry(QStringLiteral("tents-trees"), openSeededTents),
          logicGameEntry(QStringLiteral("planarity"), openSeededPlanarity),
          logicGameEntry(QStringLiteral("alchemy"), openSeededAlchemy),
          logicGameEntry(QStringLiteral("map-tiles"), openSeededMapTiles),
          [] {
            // The variants of map-tiles keep its id so that they open the same route, then replace
            // the name, which would otherwise be the same for all four entries.
            RenderEntry choice = logicGameEntry(QStringLiteral("map-tiles"), openMapTilesChoice);
            choice.name = QStringLiteral("games-map-tiles-choice");
            return choice;
          }(),
          [] {
            RenderEntry solved = logicGameEntry(QStringLiteral("map-tiles"), [](QWidget* top) {
              return openSolvedMapTiles(top, false);
            });
            solved.name = QStringLiteral("games-map-tiles-solved");
            solved.coverage = RenderCoverage::sheet;
            return solved;
          }(),
          [] {
            RenderEntry history = logicGameEntry(QStringLiteral("map-tiles"), [](QWidget* top) {
              return openSolvedMapTiles(top, true);
            });
            history.name = QStringLiteral("games-map-tiles-history");
            history.coverage = RenderCoverage::sheet;
            return history;
          }()};
}
