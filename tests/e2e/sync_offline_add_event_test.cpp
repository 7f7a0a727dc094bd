// The main road of offline work end to end: with the server out of reach a leader writes an event
// on the add-event screen, it waits in the queue and shows on the pending changes screen; once the
// server is back, "sync all" sends it in one run and it comes back in the local events.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "e2e/sync_test_env.h"
#include "providers/data_provider.h"
#include "providers/sync_provider.h"
#include "screens/add_event_screen.h"
#include "screens/pending_changes_screen.h"
#include "screens/screen_window_env.h"
#include "utils/spawn.h"

using namespace std::chrono_literals;
using screen_test::button;
using screen_test::waitFor;
using testing_support::runTask;

namespace {

constexpr int kYear = 2026;

class OfflineAddEventTest : public screen_test::ScreenWindowEnv<sync_test::SyncTestEnv> {
 protected:
  void SetUp() override {
    SyncTestEnv::SetUp();
    if (HasFatalFailure()) return;
    data = std::make_unique<DataProvider>(&database);
    provider = std::make_unique<SyncProvider>(sync.get(), data.get());
    openWindow();
    navigator->push(new QWidget, QStringLiteral("/home"));
    showWindow();
  }

  void TearDown() override {
    closeWindow();
    provider.reset();
    data.reset();
    SyncTestEnv::TearDown();
  }

  // What the registry would hand the screens, with the runs counted.
  void requestSync(std::optional<int> year) {
    ++syncRequests;
    spawn(provider->sync(false, year), QStringLiteral("test.sync"));
  }

  AddEventScreen* openAddEvent(QList<std::shared_ptr<Camper>> campers) {
    AddEventScreen::Services s;
    s.data = [this] { return data.get(); };
    s.selectedYear = [] { return std::optional<int>(kYear); };
    s.isOnline = [this] { return provider->isOnline(); };
    s.requestSync = [this](std::optional<int> year) { requestSync(year); };
    auto* screen = new AddEventScreen(s, campers, std::nullopt, 2.5);
    navigator->push(screen, QStringLiteral("/home/add-event"));
    QApplication::processEvents();
    return screen;
  }

  PendingChangesScreen* openPendingChanges() {
    PendingChangesScreen::Services s;
    s.data = data.get();
    s.selectedYear = [] { return std::optional<int>(kYear); };
    s.sync = provider.get();
    s.requestSync = [this](std::optional<int> year) { requestSync(year); };
    auto* screen = new PendingChangesScreen(s);
    navigator->push(screen, QStringLiteral("/home/pending-changes"));
    QApplication::processEvents();
    return screen;
  }

  static bool shows(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && label->text() == text) return true;
    }
    return false;
  }

  std::unique_ptr<DataProvider> data;
  std::unique_ptr<SyncProvider> provider;
  int syncRequests = 0;
};

TEST_F(OfflineAddEventTest, AnEventWrittenOfflineWaitsInTheQueueAndOneRunSendsItAndPullsItBack) {
  const QString note = QStringLiteral("Stavba hráze na potoce");
  // A run while the server is reachable brings the campers; then the server goes away and the
  // next run finds it out of reach.
  runTask(provider->sync(false, kYear), 60s);
  ASSERT_EQ(provider->status(), SyncStatus::success);
  const std::shared_ptr<Camper> eva = data->getCamper(sync_test::kEva);
  ASSERT_NE(eva, nullptr);
  const quint16 port = server.port();
  server.stop();
  runTask(provider->sync(false, kYear), 60s);
  ASSERT_FALSE(provider->isOnline());

  AddEventScreen* screen = openAddEvent({eva});
  screen->findChild<QPlainTextEdit*>()->setPlainText(note);
  button(screen, QStringLiteral("Uložit událost"))->click();
  ASSERT_TRUE(waitFor([&] { return navigator->topPage() != screen; }));
  EXPECT_EQ(snackBarText(), QStringLiteral("Událost uložena lokálně (odešle se po připojení)"));
  EXPECT_EQ(syncRequests, 0);  // no run while the server is known to be out of reach
  EXPECT_EQ(data->pendingChangesCount(), 1);

  PendingChangesScreen* pending = openPendingChanges();
  for (const QString& text : {QStringLiteral("Eva Nová"), QStringLiteral("2.5 bodů"),
                              QStringLiteral("Čeká na odeslání")}) {
    EXPECT_TRUE(shows(pending, text)) << text.toStdString();
  }

  ASSERT_TRUE(server.start(port));
  pending->syncAllButton()->click();
  EXPECT_EQ(syncRequests, 1);
  ASSERT_TRUE(waitFor(
      [&] { return provider->status() == SyncStatus::success && data->pendingEvents().isEmpty(); },
      60000));

  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 1);
  const devserver::DevEvent* sent = nullptr;
  for (const devserver::DevEvent* event : server.store().diary().events(std::nullopt)) {
    if (event->note == note) sent = event;
  }
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->points, 2.5);
  ASSERT_EQ(sent->persons.size(), 1);
  EXPECT_EQ(sent->persons[0].personId, sync_test::kEva);
  // Back in the local events under the server's id, and nothing waits any more.
  ASSERT_TRUE(waitFor([&] { return data->getEvent(sent->id) != nullptr; }));
  EXPECT_EQ(data->getEvent(sent->id)->sNote.value_or(QString()), note);
  EXPECT_EQ(data->pendingChangesCount(), 0);
  EXPECT_TRUE(
      waitFor([&] { return shows(pending, QStringLiteral("Žádné změny nečekají na odeslání")); }));
}

}  // namespace
