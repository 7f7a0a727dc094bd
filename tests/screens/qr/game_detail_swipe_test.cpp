// The narrow game page's tabs follow a swipe across their content, as its tab bar does: against
// the stand-in server and the real QR holder, with mouse drags on the tab's own list. The swipe
// itself is also driven over plain widgets: a tap stays a click, a drag up or down or a short one
// changes nothing, a drag's end clicks nothing, and the widget the press went to is let go as the
// swipe takes over.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

#include "platform/audio/fake_wav_player.h"
#include "platform/audio/wav_player.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/game_detail_screen.h"
#include "screens/screen_window_env.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "widgets/common/tab_swipe.h"

namespace game_detail_swipe_test {

using testing_support::runTask;

// The press, the moves in `steps` and the release of a left-button drag from `from` to `to`, both
// in `target`'s coordinates, as the window system would hand them to the widget under the pointer.
void drag(QWidget* target, QPoint from, QPoint to, int steps = 8) {
  const auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) {
    send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The innermost widget at the middle of `page`, and that middle in its coordinates.
std::pair<QWidget*, QPoint> middleOf(QWidget* page) {
  const QPoint centre = page->rect().center();
  QWidget* inner = page->childAt(centre);
  if (!inner) return {page, centre};
  return {inner, inner->mapFrom(page, centre)};
}

class GameDetailSwipeTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    SecureStore::install(&tokens);
    runTask(database.init());
    auto& qr = client.server.store().qr();
    game = qr.addGame(
        {.name = "Les", .mode = "free", .started = QDateTime::currentDateTimeUtc().addSecs(-600)});
    for (int i = 1; i <= 3; ++i) {
      qr.addCheckpoint({.gameId = game,
                        .code = QStringLiteral("S%1").arg(i),
                        .order = i,
                        .label = QStringLiteral("Stanoviště %1").arg(i),
                        .points = 2});
    }
    WavPlayer::install(&player);
    openWindow();
    showWindow();
  }
  void TearDown() override {
    closeWindow();
    WavPlayer::install(nullptr);
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }

  GameDetailScreen* open() {
    QrGame record;
    record.nId = game;
    record.sName = QStringLiteral("Les");
    record.sMode = QStringLiteral("free");
    record.dtStarted = QDateTime::currentDateTimeUtc().addSecs(-600);
    GameDetailScreen::Services services;
    services.useHwScanner = [] { return false; };
    services.pushAndWait = [](QString, std::any) -> QCoro::Task<void> { co_return; };
    services.push = [](const QString&) {};
    auto* screen = new GameDetailScreen(&holder, record, std::nullopt, std::move(services));
    navigator->push(screen, QStringLiteral("/home/games/qr/%1").arg(game));
    EXPECT_TRUE(screen_test::waitFor(
        [&] { return holder.checkpoints().size() == 3 && !holder.isGameLoading(); }));
    return screen;
  }
  // A drag across the shown tab by `dx` (and down by `dy`) from its middle.
  static void swipe(GameDetailScreen* screen, int dx, int dy = 0) {
    const auto [target, at] = middleOf(screen->tabView(screen->currentTab()));
    drag(target, at, at + QPoint(dx, dy));
  }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  QrGamesProvider holder{client.api.get(), &database};
  FakeWavPlayer player;
  qint64 game = 0;
};

TEST_F(GameDetailSwipeTest, ANarrowPagesTabsFollowASwipeAcrossTheirContent) {
  GameDetailScreen* screen = open();
  ASSERT_FALSE(screen->isWide());
  ASSERT_EQ(screen->currentTab(), 0);
  struct Step {
    const char* what;
    int dx, dy;
    int tab;  // the tab shown after it
  };
  const Step steps[] = {
      {"to the left: the next tab", -200, 0, 1},
      {"again", -200, 10, 2},
      {"past the last: stays", -200, 0, 2},
      {"to the right: the one before", 200, 0, 1},
      {"too short", -40, 0, 1},
      {"up and down: the content's", -30, 200, 1},
      {"to the right again", 180, -20, 0},
      {"past the first: stays", 200, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    swipe(screen, step.dx, step.dy);
    EXPECT_EQ(screen->currentTab(), step.tab);
    EXPECT_EQ(screen->tabBar()->currentIndex(), step.tab);
  }
}

TEST_F(GameDetailSwipeTest, TheWideLayoutHasNoSwipe) {
  GameDetailScreen* screen = open();
  window->resize(1300, 800);
  ASSERT_TRUE(screen_test::waitFor([&] { return screen->isWide(); }));
  swipe(screen, -300);
  EXPECT_EQ(screen->currentTab(), 0);
  // Back to narrow, the swipe works again.
  window->resize(480, 820);
  ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isWide(); }));
  swipe(screen, -200);
  EXPECT_EQ(screen->currentTab(), 1);
}

TEST(TabSwipe, ATapStaysAClickAndADragsEndClicksNothing) {
  QWidget window;
  window.resize(400, 300);
  auto* layout = new QVBoxLayout(&window);
  auto* pages = new QStackedWidget;
  layout->addWidget(pages);
  int clicks = 0;
  for (int i = 0; i < 2; ++i) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* button = new QPushButton(QStringLiteral("Stanoviště"));
    button->setMinimumSize(300, 200);
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    column->addWidget(button);
    pages->addWidget(page);
  }
  bool enabled = true;
  new TabSwipe(
      pages, 2, [pages] { return pages->currentIndex(); },
      [pages](int index) { pages->setCurrentIndex(index); }, [&enabled] { return enabled; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A page added later is watched too.
  auto* late = new QPushButton(QStringLiteral("Pozdě"));
  late->setMinimumSize(300, 200);
  QObject::connect(late, &QPushButton::clicked, [&clicks] { ++clicks; });
  pages->widget(1)->layout()->addWidget(late);
  QCoreApplication::processEvents();

  auto [target, at] = middleOf(pages->currentWidget());
  drag(target, at, at, 1);
  EXPECT_EQ(clicks, 1) << "a tap";
  EXPECT_EQ(pages->currentIndex(), 0);
  drag(target, at, at - QPoint(150, 0));
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(clicks, 1) << "the drag's end on a button";
  enabled = false;
  std::tie(target, at) = middleOf(pages->currentWidget());
  drag(target, at, at + QPoint(150, 0));
  EXPECT_EQ(pages->currentIndex(), 1) << "switched off";
  enabled = true;
  drag(late, QPoint(150, 50), QPoint(300, 50));
  EXPECT_EQ(pages->currentIndex(), 0) << "from the page added later";
}

// Through the window, as the window system delivers them: the press goes to the widget under the
// pointer, and the moves and the release follow it there.
TEST(TabSwipe, TheWidgetThePressWentToIsLetGoWhenTheSwipeTakesOver) {
  struct Row {
    const char* what;
    std::function<QWidget*(int& clicks)> make;
    std::function<bool(QWidget*)> held;
  };
  const Row rows[] = {
      {"a button",
       [](int& clicks) {
         auto* button = new QPushButton(QStringLiteral("Stanoviště"));
         button->setMinimumSize(300, 200);
         QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
         return button;
       },
       [](QWidget* widget) { return static_cast<QPushButton*>(widget)->isDown(); }},
      {"a slider's handle",
       [](int& clicks) {
         // Upright, with its handle in the middle: the drag across does not move it.
         auto* slider = new QSlider(Qt::Vertical);
         slider->setRange(0, 100);
         slider->setValue(50);
         slider->setMinimumHeight(200);
         QObject::connect(slider, &QSlider::valueChanged, [&clicks] { ++clicks; });
         return slider;
       },
       [](QWidget* widget) { return static_cast<QSlider*>(widget)->isSliderDown(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* pages = new QStackedWidget;
    layout->addWidget(pages);
    int clicks = 0;
    QWidget* pressed = nullptr;
    for (int i = 0; i < 2; ++i) {
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      QWidget* inside = row.make(clicks);
      column->addWidget(inside, 0, Qt::AlignCenter);
      if (i == 0) pressed = inside;
      pages->addWidget(page);
    }
    new TabSwipe(
        pages, 2, [pages] { return pages->currentIndex(); },
        [pages](int index) { pages->setCurrentIndex(index); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const QPoint from = pressed->mapTo(&window, pressed->rect().center());

    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    ASSERT_TRUE(row.held(pressed)) << "the press reached it";
    QTest::mouseMove(handle, from - QPoint(6, 0));
    EXPECT_TRUE(row.held(pressed)) << "still a tap";
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(handle, from - QPoint(step * 20, 0));
    EXPECT_FALSE(row.held(pressed)) << "in the middle of the swipe";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(160, 0));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(row.held(pressed)) << "after the swipe";
    EXPECT_EQ(clicks, 0);
  }
}

}  // namespace game_detail_swipe_test
