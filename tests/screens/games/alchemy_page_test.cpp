// The emoji alchemy page against the stand-in server in this process: the two copies reconciled
// at opening (equal, the server's adopted, this device's pushed, the conflict dialog), a failed
// read of the server never followed by a push over its copy, taps (picking, letting go, an element
// with itself, the bars), one result per discovery, reset clearing both copies, and copies that do
// not read taken as absent.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "game_logic/arcade/alchemy/alchemy_logic.h"
#include "navigation/app_navigator.h"
#include "providers/arcade_score_provider.h"
#include "screens/games/logic/alchemy_grid_view.h"
#include "screens/games/logic/alchemy_page.h"
#include "services/arcade/arcade_score_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"

namespace {

using testing_support::runTask;
using testing_support::waitUntil;

const QDateTime kAlchemyNow(QDate(2025, 7, 6), QTime(10, 0));
// Shared by the request counts, the held answers and the scripted failure, so all of them concern
// the same endpoint.
const QString kAlchemyStatePath = QStringLiteral("/api/v2/arcade/game-state");

// Gives the state text for the start elements followed by the extras in the order passed. The
// tests compare these texts exactly, so the order of the ids matters. An empty list means the four
// start elements, not an empty state.
QString alchemyIds(std::initializer_list<const char*> extra) {
  QStringList list = AlchemyLogic::startElements();
  for (const char* id : extra) list << QString::fromLatin1(id);
  return AlchemyLogic(list).toJson();
}

// The page runs on a real score service and database, with the client talking to a server in this
// process. Each layer keeps a raw pointer to the one below, so SetUp builds from the bottom up and
// TearDown takes them down from the page.
class AlchemyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store and the clock are installed before the client and the services are built, so these
    // find the fakes from the start.
    SecureStore::install(&store);
    Clock::install(&clock);
    client = std::make_unique<testing_support::ServedClient>(store);
    runTask(database.init());
    service = std::make_unique<ArcadeScoreService>(client->api.get(), &database);
    scores = std::make_unique<ArcadeScoreProvider>(service.get());
    navigator = std::make_unique<AppNavigator>();
    navigator->resize(420, 760);
    // A page to return to: leave() needs something beneath the alchemy page for its pop to
    // succeed.
    navigator->push(new QWidget, QStringLiteral("/home"));
    navigator->show();
  }
  void TearDown() override {
    // The host is looked up through the navigator, so this must come before the navigator is
    // destroyed.
    SnackBarHost::of(navigator.get())->hideCurrent();
    navigator.reset();
    // Widgets waiting for deferred deletion go now, while the provider and the service they may
    // still refer to exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scores.reset();
    service.reset();
    testing_support::closeAllBoxes();
    client.reset();
    // The clock and the store are members of this fixture, so the global pointers to them are
    // cleared before they are destroyed.
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  // Pass false where the page cannot start by itself, because it waits for a dialog's answer or
  // for a held request. The clock is then left running, and the test has to stop it if it matters.
  AlchemyPage* open(bool waitForStart = true) {
    auto* page = new AlchemyPage(scores.get());
    navigator->push(page, QStringLiteral("/home/games/alchemy"));
    if (waitForStart) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
      // Real seconds would otherwise creep into the play time that the tests compare exactly.
      page->clock()->stop();
    }
    return page;
  }
  // The deferred deletion is carried out at once, so the old page is gone before a test opens the
  // next one.
  void leave() {
    ASSERT_TRUE(navigator->maybePop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The game is stored under "elements" and "classic", although its route says alchemy. Results
  // are looked up with the same pair.
  void saveLocal(const QString& text, qint64 elapsed) {
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("elements"), QStringLiteral("classic"), text, 0, elapsed, kAlchemyNow)));
  }
  std::shared_ptr<ArcadeSavedGame> local() const {
    return service->getSavedGame(QStringLiteral("elements"), QStringLiteral("classic"));
  }
  // Goes through the service's own push, which is a POST like the page's. The request log is
  // cleared afterwards so that pushes() counts the page's alone.
  void saveOnServer(const QString& text) {
    ASSERT_TRUE(runTask(service->pushServerGameState(text)));
    client->server.clearRequests();
  }
  // This is a request of its own and adds to the server's GET count, so a test that counts reads
  // must do so before calling it.
  ArcadeServerGameState onServer() { return runTask(service->readServerGameState()); }
  int pushes() const {
    return client->server.countRequests(QStringLiteral("POST"), kAlchemyStatePath);
  }
  ModalOverlay* dialog() const { return ModalOverlay::topmost(navigator.get()); }
  // An empty text stands for no bar at all, which lets a test check that a bar was cleared.
  QString bar() const {
    SnackBar* current = SnackBarHost::of(navigator.get())->current();
    return current ? current->text() : QString();
  }
  std::chrono::milliseconds duration() const {
    SnackBar* current = SnackBarHost::of(navigator.get())->current();
    return current ? current->options().duration : std::chrono::milliseconds(0);
  }

  FakeSecureStore store;
  FixedClock clock{kAlchemyNow};
  std::unique_ptr<testing_support::ServedClient> client;
  DatabaseService database;
  std::unique_ptr<ArcadeScoreService> service;
  std::unique_ptr<ArcadeScoreProvider> scores;
  std::unique_ptr<AppNavigator> navigator;
};

// With no copy on either side the sync stays pending. Finding steam raises the count from 4 to 5
// and stores one result and the local copy, but sends nothing. Only the next opening, which has a
// local copy to compare with the server's absent one, pushes it.
TEST_F(AlchemyPageTest, FirstOpeningWithoutCopiesPushesNothingUntilTheServerWasRead) {
  AlchemyPage* page = open();
  EXPECT_TRUE(page->isServerSyncPending());
  EXPECT_TRUE(page->mustPullBeforePush());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("4 / 107 prvků"));

  page->tapElement(QStringLiteral("fire"));
  page->tapElement(QStringLiteral("water"));
  EXPECT_EQ(bar(), QStringLiteral("💨  Nový objev: Pára!"));
  EXPECT_EQ(SnackBarHost::of(navigator.get())->current()->options().variant,
            SnackBarVariant::Success);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("5 / 107 prvků"));
  ASSERT_TRUE(waitUntil([this] {
    return service->getHistory(QStringLiteral("elements"), QStringLiteral("classic")).size() == 1;
  }));
  const auto result = service->getHistory(QStringLiteral("elements"), QStringLiteral("classic"))[0];
  EXPECT_EQ(result->score, 5);
  // The full list of keys is compared, so an extra field in the metadata fails the test too.
  QStringList keys;
  for (const auto& item : result->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"discovered", "total_combinations"}));
  EXPECT_EQ(result->metadata["discovered"], 5);
  // Equal to the 107 elements in the subtitle less the 4 known from the start.
  EXPECT_EQ(result->metadata["total_combinations"], 103);
  ASSERT_TRUE(waitUntil([this] { return local() && local()->score == 5; }));
  EXPECT_EQ(pushes(), 0);

  // Known again: no result. Back in the foreground: the server still has none, nothing pushed.
  page->tapElement(QStringLiteral("water"));
  page->tapElement(QStringLiteral("fire"));
  EXPECT_EQ(bar(), QStringLiteral("💨  Pára — již znáš"));
  EXPECT_EQ(duration(), std::chrono::seconds(1));
  page->onApplicationResumed();
  // One read came from the opening and the other from the return to the foreground.
  ASSERT_TRUE(waitUntil([this] {
    return client->server.countRequests(QStringLiteral("GET"), kAlchemyStatePath) == 2;
  }));
  // Handles events already waiting before the check that no push followed the second read.
  QCoreApplication::processEvents();
  EXPECT_EQ(pushes(), 0);
  EXPECT_TRUE(page->mustPullBeforePush());
  EXPECT_EQ(service->getHistory(QStringLiteral("elements"), QStringLiteral("classic")).size(), 1);

  // The next opening finds this device's copy and pushes it.
  leave();
  AlchemyPage* again = open();
  EXPECT_FALSE(again->isServerSyncPending());
  EXPECT_EQ(onServer().stateJson, alchemyIds({"steam"}));
}

TEST_F(AlchemyPageTest, AFailedReadIsNeverFollowedByAPushOverTheServersCopy) {
  saveLocal(alchemyIds({"steam"}), 30);
  saveOnServer(alchemyIds({"steam", "mud", "dust"}));
  // Has to be set before the page opens, because the opening does the first read.
  client->server.failNextGameStateRead();
  AlchemyPage* page = open();
  EXPECT_TRUE(page->isServerSyncPending());
  // The device holds 5 elements and the server 7. Pushing now would lose mud and dust, so the page
  // keeps the local copy on show and insists on a read first.
  EXPECT_TRUE(page->mustPullBeforePush());
  EXPECT_EQ(page->logic().toJson(), alchemyIds({"steam"}));

  page->tapElement(QStringLiteral("air"));
  page->tapElement(QStringLiteral("fire"));  // smoke
  ASSERT_TRUE(waitUntil([this] { return local() && local()->score == 6; }));
  // Going to the background must not push either while the server's copy is unread.
  page->onApplicationPaused();
  QCoreApplication::processEvents();
  EXPECT_EQ(pushes(), 0);
  EXPECT_EQ(onServer().stateJson, alchemyIds({"steam", "mud", "dust"}));

  // Back in the foreground: read, merged, pushed.
  page->onApplicationResumed();
  ASSERT_TRUE(waitUntil([page] { return !page->isServerSyncPending(); }));
  EXPECT_FALSE(page->mustPullBeforePush());
  // Each side has elements the other lacks, yet no dialog is answered here: after the return the
  // copies are merged by themselves. This device's elements come first, then the server's missing
  // ones, 8 in all, and the result ends up in both copies.
  EXPECT_EQ(page->logic().toJson(), alchemyIds({"steam", "smoke", "mud", "dust"}));
  EXPECT_EQ(onServer().stateJson, alchemyIds({"steam", "smoke", "mud", "dust"}));
  EXPECT_EQ(local()->stateJson, alchemyIds({"steam", "smoke", "mud", "dust"}));
}

// The board takes no tap before the server's copy has answered: the read is held, the taps come,
// the read fails; nothing was discovered, stored or pushed over the server's richer copy.
TEST_F(AlchemyPageTest, TapsWhileTheServersCopyIsReadAreNotTaken) {
  saveLocal(alchemyIds({"steam"}), 30);
  saveOnServer(alchemyIds({"steam", "mud", "dust"}));
  client->server.failNextGameStateRead();
  // Combined with the failure set above: the request is kept waiting and is answered with the
  // error only at releaseHeld, which gives the test time to tap in between.
  client->server.holdAnswers(kAlchemyStatePath);
  AlchemyPage* page = open(false);
  // Once the server holds the request, the page is certain to be in the middle of its read when
  // the taps come.
  ASSERT_TRUE(waitUntil([this] { return client->server.heldCount() == 1; }));
  EXPECT_FALSE(page->isStarted());
  page->tapElement(QStringLiteral("air"));
  page->tapElement(QStringLiteral("fire"));  // smoke, were the taps taken
  // The local copy is already loaded during the read. Air and fire would have added smoke to it.
  EXPECT_EQ(page->logic().toJson(), alchemyIds({"steam"}));

  client->server.releaseHeld();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // open(false) did not stop the clock, so it is done here.
  page->clock()->stop();
  EXPECT_TRUE(page->mustPullBeforePush());
  page->onApplicationPaused();
  QCoreApplication::processEvents();
  EXPECT_EQ(page->logic().toJson(), alchemyIds({"steam"}));
  EXPECT_EQ(local()->stateJson, alchemyIds({"steam"}));
  EXPECT_TRUE(service->getHistory(QStringLiteral("elements"), QStringLiteral("classic")).isEmpty());
  EXPECT_EQ(pushes(), 0);
  EXPECT_EQ(onServer().stateJson, alchemyIds({"steam", "mud", "dust"}));
}

TEST_F(AlchemyPageTest, OpeningReconcilesTheTwoCopies) {
  struct Case {
    const char* name;
    QString local;
    QString server;
    QString shown;
    QString serverAfter;
    int pushes;
    qint64 elapsed;
  };
  // The same five ids with steam in front: a different text but the same set. The page must
  // compare contents, leaving the server's order untouched and pushing nothing.
  const QString sameReordered = AlchemyLogic({"steam", "fire", "water", "earth", "air"}).toJson();
  // The side with more wins, and a push follows only if the server's copy was the poorer or did
  // not read. Play time comes from the local save, so it stays at 42 except where that copy is
  // broken and the count starts at 0.
  const QList<Case> cases = {
      {"the same alchemyIds in another order", alchemyIds({"steam"}), sameReordered,
       alchemyIds({"steam"}), sameReordered, 0, 42},
      {"the server has more", alchemyIds({"steam"}), alchemyIds({"steam", "mud"}),
       alchemyIds({"steam", "mud"}), alchemyIds({"steam", "mud"}), 0, 42},
      {"this device has more", alchemyIds({"steam", "mud"}), alchemyIds({"steam"}),
       alchemyIds({"steam", "mud"}), alchemyIds({"steam", "mud"}), 1, 42},
      {"a local copy that does not read", QStringLiteral("{broken"), alchemyIds({"mud"}),
       alchemyIds({"mud"}), alchemyIds({"mud"}), 0, 0},
      {"a server copy that does not read", alchemyIds({"mud"}), QStringLiteral("[1,2]"),
       alchemyIds({"mud"}), alchemyIds({"mud"}), 1, 42},
  };
  for (const Case& c : cases) {
    saveLocal(c.local, 42);
    // This also empties the request log, so each case counts its pushes from zero.
    saveOnServer(c.server);
    AlchemyPage* page = open();
    EXPECT_EQ(dialog(), nullptr) << c.name;
    EXPECT_EQ(page->logic().toJson(), c.shown) << c.name;
    EXPECT_EQ(page->elapsedSeconds(), c.elapsed) << c.name;
    EXPECT_EQ(pushes(), c.pushes) << c.name;
    EXPECT_FALSE(page->isServerSyncPending()) << c.name;
    EXPECT_EQ(onServer().stateJson, c.serverAfter) << c.name;
    // Picks out the one case in which the server's larger set replaces a readable local copy. The
    // broken local copy starts with a brace and is left out.
    if (c.pushes == 0 && c.shown != c.local && c.local.startsWith(u'[')) {
      EXPECT_EQ(local()->stateJson, c.shown) << c.name << ": adopted and kept here";
    }
    leave();
  }
}

// Local steam against server mud: neither set contains the other, so the page must ask. Each side
// has 5 elements and the merge 6, as the buttons show. The chosen set is on the server afterwards,
// and the 42 s survive unless the server's copy is taken.
TEST_F(AlchemyPageTest, EachCopyWithItsOwnElementsAsksWhichToKeep) {
  struct Case {
    const char* button;
    QString kept;
    qint64 elapsed;
  };
  for (const Case& c : {Case{"alchemyMerge", alchemyIds({"steam", "mud"}), 42},
                        Case{"alchemyUseServer", alchemyIds({"mud"}), 0},
                        Case{"alchemyUseLocal", alchemyIds({"steam"}), 42}}) {
    saveLocal(alchemyIds({"steam"}), 42);
    saveOnServer(alchemyIds({"mud"}));
    AlchemyPage* page = open(false);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // One of the three options has to be chosen, since the dialog cannot be closed without an
    // answer.
    EXPECT_FALSE(dialog()->isDismissible());
    EXPECT_FALSE(page->isStarted()) << "the clock waits for the answer";
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("alchemyMerge"))->text(),
              QStringLiteral("Sloučit (6)"));
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("alchemyUseServer"))->text(),
              QStringLiteral("Server (5)"));
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("alchemyUseLocal"))->text(),
              QStringLiteral("Lokální (5)"));
    EXPECT_TRUE(dialog()
                    ->findChild<QLabel*>(QStringLiteral("alchemySyncOption_merge"))
                    ->text()
                    .contains(QStringLiteral("prvků dohromady")));
    dialog()->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    EXPECT_EQ(page->logic().toJson(), c.kept) << c.button;
    EXPECT_EQ(page->elapsedSeconds(), c.elapsed) << c.button;
    EXPECT_EQ(onServer().stateJson, c.kept) << c.button;
    EXPECT_FALSE(page->isServerSyncPending());
    leave();
  }
}

// Equal copies on both sides let the page open without a question, with 7 elements: the four from
// the start and three more. The count stays at 7 until the city is found.
TEST_F(AlchemyPageTest, TapsPickLetGoAndCombineAnElementWithItself) {
  saveLocal(alchemyIds({"mud", "brick", "house"}), 0);
  saveOnServer(alchemyIds({"mud", "brick", "house"}));
  AlchemyPage* page = open();

  page->tapElement(QStringLiteral("fire"));
  EXPECT_EQ(page->selectedId(), QStringLiteral("fire"));
  EXPECT_EQ(bar(), QStringLiteral("🔥  Oheň vybrán — vyber druhý prvek"));
  EXPECT_EQ(duration(), std::chrono::seconds(30));
  // A second tap on the picked element lets it go and combines nothing. Joining an element with
  // itself therefore goes through the bar's action.
  page->tapElement(QStringLiteral("fire"));
  EXPECT_FALSE(page->selectedId());
  EXPECT_EQ(bar(), QString()) << "letting go clears the bar";
  EXPECT_EQ(page->logic().score(), 7);

  page->tapElement(QStringLiteral("fire"));
  page->tapElement(QStringLiteral("house"));
  EXPECT_EQ(bar(), QStringLiteral("Tato kombinace nic nevytvoří"));
  EXPECT_EQ(duration(), std::chrono::seconds(1));
  EXPECT_EQ(page->logic().score(), 7);

  // The picked element's bar combines it with itself.
  page->tapElement(QStringLiteral("house"));
  SnackBar* picked = SnackBarHost::of(navigator.get())->current();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->options().actionLabel, QStringLiteral("Spojit se sebou"));
  // The action is called directly, without a click on the bar.
  picked->options().action();
  EXPECT_EQ(bar(), AlchemyLogic::element(QStringLiteral("city"))->emoji +
                       QStringLiteral("  Nový objev: Město!"));
  EXPECT_EQ(duration(), std::chrono::seconds(2));
  EXPECT_TRUE(page->logic().contains(QStringLiteral("city")));
  // The sync is settled here, so a discovery is sent to the server without waiting for a pause or
  // a new opening.
  ASSERT_TRUE(waitUntil([this] { return onServer().stateJson.contains(QStringLiteral("city")); }));

  // The tiles: the start elements first, then by name.
  QStringList shown;
  for (const AlchemyElement& e : page->grid()->elements()) shown << e.name;
  EXPECT_EQ(shown,
            (QStringList{"Oheň", "Voda", "Vzduch", "Země", "Bláto", "Cihla", "Dům", "Město"}));
}

TEST_F(AlchemyPageTest, ResetClearsBothCopies) {
  saveLocal(alchemyIds({"steam", "mud"}), 50);
  saveOnServer(alchemyIds({"steam", "mud"}));
  AlchemyPage* page = open();
  page->findChild<QToolButton*>(QStringLiteral("alchemyReset"))->click();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QPushButton* confirm = nullptr;
  // The confirming button is found by its label among the dialog's buttons.
  for (auto* b : dialog()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Resetovat")) confirm = b;
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  ASSERT_TRUE(waitUntil([page] { return page->logic().score() == 4; }));
  EXPECT_EQ(page->elapsedSeconds(), 0);
  // This device keeps no saved game after a reset, whereas the server receives a list with the
  // four start elements.
  EXPECT_EQ(local(), nullptr);
  ASSERT_TRUE(waitUntil([this] { return onServer().stateJson == alchemyIds({}); }));
  leave();

  // The next opening does not bring the old progress back.
  AlchemyPage* again = open();
  EXPECT_EQ(again->logic().toJson(), alchemyIds({}));
  EXPECT_EQ(dialog(), nullptr);

  // A reset whose push fails leaves the push pending.
  again->tapElement(QStringLiteral("fire"));
  again->tapElement(QStringLiteral("water"));
  // Waits until the discovery's own push has arrived. Otherwise that push could use up the error
  // scripted below, and the reset's push would succeed.
  ASSERT_TRUE(waitUntil([this] { return onServer().stateJson == alchemyIds({"steam"}); }));
  client->server.scriptNext(devserver::Method::Post, kAlchemyStatePath,
                            devserver::ScriptedAnswer{500, "{\"error\":\"down\"}"});
  again->findChild<QToolButton*>(QStringLiteral("alchemyReset"))->click();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  for (auto* b : dialog()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Resetovat")) b->click();
  // The reset holds on this device although the server refused it: the score is 4 while the server
  // still has steam.
  ASSERT_TRUE(waitUntil([again] { return again->isServerSyncPending(); }));
  EXPECT_EQ(again->logic().score(), 4);
  again->onApplicationResumed();
  ASSERT_TRUE(waitUntil([again] { return !again->isServerSyncPending(); }));
  // The server's steam is not merged back on the return to the foreground. The reset's push is
  // made up for, unlike after a failed read, where the server's extra elements are taken in.
  EXPECT_EQ(onServer().stateJson, alchemyIds({}));
}

// The first argument of metricsFor is the orientation, and its second decides the tile width: 92
// at 1080 but 78 at 500. In the other orientation the columns do not drop below 4 even at a width
// of 200, and 900 gives 6.
TEST_F(AlchemyPageTest, TheGridColumnsFollowTheWidthAndOrientation) {
  EXPECT_EQ(AlchemyGridView::columnsFor(AlchemyGridView::metricsFor(true, 1080), 1920), 14);
  EXPECT_EQ(AlchemyGridView::metricsFor(true, 1080).tileWidth, 92);
  EXPECT_EQ(AlchemyGridView::metricsFor(true, 500).tileWidth, 78);
  EXPECT_EQ(AlchemyGridView::columnsFor(AlchemyGridView::metricsFor(false, 400), 400), 4);
  EXPECT_EQ(AlchemyGridView::columnsFor(AlchemyGridView::metricsFor(false, 400), 900), 6);
  EXPECT_EQ(AlchemyGridView::columnsFor(AlchemyGridView::metricsFor(false, 400), 200), 4);
}

}  // namespace
