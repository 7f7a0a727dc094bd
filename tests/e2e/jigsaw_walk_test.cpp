// A leader's jigsaw in the real application against the stand-in server: the page from the games
// route, the picture list and the picker, a game of pieces dragged from the tray with the mouse
// (one let go wide of its place, lying loose, then dragged home), the result dialog, and the result
// on the server's leaderboard, seen in the page's leaderboard tab.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "navigation/router.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/jigsaw_play_view.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "services/api/api_service.h"
#include "support/served_app.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/modal_overlay.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

class JigsawWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { serveAppFrom(server, app); }
  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  // Drags from `from` to `to` in the play view and lets go there.
  static void drag(JigsawPlayView* view, QPointF from, QPointF to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(view, ((from + to) / 2).toPoint());
    QTest::mouseMove(view, to.toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, {}, to.toPoint());
  }
  static QPointF homeOf(JigsawPlayView* view, int piece, int n) {
    const QRectF board = view->boardRect();
    const double cell = board.width() / n;
    return board.topLeft() + QPointF((piece % n + 0.5) * cell, (piece / n + 0.5) * cell);
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(JigsawWalkTest, AGameDraggedTogetherShowsOnTheLeaderboard) {
  app.start();
  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  app.window->router()->push(QStringLiteral("/home/games/jigsaw"));
  auto* page = app.waitForPage<ArcadeGamePage>();
  ASSERT_NE(page, nullptr) << app.location().toStdString();
  auto* game = qobject_cast<JigsawPlugin*>(page->plugin());
  ASSERT_NE(game, nullptr);

  ASSERT_TRUE(waitUntil([page] { return page->pickerHeader() != nullptr; }));
  const QString picture = *page->selectedImage();
  EXPECT_GE(page->imageFiles()->size(), 32) << "the stand-in's label pictures and signs";
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  JigsawPlayView* view = game->playView();
  ASSERT_TRUE(waitUntil([view] { return view->isVisible() && view->boardRect().width() > 0; }));

  // The first piece of the tray let go one cell beside its place: a miss, lying loose; then picked
  // up from the board and dragged home.
  const int first = game->game()->trayOrder().first();
  const int wrong = first % 3 == 2 ? first - 1 : first + 1;
  drag(view, view->trayBoxOf(0).center(), homeOf(view, wrong, 3));
  ASSERT_EQ(game->game()->wrongDrops(), 1);
  ASSERT_TRUE(game->game()->loosePieces().contains(first));
  drag(view, homeOf(view, wrong, 3), homeOf(view, first, 3));
  ASSERT_TRUE(game->game()->placed()[first]);
  while (!game->game()->trayOrder().isEmpty()) {
    const int piece = game->game()->trayOrder().first();
    drag(view, view->trayBoxOf(0).center(), homeOf(view, piece, 3));
    ASSERT_TRUE(game->game()->placed()[piece]) << piece;
  }
  EXPECT_TRUE(game->game()->isGameOver());

  // The result dialog after the short look at the whole picture, and the result on the server.
  ASSERT_TRUE(waitUntil(
      [this] {
        ModalOverlay* dialog = ModalOverlay::topmost(app.window.get());
        return dialog && dialog->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"));
      },
      10000));
  ApiService* api = app.registry->read<ApiService>();
  QList<ArcadeLeaderboardEntry> rows;
  ASSERT_TRUE(waitUntil([&] {
    rows = runTask(api->fetchArcadeLeaderboard(QStringLiteral("jigsaw"), QStringLiteral("easy")));
    return !rows.isEmpty();
  }));
  EXPECT_EQ(rows[0].displayName, QStringLiteral("jana"));
  EXPECT_EQ(rows[0].metadata["wrongDrops"], 1);
  EXPECT_EQ(rows[0].metadata["pieces"], 9);
  EXPECT_EQ(rows[0].metadata["imageFile"], picture.toStdString());
  EXPECT_EQ(rows[0].metadata["variant"], "easy");

  ModalOverlay::topmost(app.window.get())
      ->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))
      ->click();
  page->scaffold()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil([page] { return page->leaderboardTab()->state() == u"list"; }));
  const QModelIndex top = page->leaderboardTab()->model()->index(0, 0);
  EXPECT_EQ(top.data(Qt::DisplayRole).toString(), QStringLiteral("jana"));
  EXPECT_TRUE(top.data(ArcadeLeaderboardModel::SubtitleRole)
                  .toString()
                  .startsWith(QStringLiteral("Lehce 3×3 • 1 chyb • ")));
}

}  // namespace
