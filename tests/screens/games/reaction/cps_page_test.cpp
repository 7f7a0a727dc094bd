// The click speed test on the game page: the first click starts and counts, the live rate, the
// result in the area and the stored result with its rate as a real, another duration from the
// menu dropping a running test, and a test that ends on another tab.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "reaction_page_fixture.h"
#include "screens/games/reaction/cps_plugin.h"

namespace {

using namespace reaction_test;

// Runs click speed tests by clicking the area and calling tickSecond() for each second, then reads
// the outcome from the labels and the stored results. A test starts with the first click, counts
// down from the chosen duration and ends at the tick that uses it up. The page's own tick() is not
// used: the stored play time comes from the plugin's seconds. Picking a duration goes through the
// button's menu, as a user would do it.
class CpsPageTest : public ReactionPageTest {
 protected:
  ArcadeGamePage* openCps() {
    auto plugin = std::make_unique<CpsPlugin>();
    game = plugin.get();
    ArcadeGamePage* page = openPage(std::move(plugin));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method has
    // to return the page.
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  // Finds the menu entry by object name, so "5s" looks up "cpsDuration_5s". A failed assert leaves
  // this method and not the calling test.
  void pick(const char* id) {
    QAction* action = game->durationButton()->menu()->findChild<QAction*>(
        QStringLiteral("cpsDuration_") + QLatin1String(id));
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  void click(int times) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(game->clickArea(), Qt::LeftButton);
  }
  QString areaText(const char* name) const {
    auto* label = game->clickArea()->findChild<QLabel*>(QLatin1String(name));
    // A label that isn't there gives an empty text, so the comparison fails with a message instead
    // of crashing.
    return label ? label->text() : QString();
  }
  CpsPlugin* game = nullptr;
};

TEST_F(CpsPageTest, TheFirstClickStartsAndCountsAndTheRateIsZeroInTheFirstSecond) {
  ArcadeGamePage* page = openCps();
  EXPECT_EQ(shown(page), game->view()) << "no variant choice: the area waits";
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("10 sekund"));
  EXPECT_EQ(game->shownTexts(), (QStringList{"10s", "0", "0.0"}));
  EXPECT_EQ(areaText("cpsPrompt"), QStringLiteral("Klikni pro start"));
  EXPECT_EQ(page->historyTab()->emptyLabel()->text(), QStringLiteral("Zatím žádné výsledky"));
  // The game's own text of the empty history follows a switch of the language.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(waitUntil([page] {
    return page->historyTab()->emptyLabel()->text() == QStringLiteral("No results yet");
  })) << page->historyTab()->emptyLabel()->text().toStdString();
  // The locale is set on the class and not on this page, so Czech has to be put back for the
  // checks that follow.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(waitUntil([page] {
    return page->historyTab()->emptyLabel()->text() == QStringLiteral("Zatím žádné výsledky");
  }));
  click(1);
  EXPECT_TRUE(page->isPlaying());
  EXPECT_TRUE(game->secondTimer()->isActive());
  EXPECT_EQ(areaText("cpsPrompt"), QStringLiteral("KLIKEJ!"));
  click(2);
  EXPECT_EQ(game->shownTexts(), (QStringList{"10s", "3", "0.0"}));
  game->tickSecond();
  // The rate is clicks over whole seconds passed: 3 / 1 = 3.0 here, and 7 / 2 = 3.5 after the next
  // tick. Before the first tick it shows 0.0, which avoids dividing by zero.
  EXPECT_EQ(game->shownTexts(), (QStringList{"9s", "3", "3.0"}));
  click(4);
  game->tickSecond();
  EXPECT_EQ(game->shownTexts(), (QStringList{"8s", "7", "3.5"}));
}

TEST_F(CpsPageTest, ThirtyTwoClicksInFiveSecondsReadAndStoreTheirRate) {
  ArcadeGamePage* page = openCps();
  pick("5s");
  EXPECT_EQ(page->currentVariant(), QStringLiteral("5s"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("5 sekund"));
  click(32);
  for (int i = 0; i < 5; ++i) game->tickSecond();
  EXPECT_FALSE(game->isRunning());
  EXPECT_TRUE(game->isFinished());
  EXPECT_EQ(areaText("cpsResultClicks"), QStringLiteral("32 kliků"));
  // 32 / 5 = 6.4, written with two decimals in the area and with one in the history title below.
  EXPECT_EQ(areaText("cpsResultRate"), QStringLiteral("6.40 CPS"));
  EXPECT_TRUE(game->againButton()->isVisibleTo(page));
  // Clicks on the finished area change nothing.
  click(3);
  EXPECT_EQ(game->clicks(), 32);
  ASSERT_TRUE(waitUntil([this] { return results("cps", "5s").size() == 1; }));
  auto stored = results("cps", "5s")[0];
  EXPECT_EQ(stored->score, 32);
  EXPECT_EQ(stored->playTimeSeconds, 5);
  EXPECT_EQ(keysOf(stored->metadata), (QStringList{"won", "clicks", "cps", "variant"}));
  EXPECT_EQ(stored->metadata["won"], true);
  // The type is checked apart from the value, since get<double>() would convert a stored integer
  // as well.
  EXPECT_TRUE(stored->metadata["cps"].is_number_float());
  EXPECT_EQ(stored->metadata["cps"].get<double>(), 6.4);
  EXPECT_EQ(game->historyTitle(*stored), QStringLiteral("32 kliků  •  6.4 CPS"));
  EXPECT_TRUE(dialog() == nullptr) << "the result shows in the area, not in a dialog";

  // "Znovu", then 35 clicks: a whole rate is still a real.
  game->againButton()->click();
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(areaText("cpsPrompt"), QStringLiteral("Klikni pro start"));
  click(35);
  for (int i = 0; i < 5; ++i) game->tickSecond();
  ASSERT_TRUE(waitUntil([this] { return results("cps", "5s").size() == 2; }));
  // The new result is picked by its score, so the test doesn't depend on the order in which the
  // two come back.
  for (const auto& result : results("cps", "5s"))
    if (result->score == 35) stored = result;
  EXPECT_EQ(stored->score, 35);
  // Looks at the written text, because 7 and 7.0 are equal as numbers and only the dump shows that
  // 35 / 5 was kept as a real.
  EXPECT_NE(stored->metadata.dump().find("\"cps\":7.0"), std::string::npos)
      << stored->metadata.dump();
  EXPECT_EQ(game->historyTitle(*stored), QStringLiteral("35 kliků  •  7.0 CPS"));
}

TEST_F(CpsPageTest, AnotherDurationDropsARunningTestUnstored) {
  ArcadeGamePage* page = openCps();
  click(6);
  game->tickSecond();
  // One of the 10 seconds has passed, so the test is dropped with 9 still to go.
  pick("30s");
  EXPECT_FALSE(game->isRunning());
  EXPECT_FALSE(game->secondTimer()->isActive());
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(page->currentVariant(), QStringLiteral("30s"));
  EXPECT_EQ(game->shownTexts(), (QStringList{"30s", "0", "0.0"}));
  EXPECT_EQ(areaText("cpsPrompt"), QStringLiteral("Klikni pro start"));
  // Twelve ticks are more than those 9, so the old test would have ended and stored a result if it
  // were still alive. They must not start the 30 second test either.
  for (int i = 0; i < 12; ++i) game->tickSecond();
  QCoreApplication::processEvents();
  EXPECT_TRUE(results("cps", "10s").isEmpty());
  EXPECT_TRUE(results("cps", "30s").isEmpty());
  // A single click makes a test of score 1.
  click(1);
  for (int i = 0; i < 30; ++i) game->tickSecond();
  ASSERT_TRUE(waitUntil([this] { return results("cps", "30s").size() == 1; }));
  EXPECT_EQ(results("cps", "30s")[0]->score, 1);
  // The stored rate is rounded to one decimal: 1 / 30 = 0.033 becomes 0.0, although the score is
  // 1.
  EXPECT_EQ(results("cps", "30s")[0]->metadata["cps"].get<double>(), 0.0);
}

TEST_F(CpsPageTest, ATestEndingOnAnotherTabIsStoredAndShownOnReturn) {
  ArcadeGamePage* page = openCps();
  click(12);
  // Moves off the game tab with the test running; the ten ticks after it still count and finish
  // the test.
  page->scaffold()->setCurrentIndex(1);
  for (int i = 0; i < 10; ++i) game->tickSecond();
  ASSERT_TRUE(waitUntil([this] { return results("cps", "10s").size() == 1; }));
  EXPECT_EQ(results("cps", "10s")[0]->playTimeSeconds, 10);
  page->scaffold()->setCurrentIndex(0);
  EXPECT_EQ(areaText("cpsResultClicks"), QStringLiteral("12 kliků"));
  // 12 clicks / 10 seconds = 1.2, so the area was brought up to date while another tab was in
  // front.
  EXPECT_EQ(areaText("cpsResultRate"), QStringLiteral("1.20 CPS"));
}

}  // namespace
