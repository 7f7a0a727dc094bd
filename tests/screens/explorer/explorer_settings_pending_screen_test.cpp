// The explorer's pending records page over real boxes and the explorer holder against the
// stand-in: what it lists and in which order, the revisits' cut at one hundred, the log newest
// first, the actions while a sync runs, and both confirmations.

#include "screens/explorer/explorer_settings_pending_screen.h"

#include <gtest/gtest.h>

#include "models/diagnostics/report_log_attachment.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "screens/explorer/explorer_settings_env.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/progress_ring.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace {

using explorer_settings_test::kAt;
using explorer_settings_test::kWait;

class ExplorerPendingPageTest : public explorer_settings_test::ExplorerSettingsEnv {
 protected:
  // The returned page belongs to the fixture's window and must not be deleted by the test.
  WorldExplorerPendingDebugScreen* open() {
    return show(new WorldExplorerPendingDebugScreen(explorer.get()));
  }
  // Joins index and subtitle, so one comparison covers the content and the order of the rows, read
  // from the model rather than from what is scrolled into view.
  static QStringList rows(const ExplorerPendingModel* model) {
    QStringList out;
    for (const ExplorerPendingRow& row : model->rows())
      out << row.h3Index + u' ' + model->subtitle(row);
    return out;
  }
};

TEST_F(ExplorerPendingPageTest, NothingPendingAndNoLogShowsOnlyTheCheck) {
  // The one cell is already synced, so the zero in the title shows that sent records are left out,
  // not merely that the box is empty.
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", true);
  WorldExplorerPendingDebugScreen* screen = open();
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (0)"));
  EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerPendingEmpty")),
            QStringList{QStringLiteral("Žádné záznamy k odeslání.")});
  EXPECT_TRUE(shownLabels(screen, QStringLiteral("explorerPendingHeader")).isEmpty());
  // The report has nothing to carry without a log line, while sending stays on offer with nothing
  // pending.
  EXPECT_FALSE(screen->reportButton()->isEnabled());
  EXPECT_TRUE(screen->sendButton()->isVisibleTo(screen));
}

TEST_F(ExplorerPendingPageTest, ListsEveryCellTheNewestHundredRevisitsAndTheLogNewestFirst) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The cells are stored at 0, 95, 30 and 40 seconds and expected at 95, 40, 30 and 0, so the
  // order must come from sorting. The one stored as synced is listed too, because the reset below
  // marks it unsent first.
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", false, 140);
  storeCell(QStringLiteral("8a1e32a5a617fff"), kAt.addSecs(95), "vehicle");
  storeCell(QStringLiteral("8a1e32a5a6f7fff"), kAt.addSecs(30), "bike");
  storeCell(QStringLiteral("8a1e32a5a6b7fff"), kAt.addSecs(40), "run", true);
  // Each number is also the revisit's offset in seconds, so rev149 is the newest. A cut at one
  // hundred leaves rev149 down to rev50 and 50 more to mention.
  for (int i = 0; i < 150; ++i) storeRevisit(QStringLiteral("rev%1").arg(i), kAt.addSecs(i));
  explorer->resetSyncFlags();  // the one synced cell: a first log line
  explorer->resetSyncFlags();  // nothing left to mark: a second
  WorldExplorerPendingDebugScreen* screen = open();

  // Four cells and 150 revisits make 154: the title counts the revisits beyond the cut as well.
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Pending records (154)"));
  EXPECT_EQ(
      rows(screen->cellsModel()),
      QStringList({"8a1e32a5a617fff 1.7. 09:01:35 · vehicle", "8a1e32a5a6b7fff 1.7. 09:00:40 · run",
                   "8a1e32a5a6f7fff 1.7. 09:00:30 · walk",
                   "8a1e32a5a6a7fff 1.7. 09:00:00 · walk · 140 steps"}));
  const auto& revisits = screen->revisitsModel()->rows();
  ASSERT_EQ(revisits.size(), 100);
  EXPECT_EQ(revisits.first().h3Index, QStringLiteral("rev149"));
  EXPECT_EQ(revisits.last().h3Index, QStringLiteral("rev50"));
  EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerPendingHeader")),
            QStringList({"Sync log (2)", "New cells — pending: 4", "Revisits — pending: 150"}));
  EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerMoreRevisits")),
            QStringList{QStringLiteral("… and 50 more")});
  const QStringList log = shownLabels(screen, QStringLiteral("explorerLogLine"));
  ASSERT_EQ(log.size(), 2);
  // Log lines stay Czech under the English locale, since they are stored texts and not page
  // labels. Comparing the end skips whatever stands before the message. The reset that found
  // nothing to mark ran last, so it comes first.
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("0 buněk + 0 revisitů označeno jako neodesláno")));
  EXPECT_TRUE(log[1].endsWith(QStringLiteral("1 buněk + 0 revisitů označeno jako neodesláno")));
  auto* line = screen->findChild<QLabel*>(QStringLiteral("explorerLogLine"));
  EXPECT_EQ(line->font().pixelSize(), 11);
  // QFontInfo describes the font really chosen after matching, so this fails if the requested
  // family falls back to a proportional one.
  EXPECT_TRUE(QFontInfo(line->font()).fixedPitch());
  EXPECT_TRUE(screen->reportButton()->isEnabled());
  EXPECT_TRUE(shownLabels(screen, QStringLiteral("explorerPendingEmpty")).isEmpty());

  // The page stays open while the language changes, so its texts must be renewed in place, without
  // losing the counts.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return shownLabels(screen, QStringLiteral("explorerMoreRevisits")) ==
               QStringList{QStringLiteral("… a 50 dalších")};
      },
      kWait));
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (154)"));
}

// A narrow window, the page pushed (a back button at the start): the expanded title has the line
// below the bar to itself, so the count is not cut off under the four actions, each still 48 wide.
TEST_F(ExplorerPendingPageTest, TheExpandedTitleKeepsItsCountBesideTheFourActions) {
  // Padding to two digits gives the indexes 00 to 11, twelve distinct cells; with 150 revisits the
  // title has to show 162.
  for (int i = 0; i < 12; ++i)
    storeCell(QStringLiteral("8a1e32a5a6%1fff").arg(i, 2, 10, QChar(u'0')), kAt.addSecs(i), "walk");
  for (int i = 0; i < 150; ++i) storeRevisit(QStringLiteral("rev%1").arg(i), kAt.addSecs(i));
  WorldExplorerPendingDebugScreen* screen = open();
  // The page stands alone in the window with nothing to go back to, so the back button is asked
  // for by hand.
  screen->scaffold()->setCanGoBack(true);
  for (const char* language : {"cs", "en"}) {
    SCOPED_TRACE(language);
    AppLocalizations::setLocale(QString::fromLatin1(language));
    const QString full = QString::fromLatin1(language) == QStringLiteral("cs")
                             ? QStringLiteral("Čekající záznamy (162)")
                             : QStringLiteral("Pending records (162)");
    // Reads the label itself rather than the scaffold's title, because a shortened text would show
    // up in the label.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screen->scaffold()->titleLabel()->text() == full; }, kWait))
        << screen->scaffold()->titleLabel()->text().toStdString();
  }
  int left = 0;
  for (QToolButton* button : {screen->reportButton(), screen->downloadButton(),
                              screen->resetButton(), screen->sendButton()}) {
    EXPECT_EQ(button->width(), CollapsibleHeaderScaffold::kActionWidth);
    // Mapped to the page's coordinates, so positions compare whatever the buttons' parents are.
    // Each button must start right of the one before: report, download, reset, send.
    const int x = button->mapTo(screen, QPoint(0, 0)).x();
    EXPECT_GT(x, left) << button->objectName().toStdString();
    left = x;
  }
}

TEST_F(ExplorerPendingPageTest, WhileASyncRunsTheRingReplacesSendAndOnlyTheReportStays) {
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk");
  // The cell is unsent already; this call is here for its log line, without which the report
  // button would be disabled for a reason other than the sync.
  explorer->resetSyncFlags();
  WorldExplorerPendingDebugScreen* screen = open();
  // Must come before the click: the run then stops at its first explorer request, and the syncing
  // state holds still while it is checked.
  server.holdAnswers(QStringLiteral("/api/v2/explorer"));
  screen->sendButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, kWait));
  EXPECT_TRUE(explorer->isSyncing());
  EXPECT_FALSE(screen->sendButton()->isVisibleTo(screen));
  EXPECT_TRUE(screen->syncRing()->isVisibleTo(screen));
  EXPECT_FALSE(screen->downloadButton()->isEnabled());
  EXPECT_FALSE(screen->resetButton()->isEnabled());
  EXPECT_TRUE(screen->reportButton()->isEnabled());

  // The rest of the run goes through; the page reads the boxes again when it ends.
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->isSyncing(); }, kWait));
  EXPECT_TRUE(screen->sendButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->syncRing()->isVisibleTo(screen));
  EXPECT_TRUE(screen->downloadButton()->isEnabled());
  // The count drops to zero because the run sent the cell, and the empty model shows that the page
  // read the boxes again by itself.
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (0)"));
  EXPECT_TRUE(screen->cellsModel()->rows().isEmpty());
}

TEST_F(ExplorerPendingPageTest, CancelInEitherConfirmationChangesNothing) {
  // Stored as synced, so a reset that slipped through a cancel would raise pendingCount() from 0
  // to 1.
  auto cell = storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", true);
  WorldExplorerPendingDebugScreen* screen = open();
  // Counted after the page is open, so requests made earlier do not matter. The search for the
  // download's request below starts from here too.
  const qsizetype before = server.requests().size();

  screen->resetButton()->click();
  answer(screen, QStringLiteral("Zrušit"));
  screen->downloadButton()->click();
  answer(screen, QStringLiteral("Zrušit"));
  // Gives work queued by a wrongly accepted answer a chance to run before the checks that nothing
  // changed.
  QApplication::processEvents();
  EXPECT_TRUE(explorer->syncLog().isEmpty());
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(explorer->pendingCount(), 0);

  // The confirmed reset marks the cell unsent and the page lists it.
  screen->resetButton()->click();
  answer(screen, QStringLiteral("Reset"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cellsModel()->rows().size() == 1; }, kWait));
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (1)"));
  // The confirmed download asks the server for every cell.
  screen->downloadButton()->click();
  answer(screen, QStringLiteral("Stáhnout"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (qsizetype i = before; i < server.requests().size(); ++i) {
          if (server.requests()[i].path == QStringLiteral("/api/v2/explorer/cells")) return true;
        }
        return false;
      },
      kWait));
  // Lets the download end inside the test, so TearDown does not destroy the holder in the middle
  // of a run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->isSyncing(); }, kWait));
}

TEST_F(ExplorerPendingPageTest, TheReportCarriesTheLogOldestFirstOnlyWhenThereIsOne) {
  std::optional<ReportLogAttachment> sent;
  AppNavigator navigator;
  // The report route keeps the attachment it receives in sent. An extra of another type gives null
  // from extraAs, so sent would stay empty and the wait below would fail.
  AppRouter router(&navigator,
                   {AppRoute{QStringLiteral("/home"),
                             [](const RouteState&) { return new QWidget; },
                             {AppRoute{QStringLiteral("report-problem"),
                                       [&sent](const RouteState& state) {
                                         if (const auto* log = state.extraAs<ReportLogAttachment>())
                                           sent = *log;
                                         return new QWidget;
                                       }}}}},
                   {}, {}, {});
  WorldExplorerPendingDebugScreen* screen = open();
  // click() does nothing on a disabled button, so no route is opened here.
  screen->reportButton()->click();
  QApplication::processEvents();
  EXPECT_FALSE(sent) << "no log line, no report";

  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", true);
  explorer->resetSyncFlags();
  // This second reset adds a line saying 0 cells, which makes the order of the two lines visible
  // in the report.
  explorer->resetSyncFlags();
  ASSERT_TRUE(screen->reportButton()->isEnabled());
  screen->reportButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, kWait));
  EXPECT_EQ(sent->name, QStringLiteral("explorer-log"));
  // The report follows syncLog(), oldest first, the reverse of the page's list: its first line is
  // the reset that marked one cell.
  EXPECT_EQ(sent->text, explorer->syncLog().join(u'\n'));
  EXPECT_TRUE(sent->text.section(u'\n', 0, 0)
                  .endsWith(QStringLiteral("1 buněk + 0 revisitů označeno jako neodesláno")));
}

}  // namespace
