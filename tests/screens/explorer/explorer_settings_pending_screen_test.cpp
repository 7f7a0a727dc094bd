// The explorer's pending records page over real boxes and the explorer holder against the
// stand-in: what it lists and in which order, the revisits' cut at one hundred, the log newest
// first, the actions while a sync runs, and both confirmations.

#include "screens/explorer/explorer_settings_pending_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/server_origin.h"
#include "e2e/auth_test_env.h"
#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/explorer/explorer_sync.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"
#include "services/watch/wear_bridge.h"
#include "support/box_support.h"
#include "utils/clock.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/progress_ring.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace {

using auth_test::kLeader;
using testing_support::runTask;

constexpr int kWait = 20000;
const QDateTime kAt(QDate(2026, 7, 1), QTime(9, 0));

class ExplorerPendingPageTest : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    Clock::install(&clock);
    runTask(database.init());
    explorer_sync::registerQueues();
    signIn(kLeader);
    owner = DataOwner{serverOriginKey(api->baseUrl()), QString::number(kLeader.id)};
    WorldExplorerProvider::Sources sources;
    sources.preferences = [this] { return preferences; };
    sources.print = [](const QString&) {};
    sources.readOwners = [this]() -> QCoro::Task<DataOwners> {
      const DataOwners owners{owner, owner};
      co_return owners;
    };
    sources.peerTracking = &peer;
    explorer = std::make_unique<WorldExplorerProvider>(
        api.get(), nullptr, &trails, std::make_unique<SettingsService>(), sources);
    explorer->setOwners([this] { return DataOwners{owner, owner}; });
  }
  void TearDown() override {
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    explorer.reset();
    testing_support::closeAllBoxes();
    AppLocalizations::setLocale(QStringLiteral("cs"));
    Clock::install(nullptr);
    AuthTestEnv::TearDown();
  }

  template <class Record>
  void stamp(Record& record) const {
    record.ownerOrigin = owner.origin;
    record.ownerUserId = owner.userId;
  }
  std::shared_ptr<ExploredCell> storeCell(const QString& index, QDateTime at, const char* mode,
                                          bool synced = false,
                                          std::optional<qint64> steps = std::nullopt) {
    auto cell = std::make_shared<ExploredCell>(index, at, QString::fromLatin1(mode), synced, steps);
    stamp(*cell);
    openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->add(cell);
    return cell;
  }
  void storeRevisit(const QString& index, QDateTime at) {
    auto revisit = std::make_shared<CellRevisit>(index, at, QStringLiteral("run"));
    stamp(*revisit);
    openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox)->add(revisit);
  }

  WorldExplorerPendingDebugScreen* open() {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new WorldExplorerPendingDebugScreen(explorer.get(), window.get());
    layout->addWidget(screen);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return screen;
  }

  static QStringList rows(const ExplorerPendingModel* model) {
    QStringList out;
    for (const ExplorerPendingRow& row : model->rows())
      out << row.h3Index + u' ' + model->subtitle(row);
    return out;
  }
  static QStringList shownLabels(QWidget* screen, const QString& name) {
    QStringList out;
    for (auto* label : screen->findChildren<QLabel*>(name)) {
      if (label->isVisibleTo(screen)) out << label->text();
    }
    return out;
  }
  // Answers the dialog on top with the button reading `answer`.
  void answer(QWidget* screen, const QString& answer) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) != nullptr; }, kWait));
    QPushButton* chosen = nullptr;
    for (auto* button : ModalOverlay::topmost(screen)->findChildren<QPushButton*>()) {
      if (button->text() == answer) chosen = button;
    }
    ASSERT_NE(chosen, nullptr) << answer.toStdString();
    chosen->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) == nullptr; }, kWait));
  }

  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(10, 0))};
  DatabaseService database;
  ExplorerTrailService trails;
  PeerTrackingStatusValue peer;
  DataOwner owner;
  std::unique_ptr<WorldExplorerProvider> explorer;
  std::unique_ptr<QWidget> window;
};

TEST_F(ExplorerPendingPageTest, NothingPendingAndNoLogShowsOnlyTheCheck) {
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", true);
  WorldExplorerPendingDebugScreen* screen = open();
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (0)"));
  EXPECT_EQ(shownLabels(screen, QStringLiteral("explorerPendingEmpty")),
            QStringList{QStringLiteral("Žádné záznamy k odeslání.")});
  EXPECT_TRUE(shownLabels(screen, QStringLiteral("explorerPendingHeader")).isEmpty());
  EXPECT_FALSE(screen->reportButton()->isEnabled());
  EXPECT_TRUE(screen->sendButton()->isVisibleTo(screen));
}

TEST_F(ExplorerPendingPageTest, ListsEveryCellTheNewestHundredRevisitsAndTheLogNewestFirst) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", false, 140);
  storeCell(QStringLiteral("8a1e32a5a617fff"), kAt.addSecs(95), "vehicle");
  storeCell(QStringLiteral("8a1e32a5a6f7fff"), kAt.addSecs(30), "bike");
  storeCell(QStringLiteral("8a1e32a5a6b7fff"), kAt.addSecs(40), "run", true);
  for (int i = 0; i < 150; ++i) storeRevisit(QStringLiteral("rev%1").arg(i), kAt.addSecs(i));
  explorer->resetSyncFlags();  // the one synced cell: a first log line
  explorer->resetSyncFlags();  // nothing left to mark: a second
  WorldExplorerPendingDebugScreen* screen = open();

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
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("0 buněk + 0 revisitů označeno jako neodesláno")));
  EXPECT_TRUE(log[1].endsWith(QStringLiteral("1 buněk + 0 revisitů označeno jako neodesláno")));
  auto* line = screen->findChild<QLabel*>(QStringLiteral("explorerLogLine"));
  EXPECT_EQ(line->font().pixelSize(), 11);
  EXPECT_TRUE(QFontInfo(line->font()).fixedPitch());
  EXPECT_TRUE(screen->reportButton()->isEnabled());
  EXPECT_TRUE(shownLabels(screen, QStringLiteral("explorerPendingEmpty")).isEmpty());

  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return shownLabels(screen, QStringLiteral("explorerMoreRevisits")) ==
               QStringList{QStringLiteral("… a 50 dalších")};
      },
      kWait));
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (154)"));
}

TEST_F(ExplorerPendingPageTest, WhileASyncRunsTheRingReplacesSendAndOnlyTheReportStays) {
  storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk");
  explorer->resetSyncFlags();
  WorldExplorerPendingDebugScreen* screen = open();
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
  EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Čekající záznamy (0)"));
  EXPECT_TRUE(screen->cellsModel()->rows().isEmpty());
}

TEST_F(ExplorerPendingPageTest, CancelInEitherConfirmationChangesNothing) {
  auto cell = storeCell(QStringLiteral("8a1e32a5a6a7fff"), kAt, "walk", true);
  WorldExplorerPendingDebugScreen* screen = open();
  const qsizetype before = server.requests().size();

  screen->resetButton()->click();
  answer(screen, QStringLiteral("Zrušit"));
  screen->downloadButton()->click();
  answer(screen, QStringLiteral("Zrušit"));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->isSyncing(); }, kWait));
}

}  // namespace
