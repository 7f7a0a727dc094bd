/*
 * Sets up the fixture shared by the explorer settings page tests. SetUp installs a fixed clock,
 * opens the boxes and signs the leader in before it creates the holder, whose sources read the
 * fixture's members when called. Tests write records straight into the boxes under the owner that
 * the holder is given, then show a page in a window and read its visible labels or answer its
 * dialogs. TearDown takes the page down before the holder it works on, and closes the boxes after
 * both.
 */
#pragma once
// The explorer settings pages' tests: a signed-in leader against the stand-in, the explorer
// holder over real boxes, records stamped with the leader, and a window to show a page in.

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

namespace explorer_settings_test {

using auth_test::kLeader;
using testing_support::runTask;

// Upper bound in milliseconds for a wait; qWaitFor returns as soon as its condition holds, so a
// passing test does not spend it.
constexpr int kWait = 20000;
// Local time, one hour before the fixture's clock, so records a few minutes after it still lie in
// the past.
const QDateTime kAt(QDate(2026, 7, 1), QTime(9, 0));

class ExplorerSettingsEnv : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    Clock::install(&clock);
    runTask(database.init());
    explorer_sync::registerQueues();
    signIn(kLeader);
    // The holder and stamp() use this same origin and user, so stored records count as the
    // signed-in leader's.
    owner = DataOwner{serverOriginKey(api->baseUrl()), QString::number(kLeader.id)};
    WorldExplorerProvider::Sources sources;
    sources.preferences = [this] { return preferences; };
    sources.print = [](const QString&) {};
    sources.readOwners = [this]() -> QCoro::Task<DataOwners> {
      const DataOwners owners{owner, owner};
      co_return owners;
    };
    sources.peerTracking = &peer;
    // Read at each call, so a test can change the role after the holder exists.
    sources.isAdmin = [this] { return admin; };
    explorer = std::make_unique<WorldExplorerProvider>(
        api.get(), nullptr, &trails, std::make_unique<SettingsService>(), sources);
    explorer->setOwners([this] { return DataOwners{owner, owner}; });
  }
  void TearDown() override {
    window.reset();
    // Deletions put off with deleteLater run here, while the holder is still alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    explorer.reset();
    testing_support::closeAllBoxes();
    // The locale outlives the fixture, and tests that set none expect Czech texts.
    AppLocalizations::setLocale(QStringLiteral("cs"));
    // The clock is a member, so its pointer must not stay installed after the fixture is gone.
    Clock::install(nullptr);
    AuthTestEnv::TearDown();
  }

  template <class Record>
  void stamp(Record& record) const {
    record.ownerOrigin = owner.origin;
    record.ownerUserId = owner.userId;
  }
  // Writes past the holder, so a test with a page already open has to make the holder notify. The
  // defaults give an unsent cell without steps.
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

  // Shows `screen` alone in a window of 480 × 900.
  template <class Screen>
  Screen* show(Screen* screen) {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the page from here on; resetting the window deletes it.
    screen->setParent(window.get());
    layout->addWidget(screen);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return screen;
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
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) != nullptr; }, kWait));
    QPushButton* chosen = nullptr;
    for (auto* button : ModalOverlay::topmost(screen)->findChildren<QPushButton*>()) {
      if (button->text() == answer) chosen = button;
    }
    ASSERT_NE(chosen, nullptr) << answer.toStdString();
    chosen->click();
    // Waiting for the dialog to go keeps the next answer() from finding this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ModalOverlay::topmost(screen) == nullptr; }, kWait));
  }

  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(10, 0))};
  DatabaseService database;
  ExplorerTrailService trails;
  PeerTrackingStatusValue peer;
  DataOwner owner;
  std::unique_ptr<WorldExplorerProvider> explorer;
  std::unique_ptr<QWidget> window;
  // The signed-in user is an administrator, for the holder and the pages.
  bool admin = false;
};

}  // namespace explorer_settings_test
