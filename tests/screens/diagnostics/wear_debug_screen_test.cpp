// The watch log screen: with no watch the watch icon is the crossed-out one, each entry carries
// its source as a badge, and pulling the list down reads the log again.

#include <gtest/gtest.h>

#include <QLabel>

#include "screens/diagnostics/wear_debug_screen.h"
#include "screens/screen_window_env.h"
#include "services/diagnostics/file_log.h"
#include "support/run_task.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

using testing_support::runTask;

namespace {

class WearDebugScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  // WearLog is reached through static calls and is not owned by the fixture, so entries could
  // carry over from another test. The test counts on an empty log at first and exactly one entry
  // later, hence the clearing here and again in TearDown.
  void SetUp() override {
    runTask(WearLog::clear());
    openWindow();
    showWindow();
  }
  void TearDown() override {
    closeWindow();
    runTask(WearLog::clear());
  }
};

TEST_F(WearDebugScreenTest, ShowsTheMissingWatchAndTheSourceAndRefreshesOnPull) {
  auto* screen = new WearDebugScreen;
  navigator->push(screen, QStringLiteral("/home/wear-debug"));
  // Waits out the first load; without it the empty list checked below could just mean that reading
  // had not finished.
  ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isLoading(); }));

  auto* status = screen->findChild<QLabel*>(QStringLiteral("watchStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("Hodinky nejsou v dosahu"));
  auto* icon = screen->findChild<QLabel*>(QStringLiteral("watchStatusIcon"));
  ASSERT_NE(icon, nullptr);
  // The comparison is pixel by pixel, so the expected icon must be drawn with the same size,
  // colour and device pixel ratio as the label's.
  const QImage shown = icon->pixmap().toImage();
  EXPECT_EQ(shown, materialIconPixmap(QStringLiteral("watch_off"), 24,
                                      Theme::instance().colors().onSurfaceVariant,
                                      screen->devicePixelRatioF())
                       .toImage());
  // Guards the check above: if both icon names gave the same picture, that one would pass for
  // either.
  EXPECT_NE(shown, materialIconPixmap(QStringLiteral("watch"), 24,
                                      Theme::instance().colors().onSurfaceVariant,
                                      screen->devicePixelRatioF())
                       .toImage());
  EXPECT_TRUE(screen->entries().isEmpty());

  WearLog::log(QStringLiteral("bg-handle"), QStringLiteral("track"), QStringLiteral("bg"));
  // The entry may not be readable as soon as log() returns, so the test polls the log itself
  // before refreshing the screen.
  ASSERT_TRUE(screen_test::waitFor([] { return !runTask(WearLog::read()).isEmpty(); }));
  EXPECT_TRUE(screen->entries().isEmpty());  // nothing reads the log by itself

  auto* scaffold = screen->findChild<CollapsibleHeaderScaffold*>();
  ASSERT_NE(scaffold->pullToRefresh(), nullptr);
  // Runs the refresh action directly instead of dragging the list, and to its end, so the entries
  // can be checked at once.
  runTask(scaffold->pullToRefresh()->refresh());
  ASSERT_EQ(screen->entries().size(), 1);
  auto* badge = screen->findChild<QLabel*>(QStringLiteral("sourceBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("bg"));
}

}  // namespace
