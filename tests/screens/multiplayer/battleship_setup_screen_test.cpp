// The battleship set-up page against the stand-in server with the real games holder: the
// placing texts and refusals, the fleet sent in order and the game page that follows, a failed
// send that keeps the fleet, the stand-in's own check of a fleet, and a whole game played by two
// users to its end.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/app_navigator.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/battleship_setup_screen.h"
#include "screens/multiplayer/waiting_for_opponent_screen.h"
#include "services/api/api_service.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace battleship_setup_screen_test {

using testing_support::runTask;
using testing_support::waitUntil;

using SetupUser = testing_support::StandInGamePlayer;

// Ten ships, horizontally, from the top left down: the order of the fleet.
const QList<std::pair<int, int>> kStarts = {{0, 0}, {2, 0}, {2, 5}, {4, 0}, {4, 4},
                                            {4, 8}, {6, 0}, {6, 2}, {6, 4}, {6, 6}};

Json fleetJson() {
  FleetPlacement fleet;
  for (const auto& [row, col] : kStarts) fleet.place(row, col, true);
  Json ships = Json::array();
  for (const ShipRecord& ship : fleet.ships())
    ships.push_back(Json::array({ship.x, ship.y, ship.length, ship.horizontal ? "h" : "v"}));
  return Json{{"ships", ships}};
}

class BattleshipSetupScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    jana = std::make_unique<SetupUser>(server, 7, "jana");
    eva = std::make_unique<SetupUser>(server, 8, "eva");
    navigator = std::make_unique<AppNavigator>();
    navigator->push(new QWidget);
    navigator->resize(480, 800);
    navigator->show();
  }
  void TearDown() override {
    navigator.reset();
    jana.reset();
    eva.reset();
    ApiConfig::resetForTests();
  }
  // Jana invites Eva to battleship and Eva accepts: both now place their fleets.
  GameSession invitedGame() {
    const GameSession created = runTask(jana->games->createSession(
        Json::object(), QStringLiteral("battleship"), QStringLiteral("random"), {8}));
    runTask(eva->games->respondToInvitation(created.nId, true));
    return runTask(jana->games->refreshSession(created.nId));
  }
  BattleshipSetupScreen* open(qint64 sessionId) {
    BattleshipSetupScreen::Services services;
    services.games = jana->games.get();
    services.replaceByRoute = [this](QWidget*, QString location, std::any extra) {
      routed = location;
      routedSession = std::any_cast<GameSession>(extra);
    };
    services.replaceByPage = [this](QWidget*, QWidget* page) { replacement.reset(page); };
    auto* screen = new BattleshipSetupScreen(services, sessionId);
    navigator->push(screen);
    return screen;
  }
  QString snack(QWidget* screen) const {
    SnackBar* bar = SnackBarHost::of(screen)->current();
    return bar ? bar->text() : QString();
  }
  static void click(BattleshipSetupScreen* screen, int row, int col) {
    const QPoint at = screen->cellRect(row, col).center();
    QWidget* target = screen->childAt(at);
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(screen, at));
  }

  devserver::DevServer server;
  std::unique_ptr<SetupUser> jana, eva;
  std::unique_ptr<AppNavigator> navigator;
  std::optional<QString> routed;
  std::optional<GameSession> routedSession;
  std::unique_ptr<QWidget> replacement;
};

TEST_F(BattleshipSetupScreenTest, TheFleetIsPlacedTakenBackAndSentAndTheGamePageFollows) {
  const GameSession game = invitedGame();
  ASSERT_EQ(game.sStatus, QStringLiteral("setup"));
  BattleshipSetupScreen* screen = open(game.nId);
  EXPECT_EQ(screen->statusText(),
            QStringLiteral("Lodě zbývají: 4, 3, 3, 2, 2, 2, 1, 1, 1, 1 polí"));
  EXPECT_FALSE(screen->undoButton()->isVisible());
  EXPECT_FALSE(screen->confirmButton()->isVisible());

  click(screen, 0, 7);
  EXPECT_EQ(snack(screen), QStringLiteral("Loď se nevejde na desku"));
  EXPECT_EQ(screen->fleet().nextIndex(), 0);
  click(screen, 0, 0);
  click(screen, 1, 4);  // diagonal to the 4-ship's end
  EXPECT_EQ(snack(screen), QStringLiteral("Lodě se nesmí dotýkat"));
  EXPECT_EQ(screen->fleet().nextIndex(), 1);
  EXPECT_TRUE(screen->undoButton()->isVisible());
  for (qsizetype i = 1; i < kStarts.size(); ++i) click(screen, kStarts[i].first, kStarts[i].second);
  EXPECT_EQ(screen->statusText(), QStringLiteral("Všechny lodě rozmístěny! Potvrď rozmístění."));
  ASSERT_TRUE(screen->confirmButton()->isVisible());

  // Undo frees the last 1-ship's cell and nothing else.
  screen->undo();
  EXPECT_EQ(screen->fleet().nextIndex(), 9);
  EXPECT_FALSE(screen->fleet().isOccupied({6, 6}));
  EXPECT_FALSE(screen->confirmButton()->isVisible());
  click(screen, 6, 6);
  ASSERT_TRUE(screen->fleet().isComplete());

  screen->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return routed.has_value(); }, 10000));
  EXPECT_EQ(*routed, QStringLiteral("/home/games/multiplayer/%1").arg(game.nId));
  ASSERT_TRUE(routedSession);
  EXPECT_EQ(routedSession->nId, game.nId);
  // The server holds the fleet as sent: Jana's own board lists the ships in order.
  const GameSession after = runTask(jana->games->refreshSession(game.nId));
  ASSERT_TRUE(after.sMyBoardState);
  const Json own = Json::parse(after.sMyBoardState->toStdString());
  EXPECT_EQ(own["ships"], fleetJson()["ships"]);
  EXPECT_FALSE(replacement);
}

// What the grid paints after two ships and a refused third, in either scheme: every cell in its own
// colour, read near a cell's corner (a ship cell's centre carries its mark).
TEST_F(BattleshipSetupScreenTest, TheGridPaintsWaterShipsAndARefusedPlacementInTheirOwnColours) {
  struct Scheme {
    ThemeMode mode;
    QColor water, ship;
  };
  const Scheme schemes[] = {{ThemeMode::light, QColor(0xBB, 0xDE, 0xFB), QColor(0x90, 0xA4, 0xAE)},
                            {ThemeMode::dark, QColor(0x0D, 0x21, 0x37), QColor(0x37, 0x47, 0x4F)}};
  for (const Scheme& scheme : schemes) {
    Theme::instance().setMode(scheme.mode);
    BattleshipSetupScreen* screen = open(999);
    click(screen, 0, 0);  // the 4-ship
    click(screen, 2, 0);  // a 3-ship
    click(screen, 1, 4);  // the next 3-ship would touch the first diagonally
    ASSERT_EQ(snack(screen), QStringLiteral("Lodě se nesmí dotýkat"));
    auto* grid = screen->findChild<QWidget*>(QStringLiteral("fleetGrid"));
    ASSERT_TRUE(grid);
    const QImage shot = grid->grab().toImage();
    const auto colourAt = [&](int row, int col) {
      const QRect cell = screen->cellRect(row, col);
      return shot.pixelColor(grid->mapFrom(screen, cell.topLeft() + QPoint(4, 4)));
    };
    const auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
             std::abs(a.blue() - b.blue()) <= 8;
    };
    const std::pair<int, int> ships[] = {{0, 0}, {0, 3}, {2, 0}, {2, 2}};
    const std::pair<int, int> waters[] = {{0, 4}, {2, 3}, {5, 5}, {9, 9}};
    // The refused 3-ship's cells are marked red, in either scheme, until the next tap.
    const std::pair<int, int> refused[] = {{1, 4}, {1, 5}, {1, 6}};
    for (const auto& [row, col] : ships)
      EXPECT_TRUE(near(colourAt(row, col), scheme.ship))
          << "ship " << row << "," << col << " " << colourAt(row, col).name().toStdString();
    for (const auto& [row, col] : waters)
      EXPECT_TRUE(near(colourAt(row, col), scheme.water))
          << "water " << row << "," << col << " " << colourAt(row, col).name().toStdString();
    for (const auto& [row, col] : refused) {
      const QColor mark = colourAt(row, col);
      EXPECT_TRUE(mark.red() > mark.blue() + 40 && mark.red() > mark.green() + 40)
          << "refused " << row << "," << col << " " << mark.name().toStdString();
    }
    EXPECT_EQ(screen->refusedCells().size(), 3);
    click(screen, 5, 5);  // the 3-ship placed elsewhere: the marks go
    EXPECT_TRUE(screen->refusedCells().isEmpty());
    const QImage after = grid->grab().toImage();
    for (const auto& [row, col] : refused) {
      const QRect cell = screen->cellRect(row, col);
      EXPECT_TRUE(near(after.pixelColor(grid->mapFrom(screen, cell.topLeft() + QPoint(4, 4))),
                       scheme.water));
    }
    // A ship that does not fit is marked as far as the board goes.
    click(screen, 9, 9);  // the next, a 2-ship, from the last column
    EXPECT_EQ(snack(screen), QStringLiteral("Loď se nevejde na desku"));
    EXPECT_EQ(screen->refusedCells(), (QSet<BattleshipCell>{{9, 9}}));
    navigator->popWith({});
  }
  Theme::instance().setMode(ThemeMode::light);
}

TEST_F(BattleshipSetupScreenTest, AFailedSendKeepsTheFleetForAnotherTry) {
  // No such session: the server refuses the set-up.
  BattleshipSetupScreen* screen = open(999);
  for (const auto& [row, col] : kStarts) click(screen, row, col);
  ASSERT_TRUE(screen->fleet().isComplete());
  screen->confirmButton()->click();
  ASSERT_TRUE(
      waitUntil([&] { return snack(screen).startsWith(QStringLiteral("Chyba: ")); }, 10000));
  EXPECT_FALSE(screen->isSubmitting());
  EXPECT_TRUE(screen->confirmButton()->isEnabled());
  EXPECT_EQ(screen->fleet().ships().size(), 10);
  EXPECT_FALSE(routed);
  EXPECT_FALSE(replacement);
}

TEST_F(BattleshipSetupScreenTest, TheStandInRefusesAFleetThatTouchesAndHidesUnsunkShips) {
  const GameSession game = invitedGame();
  Json touching = fleetJson();
  touching["ships"][1] = Json::array({1, 1, 3, "h"});  // its corner touches the 4-ship
  EXPECT_ANY_THROW(runTask(jana->api->submitGameSetup(game.nId, touching)));
  runTask(jana->api->submitGameSetup(game.nId, fleetJson()));
  runTask(eva->api->submitGameSetup(game.nId, fleetJson()));

  // Both fleets in the same places: Jana shoots at every cell of Eva's fleet in order, Eva at
  // Jana's water, until Jana has sunk all ten ships.
  QList<QString> janaShots;
  for (const auto& [row, col] : kStarts) {
    const int length = FleetPlacement::lengths()[kStarts.indexOf({row, col})];
    for (int i = 0; i < length; ++i) janaShots << QStringLiteral("%1,%2").arg(col + i).arg(row);
  }
  int evaShot = 0;
  for (qsizetype i = 0; i < janaShots.size(); ++i) {
    runTask(jana->api->submitGameMove(game.nId, janaShots[i], QStringLiteral("move")));
    const GameSession seenByEva = runTask(eva->games->refreshSession(game.nId));
    // No answer gives Eva a ship of Jana's that is still afloat.
    ASSERT_TRUE(seenByEva.sOpponentBoardState);
    const Json opponent = Json::parse(seenByEva.sOpponentBoardState->toStdString());
    EXPECT_FALSE(opponent.contains("ships"));
    if (seenByEva.sStatus == QStringLiteral("finished")) break;
    // A hit shoots again only where the rules say so: Eva fires into Jana's bottom rows.
    if (seenByEva.bIsMyTurn) {
      runTask(eva->api->submitGameMove(
          game.nId, QStringLiteral("%1,%2").arg(evaShot % 10).arg(8 + evaShot / 10),
          QStringLiteral("move")));
      ++evaShot;
    }
  }
  const GameSession end = runTask(jana->games->refreshSession(game.nId));
  EXPECT_EQ(end.sStatus, QStringLiteral("finished"));
  EXPECT_EQ(end.nWinnerId, std::optional<qint64>(7));
  const Json sunk = Json::parse(end.sOpponentBoardState->toStdString())["sunk"];
  EXPECT_EQ(sunk.size(), 10u);
}

}  // namespace battleship_setup_screen_test
