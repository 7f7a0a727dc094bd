// The explorer statistics page over the explorer's real holder and the stand-in server (scripted
// answers where a test needs particular figures): what the holder already has shows at once, a
// refresh reaches the map's region percentages, the score card's lines, the order of the three
// loads and what closing the page stops, the tabs, and what the two lists show when empty.

#include "screens/explorer/world_explorer_stats_screen.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "devserver/dev_server.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/world_explorer_screen.h"
#include "screens/screen_window_env.h"
#include "support/served_client.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/explorer/explorer_stats_rows.h"

namespace world_explorer_stats_screen_test {

using devserver::Method;
using devserver::ScriptedAnswer;
using screen_test::waitFor;

// Opens the statistics page on a real data holder and a local test server, then reads back the
// page's states, texts and list models. Answers are scripted or held per path, which lets a test
// look at the page before a reply arrives. The page works on a raw pointer to the fixture's
// holder, so pages have to be gone before their holder is. It asks for the score first and for the
// leaderboard and regions after that, and the tests prove this by counting requests per path.
// Those counts run on through a whole test, across all the pages opened in it.
const QString kScore = QStringLiteral("/api/v2/explorer/score");
const QString kBoard = QStringLiteral("/api/v2/explorer/leaderboard");
const QString kRegions = QStringLiteral("/api/v2/explorer/regions/progress");

ScriptedAnswer ok(const Json& body) {
  return ScriptedAnswer{.status = 200, .body = json::dump(body)};
}

// The fixed figures agree with each other: 3 + 2 + 1 cells make the 6 the card shows, and 30 + 10
// + 1 points make 41. The all-time steps are the sum of both arguments, so 500 and 120 give 620.
Json score(qint64 steps, qint64 revisitSteps) {
  return {{"totalPoints", 41},
          {"totalSteps", steps},
          {"revisitSteps", revisitSteps},
          {"totalStepsAllTime", steps + revisitSteps},
          {"byMode",
           {{"walk", {{"cells", 3}, {"points", 30}}},
            {"run", {{"cells", 2}, {"points", 10}}},
            {"vehicle", {{"cells", 1}, {"points", 1}}}}}};
}

// Cells and points fall as the rank grows: rank 4 has 6 cells and 96 points. A null nickname
// becomes a JSON null, while "" stays an empty string, which is the case the name fallback is
// tested with.
Json entry(qint64 rank, const char* name, const char* nickname) {
  return {{"rank", rank},         {"nPersonId", rank},
          {"sName", name},        {"sNickname", nickname ? Json(nickname) : Json()},
          {"sSurname", "Nová"},   {"nCells", 10 - rank},
          {"nPoints", 100 - rank}};
}

class StatsScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    stats = makeHolder();
  }
  // The window and its pages go first, because the page still points at the holder that the reset
  // destroys.
  void TearDown() override {
    closeWindow();
    stats.reset();
  }

  // The explorer's holder with no position, trails or console: the page reads only its figures.
  std::unique_ptr<WorldExplorerProvider> makeHolder() {
    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString&) -> std::unique_ptr<PositionSource> { return nullptr; };
    sources.print = [](const QString&) {};
    return std::make_unique<WorldExplorerProvider>(client.api.get(), nullptr, nullptr,
                                                   std::make_unique<SettingsService>(), sources);
  }

  // The blank page at /home lies underneath, so the statistics page is pushed on top of another
  // one as it would be in use. The navigator shows the page before the window becomes visible.
  WorldExplorerStatsScreen* open() {
    navigator->push(new QWidget, QStringLiteral("/home"));
    auto* screen = new WorldExplorerStatsScreen({stats.get()});
    navigator->push(screen, QStringLiteral("/home/games/explorer/stats"));
    showWindow();
    return screen;
  }
  // Every page gone (and deleted), as after leaving the page.
  void closeScreens() {
    // Removing the pages leaves their deletion posted, and processEvents alone does not deliver
    // deferred deletes. Sending them here makes sure no page is left when the caller replaces the
    // holder or releases an answer.
    navigator->setPages({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
  int count(const QString& path) {
    return client.server.countRequests(QStringLiteral("GET"), path);
  }
  // The states alone are not enough: with figures already in the holder a list shows before the
  // page has asked for anything. The counts add that both paths were requested, but in a test that
  // fetched before, or opened a page before, they are above zero from the start and the caller
  // needs a further condition.
  bool loaded(WorldExplorerStatsScreen* screen) {
    return screen->leaderboardState() != QStringLiteral("loading") &&
           screen->regionsState() != QStringLiteral("loading") && count(kBoard) > 0 &&
           count(kRegions) > 0;
  }

  // The order of these three members matters: the client is built from the token store, and the
  // holder takes a raw pointer to the client's API. Destruction runs backwards, holder first.
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  std::unique_ptr<WorldExplorerProvider> stats;
};

Json region(const char* name, const char* type, double percent) {
  return {{"nId", 1},          {"sName", name},       {"sType", type},
          {"totalCells", 100}, {"exploredCells", 12}, {"percent", percent}};
}

TEST_F(StatsScreenTest, WhatTheHolderHasShowsAtOnceAndARefreshReachesTheMap) {
  // The explorer's sync fetched the figures before the page opens.
  client.server.scriptNext(Method::Get, kScore, ok(score(0, 0)));
  // Each scripted answer serves one request, so these three are used up by the fetches below and
  // not by the page's own refresh.
  client.server.scriptNext(Method::Get, kBoard,
                           ok({{"leaderboard", Json::array({entry(1, "Jana", "Janča")})}}));
  client.server.scriptNext(Method::Get, kRegions,
                           ok({{"regions", Json::array({region("Lipno", "obec", 4)})}}));
  QCoro::waitFor(stats->fetchScore());
  QCoro::waitFor(stats->fetchLeaderboard());
  QCoro::waitFor(stats->fetchRegionProgress());
  // The map's services are built on the same holder as the page. The percentage read through them
  // can therefore change without the map fetching anything.
  const WorldExplorerScreen::Services map = WorldExplorerScreen::Services::system(stats.get());
  ASSERT_EQ(map.regionProgress().size(), 1);
  EXPECT_EQ(map.regionProgress().first().percent, 4);

  // Every answer held: what shows comes from the holder, with no request answered.
  client.server.holdAnswers(QStringLiteral("/api/v2/explorer"));
  WorldExplorerStatsScreen* screen = open();
  EXPECT_EQ(screen->scoreState(), QStringLiteral("score"));
  EXPECT_TRUE(screen->scoreTexts().contains(QStringLiteral("41")));
  EXPECT_EQ(screen->leaderboardState(), QStringLiteral("list"));
  ASSERT_EQ(screen->leaderboardModel()->rowCount(), 1);
  EXPECT_EQ(screen->leaderboardModel()->index(0).data().toString(), QStringLiteral("Janča"));
  EXPECT_EQ(screen->regionsState(), QStringLiteral("list"));
  EXPECT_GT(screen->regionsModel()->rowCount(), 0);
  // One held request, not three: the score is asked for and the two lists wait until it has been
  // answered.
  ASSERT_TRUE(waitFor([&] { return client.server.heldCount() == 1; })) << "its own refresh";
  // Holding ends before the release, since the released score sets off the two list requests, and
  // these would otherwise be held in turn.
  client.server.stopHolding();
  client.server.releaseHeld();
  // The regions have been asked for once by the test and once by the page, hence 2. Waiting for it
  // also keeps the page's own refresh from taking the answer scripted next for the pull.
  ASSERT_TRUE(waitFor([&] { return loaded(screen) && count(kRegions) == 2; }));

  // The page's pull refreshes the regions the map's label reads.
  client.server.scriptNext(Method::Get, kRegions,
                           ok({{"regions", Json::array({region("Lipno", "obec", 37.5)})}}));
  screen->tabBar()->setCurrentIndex(2);
  QCoro::waitFor(screen->regionsPull()->refresh());
  ASSERT_EQ(map.regionProgress().size(), 1);
  EXPECT_EQ(map.regionProgress().first().name, QStringLiteral("Lipno"));
  EXPECT_EQ(map.regionProgress().first().percent, 37.5);
}

TEST_F(StatsScreenTest, TheScoreCardShowsStepsOnlyWhenThereAreAny) {
  struct Case {
    const char* label;
    qint64 steps, revisits;
    QStringList present, absent;
  };
  // The three cases cover both limits of the step lines. With 0 steps neither line shows, with 500
  // and no revisits only the total shows, and with 120 revisits the total becomes 620 and the
  // split into 500 and 120 appears.
  const Case cases[] = {
      {"no steps", 0, 0, {}, {QStringLiteral("0 kroků celkem")}},
      {"steps without revisits",
       500,
       0,
       {QStringLiteral("500 kroků celkem")},
       {QStringLiteral("500 objev · 0 návraty")}},
      {"steps and revisits",
       500,
       120,
       {QStringLiteral("620 kroků celkem"), QStringLiteral("500 objev · 120 návraty")},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A holder of its own, so that the score shown is this one.
    stats = makeHolder();
    client.server.scriptNext(Method::Get, kScore, ok(score(c.steps, c.revisits)));
    WorldExplorerStatsScreen* screen = open();
    ASSERT_TRUE(waitFor([&] { return screen->scoreState() == QStringLiteral("score"); }));
    const QStringList texts = screen->scoreTexts();
    // These texts do not depend on the steps and have to show in all three cases. The points per
    // cell follow from the scripted modes: 30 / 3 = 10, 10 / 2 = 5 and 1 / 1 = 1.
    for (const QString& text :
         {QStringLiteral("41"), QStringLiteral("bodů celkem"),
          QStringLiteral("6 buněk prozkoumáno"), QStringLiteral("Podle módu"),
          QStringLiteral("Pěšky"), QStringLiteral("3 buněk × 10 b"), QStringLiteral("30 b"),
          QStringLiteral("2 buněk × 5 b"), QStringLiteral("1 buněk × 1 b")}) {
      EXPECT_TRUE(texts.contains(text))
          << text.toStdString() << " in " << texts.join('|').toStdString();
    }
    for (const QString& text : c.present) EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    for (const QString& text : c.absent) EXPECT_FALSE(texts.contains(text)) << text.toStdString();
    // This bites in the case without steps, where no text at all may mention them. With 500 steps
    // the second operand is false and the check passes whatever the card shows.
    EXPECT_FALSE(
        std::any_of(texts.cbegin(), texts.cend(),
                    [&](const QString& t) { return t.contains(QStringLiteral("kroků")); }) &&
        c.steps == 0);
    ASSERT_TRUE(waitFor([&] { return loaded(screen); }));
    // The page has to be deleted before the next round assigns a new holder, as that assignment
    // destroys the one this page reads.
    closeScreens();
  }
}

TEST_F(StatsScreenTest, TheScoreComesFirstThenTheListsAndTabsReloadNothing) {
  client.server.holdAnswers(kScore);
  WorldExplorerStatsScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return client.server.heldCount() == 1; }));
  // That a request is not sent can only be seen by giving it time to arrive. Without the pause the
  // zero counts would hold even if the lists were asked for right after the score.
  QTest::qWait(50);
  EXPECT_EQ(count(kBoard), 0);
  EXPECT_EQ(count(kRegions), 0);
  EXPECT_EQ(screen->scoreState(), QStringLiteral("loading"));
  client.server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return loaded(screen); }));
  EXPECT_EQ(count(kScore), 1);
  EXPECT_EQ(count(kBoard), 1);
  EXPECT_EQ(count(kRegions), 1);

  EXPECT_EQ(screen->tabBar()->count(), 3);
  EXPECT_EQ(screen->tabBar()->tabText(0), QStringLiteral("Skóre"));
  EXPECT_EQ(screen->tabBar()->tabText(1), QStringLiteral("Žebříček"));
  EXPECT_EQ(screen->tabBar()->tabText(2), QStringLiteral("Regiony"));
  // The order goes forwards, back to the first tab and across the middle one, so the page has to
  // follow jumps as well as single steps.
  for (int tab : {1, 2, 0, 2}) {
    screen->tabBar()->setCurrentIndex(tab);
    EXPECT_EQ(screen->pages()->currentIndex(), tab);
  }
  // A sideways drag over a page turns to the one beside it (here the empty leaderboard's).
  screen->tabBar()->setCurrentIndex(1);
  ASSERT_EQ(screen->leaderboardState(), QStringLiteral("empty"));
  // The leaderboard's page is itself a stack with one widget per state. The drag has to land on
  // the widget now in front, which is the one for the empty state.
  QWidget* surface =
      static_cast<QStackedWidget*>(screen->pages()->currentWidget())->currentWidget();
  // The pointer goes 200 pixels to the left and 5 down, clearly sideways, which turns from tab 1
  // to tab 2.
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(surface, QPoint(150, 205));
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(100, 205));
  EXPECT_EQ(screen->tabBar()->currentIndex(), 2);
  QTest::qWait(50);
  // Three is one request per path from the opening. Neither the tab changes nor the drag has added
  // to it.
  EXPECT_EQ(count(kScore) + count(kBoard) + count(kRegions), 3);
}

TEST_F(StatsScreenTest, ClosingWhileTheScoreLoadsStartsNeitherList) {
  client.server.holdAnswers(kScore);
  open();
  ASSERT_TRUE(waitFor([&] { return client.server.heldCount() == 1; }));
  closeScreens();
  client.server.releaseHeld();
  // The holder outlives the page, so its own fetch still ends and stores the score. This is the
  // moment at which an open page would go on to the lists.
  ASSERT_TRUE(waitFor([&] { return stats->score().has_value(); }));
  QTest::qWait(100);
  EXPECT_EQ(count(kBoard), 0);
  EXPECT_EQ(count(kRegions), 0);
}

TEST_F(StatsScreenTest, ListsShowTheirEmptyTextsOrAnEmptyListAfterTheLoad) {
  client.server.scriptNext(Method::Get, kBoard, ok({{"leaderboard", Json::array()}}));
  client.server.scriptNext(Method::Get, kRegions,
                           ok({{"regions", Json::array({{{"nId", 1},
                                                         {"sName", "Lipno"},
                                                         {"sType", "obec"},
                                                         {"totalCells", 10},
                                                         {"exploredCells", 0},
                                                         {"percent", 0}}})}}));
  // The two answers differ on purpose: the leaderboard has no entries at all, while the regions
  // have one with 0 explored cells. The first gives the empty text, the second a list whose model
  // filters down to no rows.
  WorldExplorerStatsScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return loaded(screen); }));
  EXPECT_EQ(screen->leaderboardState(), QStringLiteral("empty"));
  // Regions none of which is explored: the pull list, empty.
  EXPECT_EQ(screen->regionsState(), QStringLiteral("list"));
  EXPECT_EQ(screen->regionsModel()->rowCount(), 0);
  closeScreens();

  client.server.scriptNext(
      Method::Get, kBoard,
      ok({{"leaderboard", Json::array({entry(1, "Jana", "Janča"), entry(4, "Petr", "")})}}));
  client.server.scriptNext(Method::Get, kRegions, ok({{"regions", Json::array()}}));
  screen = open();
  // The request counts are left over from the first page and the holder still has the empty
  // leaderboard, so loaded() could be true too early. The state "list" shows that the new answer
  // has come.
  ASSERT_TRUE(waitFor(
      [&] { return loaded(screen) && screen->leaderboardState() == QStringLiteral("list"); }));
  EXPECT_EQ(screen->regionsState(), QStringLiteral("empty"));
  ExplorerLeaderboardModel* board = screen->leaderboardModel();
  ASSERT_EQ(board->rowCount(), 2);
  EXPECT_EQ(board->index(0).data().toString(), QStringLiteral("Janča"));
  // An empty nickname falls back to name and surname. The figures below come from rank 4: 10 - 4 =
  // 6 cells and 100 - 4 = 96 points.
  EXPECT_EQ(board->index(1).data().toString(), QStringLiteral("Petr Nová"));
  EXPECT_EQ(board->index(1).data(ExplorerLeaderboardModel::SubtitleRole).toString(),
            QStringLiteral("6 buněk"));
  EXPECT_EQ(board->index(1).data(ExplorerLeaderboardModel::PointsRole).toString(),
            QStringLiteral("96 b"));

  // A pull loads the leaderboard again, and only it.
  const int before = count(kBoard);
  QCoro::waitFor(screen->leaderboardPull()->refresh());
  EXPECT_EQ(count(kBoard), before + 1);
  // One request for each of the two pages opened in this test, and none from the leaderboard's
  // pull.
  EXPECT_EQ(count(kRegions), 1 + 1);
}

}  // namespace world_explorer_stats_screen_test
