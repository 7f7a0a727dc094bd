// The trail list over the real trail store: the empty state (also wide), the summary panel of a
// wide landscape window, the cards' texts, the swipe that asks before it deletes (and the
// direction that does nothing), and the painted outline of a trail.

#include "widgets/explorer/trail_list.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/theme.h"

namespace {

using testing_support::runTask;
using testing_support::waitUntil;

// Runs the trail list on a real database and trail service, with a fake secure store and a clock
// fixed at this time. stored() writes finished trails through the service, and open() then builds
// the provider and the window that show them, so trails are stored first. Taps, keys and drags go
// to the list; their effect is read from the opened ids, the model, the dialog on top and the
// service. Deleting and changing the form take effect through the event loop, so those checks
// wait.
const QDateTime kListStart(QDate(2026, 7, 3), QTime(10, 5));

class TrailListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both fakes are in place before the database starts.
    SecureStore::install(&secure);
    Clock::install(&clock);
    runTask(database.init());
  }
  void TearDown() override {
    // The window goes first because its content holds a plain pointer to the provider.
    window.reset();
    // Objects waiting for deleteLater are deleted now, while the provider and the service still
    // exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    provider.reset();
    testing_support::closeAllBoxes();
    // The installed clock and store are members of this fixture, so the global pointers are
    // cleared before they are destroyed.
    Clock::install(nullptr);
    SecureStore::install(nullptr);
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }

  // A finished trail along the equator: points at the given longitudes, one a minute apart.
  TrailPtr stored(const QDateTime& start, const QList<double>& lngs, qint64 durationSecs) {
    TrailPtr trail = runTask(service.createTrail(start));
    for (qsizetype i = 0; i < lngs.size(); ++i) {
      TrailPointExtras at;
      // The time is in milliseconds, so the points are one second apart. The trail's length in
      // time comes from durationSecs below, not from them.
      at.timestamp = start.toMSecsSinceEpoch() + i * 1000;
      runTask(service.appendPoint(trail, 0, lngs[i], at));
    }
    EXPECT_TRUE(runTask(service.finalizeTrail(trail, start.addSecs(durationSecs))));
    return trail;
  }

  void open(QSize size) {
    provider = std::make_unique<ExplorerTrailProvider>(&service);
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ExplorerTrailsContent::Callbacks callbacks;
    callbacks.open = [this](const TrailPtr& trail) { opened << trail->id; };
    // The window owns the content as its parent; this pointer is valid only until the window is
    // replaced or reset.
    content = new ExplorerTrailsContent(provider.get(), std::move(callbacks), window.get());
    layout->addWidget(content);
    window->show();
    // Drags and clicks take their places from the laid out cards, so the window has to be on
    // screen first. A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Drags the first card `dx` pixels from the middle and lets go.
  void dragFirst(int dx) {
    TrailsListView* list = content->listView();
    QWidget* viewport = list->viewport();
    const QRect card = list->visualRect(content->model()->index(0));
    const QPoint start = card.center();
    const QPoint end = start + QPoint(dx, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the held left button: the button that changed is
    // none, as for any move, while the pressed buttons contain the left one.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), viewport->mapToGlobal(QPointF(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
  }

  // Finds a button by its text in the topmost overlay and skips hidden ones. Null means no dialog
  // or no such button yet, which lets waitUntil poll it.
  QAbstractButton* dialogButton(const QString& text) {
    ModalOverlay* overlay = ModalOverlay::topmost(window.get());
    if (!overlay) return nullptr;
    for (auto* b : overlay->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isVisibleTo(overlay)) return b;
    return nullptr;
  }

  // Members are destroyed in reverse order, so the store and the clock outlive the database and
  // the service, and the service outlives the provider that points to it.
  FakeSecureStore secure;
  FixedClock clock{kListStart};
  DatabaseService database;
  ExplorerTrailService service;
  std::unique_ptr<ExplorerTrailProvider> provider;
  std::unique_ptr<QWidget> window;
  QStringList opened;  // the trails a card opened
  ExplorerTrailsContent* content = nullptr;
};

TEST_F(TrailListTest, NoTrailsShowTheEmptyStateAlsoWideAndLandscape) {
  for (QSize size : {QSize(480, 800), QSize(1300, 800), QSize(800, 480)}) {
    SCOPED_TRACE(size.width());
    open(size);
    EXPECT_EQ(content->form(), QStringLiteral("empty"));
    // The second size, 1300 by 800, is the one that shows the panel in the next test, so here it
    // is the missing trails that keep it away.
    EXPECT_TRUE(content->panelRows().isEmpty());
    auto* title = content->findChild<QLabel*>(QStringLiteral("emptyTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Žádné záznamy tras"));
    EXPECT_TRUE(title->isVisible());
  }
}

TEST_F(TrailListTest, TheSummaryPanelOfAWideLandscapeWindow) {
  // Nine segments of 111 m and one of 1 m: 1000 m in all.
  QList<double> lngs;
  for (int i = 0; i < 10; ++i) lngs << i * 0.001;
  lngs << 0.009009;
  stored(kListStart, lngs, 600);
  open(QSize(1300, 800));
  EXPECT_EQ(content->form(), QStringLiteral("wide"));
  using Rows = QList<std::pair<QString, QString>>;
  // With a single trail the first and the last date are the same.
  EXPECT_EQ(content->panelRows(), (Rows{{"Celkem tras", "1"},
                                        {"Celkem vzdálenost", "1.0 km"},
                                        {"První trasa", "3. 7. 2026"},
                                        {"Poslední trasa", "3. 7. 2026"}}));
  // Portrait, or too narrow: the list alone.
  window->resize(800, 1300);
  // The form changes only after the resize has been handled, and the panel's rows go with it.
  EXPECT_TRUE(waitUntil([&] { return content->form() == QStringLiteral("list"); }, 5000));
  EXPECT_TRUE(content->panelRows().isEmpty());
}

TEST_F(TrailListTest, ACardShowsDurationDistanceAndPoints) {
  // Four segments of 301 m over 12 minutes.
  stored(kListStart, {0, 0.0027, 0.0054, 0.0081, 0.0108}, 12 * 60 + 20);
  open(QSize(480, 800));
  ASSERT_EQ(content->model()->rowCount(), 1);
  const TrailPtr trail = content->model()->trailAt(0);
  const TrailCardDelegate::Card& card = content->listView()->cardDelegate()->cardOf(trail);
  EXPECT_EQ(card.title, QStringLiteral("3. 7. 2026 10:05"));
  // 740 seconds are shown as 12 minutes with the rest dropped, and four times 301 m is 1204 m,
  // shown as 1.2 km.
  EXPECT_EQ(card.subtitle, QStringLiteral("12 min · 1.2 km · 5 bodů"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  // subtitleOf makes the text for the current language, so the new locale shows without building
  // the list again.
  EXPECT_EQ(TrailCardDelegate::subtitleOf(*trail), QStringLiteral("12 min · 1.2 km · 5 points"));
  // A copy, so clearing the end does not touch the stored trail. The name hides the fixture's
  // open() until the end of this test.
  ExplorerTrail open = *trail;
  open.endedAt.reset();
  EXPECT_EQ(TrailCardDelegate::subtitleOf(open), QStringLiteral("— · 1.2 km · 5 points"));
}

TEST_F(TrailListTest, ATapOrEnterOnACardOpensItsTrail) {
  const TrailPtr older = stored(kListStart, {0, 0.001, 0.002}, 60);
  // Starts an hour later and is listed first, so row 0 is this trail and row 1 the older one.
  const TrailPtr newer = stored(kListStart.addSecs(3600), {0, 0.001, 0.002}, 60);
  open(QSize(480, 800));
  ASSERT_EQ(content->model()->rowCount(), 2);
  TrailsListView* list = content->listView();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(content->model()->index(1)).center());
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }, 5000));
  EXPECT_EQ(opened.first(), older->id);
  list->setFocus();
  list->setCurrentIndex(content->model()->index(0));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }, 5000));
  EXPECT_EQ(opened.last(), newer->id);
  EXPECT_FALSE(ModalOverlay::topmost(window.get()));
}

TEST_F(TrailListTest, ASwipeTowardsTheStartAsksBeforeItDeletes) {
  const TrailPtr older = stored(kListStart, {0, 0.001, 0.002}, 60);
  stored(kListStart.addSecs(3600), {0, 0.001, 0.002}, 60);
  open(QSize(480, 800));
  ASSERT_EQ(content->model()->rowCount(), 2);

  // Towards the end: nothing moves, nothing is asked.
  QSignalSpy asks(content->listView(), &TrailsListView::deleteAsked);
  // A positive distance drags to the right, the end side in a left-to-right layout.
  dragFirst(300);
  EXPECT_EQ(asks.count(), 0);
  EXPECT_EQ(content->listView()->swipeOffset(), 0);
  EXPECT_FALSE(ModalOverlay::topmost(window.get()));

  // Cancelled, then closed with Escape: the card stays.
  dragFirst(-300);
  // The dialog appears some time after the release, so its button is polled for.
  ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Zrušit")); }, 5000));
  auto* overlay = ModalOverlay::topmost(window.get());
  EXPECT_TRUE(overlay->findChild<QLabel*>() != nullptr);
  bool asked = false;
  for (QLabel* label : overlay->findChildren<QLabel*>())
    asked |= label->text() == QStringLiteral("Opravdu smazat tento záznam trasy?");
  EXPECT_TRUE(asked);
  dialogButton(QStringLiteral("Zrušit"))->click();
  ASSERT_TRUE(waitUntil([&] { return !ModalOverlay::topmost(window.get()); }, 5000));
  EXPECT_EQ(content->model()->rowCount(), 2);

  content->listView()->setFocus();
  content->listView()->setCurrentIndex(content->model()->index(0));
  // The Delete key on the current card asks just as the swipe does, and Escape counts as a
  // refusal.
  QTest::keyClick(content->listView(), Qt::Key_Delete);
  ASSERT_TRUE(waitUntil([&] { return ModalOverlay::topmost(window.get()); }, 5000));
  QTest::keyClick(ModalOverlay::topmost(window.get()), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !ModalOverlay::topmost(window.get()); }, 5000));
  EXPECT_EQ(content->model()->rowCount(), 2);
  // The store is checked as well as the model, since a card could stay in view after its trail was
  // gone.
  EXPECT_EQ(service.getCompleted().size(), 2);

  // Confirmed: the newest card goes and the store forgets it.
  dragFirst(-300);
  ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Smazat záznam")); }, 5000));
  dialogButton(QStringLiteral("Smazat záznam"))->click();
  // The store and the model are waited for separately, as the card may leave the list later than
  // the trail leaves the store.
  ASSERT_TRUE(waitUntil([&] { return service.getCompleted().size() == 1; }, 5000));
  EXPECT_EQ(service.getCompleted().first()->id, older->id);
  EXPECT_TRUE(waitUntil([&] { return content->model()->rowCount() == 1; }, 5000));
}

TEST_F(TrailListTest, TheOutlineOfATrail) {
  // All at one place: nothing but the background.
  ExplorerTrail still(QStringLiteral("1"), kListStart, {49.8, 49.8, 49.8}, {15.5, 15.5, 15.5});
  // Points without any extent give no scale to draw with, so the outline is empty; a single point
  // ends the same way.
  EXPECT_TRUE(trailMiniMapPoints(still, 52).isEmpty());
  ExplorerTrail single(QStringLiteral("2"), kListStart, {49.8}, {15.5});
  EXPECT_TRUE(trailMiniMapPoints(single, 52).isEmpty());

  // Due north: a vertical line in the middle, from the bottom margin to the top one.
  ExplorerTrail north(QStringLiteral("3"), kListStart, {49.8, 49.9, 50.0}, {15.5, 15.5, 15.5});
  const QList<QPointF> points = trailMiniMapPoints(north, 52);
  // In the 52 px square a margin of 6 leaves 40 px for the drawing. The southern start lies at y
  // 46 and the northern end at y 6, as y grows downwards, and a trail without width is centred at
  // x 26.
  ASSERT_EQ(points.size(), 3);
  for (const QPointF& p : points) EXPECT_DOUBLE_EQ(p.x(), 26);
  EXPECT_DOUBLE_EQ(points.first().y(), 46);
  EXPECT_DOUBLE_EQ(points.last().y(), 6);

  QImage image(52, 52, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished before the image's pixels are
    // read.
    QPainter painter(&image);
    paintTrailMiniMap(painter, QRectF(0, 0, 52, 52), points, Theme::instance().colors());
  }
  EXPECT_EQ(image.pixelColor(26, 46), QColor(0x4C, 0xAF, 0x50));  // start
  EXPECT_EQ(image.pixelColor(26, 6), QColor(0xF4, 0x43, 0x36));   // end
  const QColor middle = image.pixelColor(26, 26);
  // White has a lightness of 255, so 230 separates the line from the background; the next check
  // takes a pixel 16 px to its left.
  EXPECT_LT(middle.lightness(), 230);                    // the line
  EXPECT_GT(image.pixelColor(10, 26).lightness(), 230);  // only background beside it

  // A long walk keeps its ends and drops the points that would fall within a pixel.
  ExplorerTrail walk(QStringLiteral("4"), kListStart, {}, {});
  for (int i = 0; i < 2000; ++i) {
    // Half a sine wave: the latitude rises by 0.01 degrees and comes back while the longitude
    // keeps growing. Over 40 px the 2000 points lie about 0.02 px apart sideways, so most must be
    // dropped.
    walk.lats << 49.8 + 0.01 * std::sin(i / 2000.0 * M_PI);
    walk.lngs << 15.5 + 0.01 * i / 2000.0;
  }
  const QList<QPointF> outline = trailMiniMapPoints(walk, 52);
  ASSERT_GE(outline.size(), 2);
  EXPECT_LT(outline.size(), 200);
  EXPECT_NEAR(outline.first().x(), 6, 0.1);
  EXPECT_NEAR(outline.last().x(), 46, 0.1);
  // Stops before the last point: the end is kept wherever it falls, so it may lie closer than a
  // pixel to the one before it.
  for (qsizetype i = 1; i + 1 < outline.size(); ++i) {
    const QPointF step = outline[i] - outline[i - 1];
    EXPECT_GE(std::hypot(step.x(), step.y()), 1.0);
  }
}

}  // namespace
