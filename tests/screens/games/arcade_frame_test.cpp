// The shared views and flows of the game pages over real boxes: the resume flow's choice of saved
// game and what each answer deletes, the upload queue button, the results tab's order, the
// durations, and the rules content.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "../../services/api/endpoint_fixture.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/arcade_resume.h"
#include "services/arcade/arcade_score_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/modal_overlay.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Shared timestamp for the saved games and most results, so nothing here depends on the clock.
const QDateTime kSavedAt(QDate(2025, 7, 5), QTime(9, 3));

// Runs the flows against a real database, score service and score provider, with only the network
// scripted by the base fixture. The window stands in for a page: dialogs open over it and the
// views under test take it as parent.
class ArcadeFrameTest : public endpoint_test::EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // The store has to be in place before the database opens, and it stays installed until
    // TearDown has closed the boxes.
    SecureStore::install(&store);
    runTask(database.init());
    service = std::make_unique<ArcadeScoreService>(api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    window = std::make_unique<QWidget>();
    window->resize(500, 700);
    window->show();
  }
  void TearDown() override {
    // Users go before what they use: the window with its widgets, then the provider, which points
    // at the service, then the service, which points at the database and at the base's api. The
    // database is a plain member and outlives this method, so its boxes are closed explicitly.
    window.reset();
    scores.reset();
    service.reset();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }
  // Saves differ only in their variant; state, numbers and time are equal, so the time of saving
  // cannot decide which one is offered.
  void save2048(const char* variant) {
    runTask(service->saveGameState(
        std::make_shared<ArcadeSavedGame>(QStringLiteral("2048"), QString::fromLatin1(variant),
                                          QStringLiteral("{}"), 120, 30, kSavedAt)));
  }
  // Null while no dialog is open, which lets the tests use it both as a wait condition and as
  // proof that nothing was asked.
  ModalOverlay* dialog() { return ModalOverlay::topmost(window.get()); }
  // Starts at once and suspends while the question is open, so a test can keep the task, click an
  // answer and then run the task to its end. Both lists are written through pointers and must
  // outlive the task.
  QCoro::Task<void> flow(QStringList* resumed, QStringList* discarded) {
    // The callbacks are named locals because a coroutine lambda reads its captures from the lambda
    // object; here that object lives in this coroutine's frame until the flow has finished.
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onResume =
        [resumed](const ArcadeSavedGame& s) -> QCoro::Task<void> {
      *resumed << s.variant;
      co_return;
    };
    std::function<QCoro::Task<void>(const ArcadeSavedGame&)> onDiscard =
        [discarded](const ArcadeSavedGame& s) -> QCoro::Task<void> {
      *discarded << s.variant;
      co_return;
    };
    ArcadeVariantLabelOf label = [](const ArcadeSavedGame& s) { return s.variant; };
    // The order matters: variants are tried from left to right and the first with a saved game is
    // offered.
    const QStringList variants = {"3x3", "4x4", "5x5"};
    const QString game = QStringLiteral("2048");
    co_await handleArcadeSavedGameChoice(window.get(), game, onResume, service.get(), variants,
                                         label, std::nullopt, onDiscard);
  }

  DatabaseService database;
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<QWidget> window;
};

TEST_F(ArcadeFrameTest, TheFirstSavedVariantIsOfferedAndANewGameDeletesOnlyIt) {
  // With nothing saved for 3x3, the search passes it and stops at 4x4; 5x5 is there to show that a
  // later save is left alone.
  save2048("4x4");
  save2048("5x5");
  QStringList resumed;
  QStringList discarded;
  auto first = flow(&resumed, &discarded);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(dialog()
                  ->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))
                  ->text()
                  .contains(QStringLiteral("(4x4)")));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeNewGame"))->click();
  runTask(std::move(first));
  // The test's callback only notes the variant, so the missing 4x4 save checked next was deleted
  // by the flow itself.
  EXPECT_EQ(discarded, QStringList{QStringLiteral("4x4")});
  EXPECT_FALSE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("4x4")));
  EXPECT_TRUE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("5x5")));

  // The next opening offers 5x5; continuing deletes nothing.
  auto second = flow(&resumed, &discarded);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  runTask(std::move(second));
  // Both flows write to the same list, so a single entry also shows that the first flow, answered
  // with a new game, resumed nothing.
  EXPECT_EQ(resumed, QStringList{QStringLiteral("5x5")});
  EXPECT_TRUE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("5x5")));
}

TEST_F(ArcadeFrameTest, APageClosedDuringTheQuestionDeletesNothing) {
  save2048("3x3");
  QStringList resumed;
  QStringList discarded;
  auto running = flow(&resumed, &discarded);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QPushButton* newGame = dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeNewGame"));
  // Set while the question is still open, so the flow finds the mark when the click wakes it up.
  window->setProperty("_orvikUnmounted", true);  // as the navigator marks a page that left
  newGame->click();
  runTask(std::move(running));
  EXPECT_TRUE(discarded.isEmpty());
  EXPECT_TRUE(service->getSavedGame(QStringLiteral("2048"), QStringLiteral("3x3")));
}

TEST_F(ArcadeFrameTest, NoSavedGameAsksNothing) {
  QStringList resumed;
  QStringList discarded;
  // Run straight to its end with no one to click: a question would leave this task waiting.
  runTask(flow(&resumed, &discarded));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(resumed.isEmpty());
  EXPECT_TRUE(discarded.isEmpty());
}

TEST_F(ArcadeFrameTest, TheUploadButtonFollowsTheQueue) {
  // Being local, the button is destroyed before TearDown deletes the window that is its parent.
  ArcadeSyncStatusButton button(scores.get(), window.get());
  EXPECT_EQ(button.state(), QStringLiteral("hidden"));
  // Two unsynced results, a day apart, written straight to the database and so behind the
  // provider's back.
  for (int i = 0; i < 2; ++i) {
    runTask(database.saveArcadeResult(
        std::make_shared<ArcadeGameResult>(QStringLiteral("2048"), QStringLiteral("4x4"), i, 1,
                                           kSavedAt.addDays(i), false, Json::object())));
  }
  scores->loadHistory(QStringLiteral("2048"), QStringLiteral("4x4"));  // notifies
  EXPECT_EQ(button.state(), QStringLiteral("pending"));
  EXPECT_EQ(button.badge(), 2);
  EXPECT_EQ(button.button()->toolTip(), QStringLiteral("Odeslat 2 výsledků"));

  // Holds the server's answer back until the flag is set; otherwise the upload could fail before
  // the ring state was ever observed.
  bool release = false;
  endpoint_test::ScriptedReply held = reply(500, {{"error", "down"}});
  held.readyWhen = [&release] { return release; };
  server.on("POST", QStringLiteral("/api/v2/arcade/result"), held);
  button.button()->click();
  ASSERT_TRUE(waitUntil([&button] { return button.state() == u"ring"; }));
  release = true;
  // Waiting for the error also means the held reply has been used before the local flag it refers
  // to goes away.
  ASSERT_TRUE(waitUntil([&button] { return button.state() == u"error"; }));
  EXPECT_EQ(button.button()->toolTip(),
            QStringLiteral("Sync selhal: HTTP 500 POST /api/v2/arcade/result — down"));
}

TEST_F(ArcadeFrameTest, ResultsNewestFirstAndDurations) {
  // Saved in the order 1, 2, 3 but played at 8:00, 9:00 and 8:01. Newest first therefore gives 2,
  // 3, 1, which neither the order of saving nor the score would produce in either direction.
  const QDateTime day(QDate(2025, 7, 5), QTime(8, 0));
  for (const auto& [score, at] :
       QList<std::pair<int, QDateTime>>{{1, day}, {2, day.addSecs(3600)}, {3, day.addSecs(60)}}) {
    runTask(database.saveArcadeResult(
        std::make_shared<ArcadeGameResult>(QStringLiteral("2048"), QStringLiteral("4x4"), score,
                                           7500, at, score == 2, Json::object())));
  }
  // Built before the history is loaded, so the empty state can be checked first. The empty
  // builders leave the default title and subtitle in use.
  ArcadeHistoryTab tab(scores.get(), QStringLiteral("history"), Qt::blue, {}, {}, window.get());
  // The tab itself is never shown here, so isVisible would be false for every child; isHidden
  // tells whether the list was hidden on its own account.
  EXPECT_TRUE(tab.list()->isHidden());
  EXPECT_EQ(tab.emptyLabel()->text(), QStringLiteral("Zatím žádné dokončené hry"));
  scores->loadHistory(QStringLiteral("2048"), QStringLiteral("4x4"));
  ASSERT_EQ(tab.model()->rowCount(), 3);
  QList<qint64> order;
  for (int row = 0; row < 3; ++row) order << tab.model()->resultAt(row)->score;
  EXPECT_EQ(order, (QList<qint64>{2, 3, 1}));
  const QModelIndex first = tab.model()->index(0);
  EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Skóre: 2"));
  // 7500 seconds are 125 minutes: minutes are not carried over into hours.
  EXPECT_EQ(first.data(ArcadeHistoryModel::SubtitleRole).toString(),
            QStringLiteral("4x4 • 125:00"));
  EXPECT_EQ(first.data(ArcadeHistoryModel::DateRole).toString(), QStringLiteral("5.7.2025"));
  // Row 0 holds score 2, the only result saved as synced.
  EXPECT_TRUE(first.data(ArcadeHistoryModel::SyncedRole).toBool());

  // Covers the step from 59 to 60 seconds, padding on both sides (187 = 3 × 60 + 7 gives 03:07)
  // and minutes running past 59, up to three digits.
  const QList<std::pair<qint64, const char*>> durations = {{0, "00:00"},    {59, "00:59"},
                                                           {60, "01:00"},   {187, "03:07"},
                                                           {3600, "60:00"}, {7500, "125:00"}};
  for (const auto& [seconds, text] : durations)
    EXPECT_EQ(formatArcadeDuration(seconds), QString::fromLatin1(text)) << seconds;
}

// In the narrow landscape panel a long history title takes a second line instead of being cut;
// a short one keeps its row one line high.
TEST_F(ArcadeFrameTest, ALongHistoryTitleTakesASecondLineInANarrowList) {
  runTask(database.saveArcadeResult(std::make_shared<ArcadeGameResult>(
      QStringLiteral("2048"), QStringLiteral("4x4"), 1, 60, kSavedAt, false, Json::object())));
  runTask(database.saveArcadeResult(std::make_shared<ArcadeGameResult>(
      QStringLiteral("2048"), QStringLiteral("4x4"), 2, 60, kSavedAt, false, Json::object())));
  ArcadeHistoryModel::Builders builders;
  builders.title = [](const ArcadeGameResult& result) {
    return result.score == 2 ? QStringLiteral("1340 bodů  •  🏆 37 překážek  •  nový rekord")
                             : QStringLiteral("Prohra");
  };
  ArcadeHistoryTab tab(scores.get(), QStringLiteral("history"), Qt::blue, builders, {},
                       window.get());
  scores->loadHistory(QStringLiteral("2048"), QStringLiteral("4x4"));
  ASSERT_EQ(tab.model()->rowCount(), 2);
  // Both results carry the same time, so their order is not assumed; the long title's row is
  // looked up by its score.
  const int longRow = tab.model()->resultAt(0)->score == 2 ? 0 : 1;
  // Resizes the one tab and returns the heights of the long and the short row, in that order. The
  // tab must be shown and its events processed first, since row rectangles come from the list's
  // layout.
  const auto heights = [&tab, longRow](int width) {
    tab.resize(width, 600);
    tab.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return std::pair{tab.list()->visualRect(tab.model()->index(longRow)).height(),
                     tab.list()->visualRect(tab.model()->index(1 - longRow)).height()};
  };
  const auto [wideLong, wideShort] = heights(900);
  EXPECT_EQ(wideLong, wideShort) << "one line each where there is room; the list is "
                                 << tab.list()->width() << " wide";
  const auto [narrowLong, narrowShort] = heights(360);
  // The short row keeps its wide height, so the growth checked next comes from wrapping and not
  // from narrow rows being taller in general.
  EXPECT_EQ(narrowShort, wideShort);
  EXPECT_GT(narrowLong, narrowShort) << "the long title wraps";
}

// The first row of `widget` (in its parent's coordinates) with a pixel unlike its top-left one.
int firstInkRow(QWidget* widget) {
  // On a scaled screen the grabbed image has more rows than the widget, so the row found is scaled
  // back. For a widget at y 100, 20 high and grabbed as 40 rows, ink in row 10 gives 100 + 10 × 20
  // / 40 = 105.
  const QImage image = widget->grab().toImage();
  const QRgb background = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background)
        return widget->y() + y * widget->height() / image.height();
  // The widget is one plain colour throughout.
  return -1;
}

// Laid out taller than it needs (the landscape panel, a big dialog), every bullet stays level with
// the first line of its rule.
TEST_F(ArcadeFrameTest, RuleBulletsStayLevelWithTheirTextInATallPanel) {
  GameHelpContent rules(*GameHelpData::forGame(QStringLiteral("match3")));
  // Far taller than the rules need, so the layout has spare height to hand out, and a bullet
  // centred in a stretched row would drift away from its text.
  rules.resize(360, 3000);
  rules.show();
  QCoreApplication::processEvents();
  const QList<QLabel*> texts = rules.findChildren<QLabel*>(QStringLiteral("gameHelpRule"));
  // Keeps the comparison below from passing on an empty or nearly empty list.
  ASSERT_GT(texts.size(), 3);
  QList<QLabel*> bullets;
  for (QLabel* label : rules.findChildren<QLabel*>())
    if (label->text() == QStringLiteral("• ")) bullets << label;
  // The loop pairs the two lists by index, so they must be equally long.
  ASSERT_EQ(bullets.size(), texts.size());
  for (qsizetype i = 0; i < texts.size(); ++i) {
    // The tolerance allows for a round dot starting lower than the top of a capital letter on the
    // same line.
    EXPECT_NEAR(firstInkRow(texts[i]), firstInkRow(bullets[i]), 8) << "rule " << i;
  }
}

TEST_F(ArcadeFrameTest, RulesContent) {
  // Lights_out and sudoku cover both cases: rules without a controls heading and rules with one.
  GameHelpContent lights(*GameHelpData::forGame(QStringLiteral("lights_out")), window.get());
  EXPECT_EQ(lights.findChild<QLabel*>(QStringLiteral("gameHelpControlsHeading")), nullptr);
  EXPECT_EQ(lights.findChildren<QLabel*>(QStringLiteral("gameHelpRule")).size(), 4);
  GameHelpContent sudoku(*GameHelpData::forGame(QStringLiteral("sudoku")), window.get());
  EXPECT_NE(sudoku.findChild<QLabel*>(QStringLiteral("gameHelpControlsHeading")), nullptr);

  GameHelpDialog::show(window.get(), *GameHelpData::forGame(QStringLiteral("match3")));
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* scroll = dialog()->findChild<QScrollArea*>(QStringLiteral("gameHelpScroll"));
  ASSERT_NE(scroll, nullptr);
  // Lets the dialog lay itself out, as the viewport's height means nothing before that.
  QCoreApplication::processEvents();
  EXPECT_GT(scroll->widget()->sizeHint().height(), scroll->viewport()->height())
      << "twelve rules scroll";
  EXPECT_TRUE(dialog()->isDismissible());
}

}  // namespace
