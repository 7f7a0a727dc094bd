// What the whole application keeps when it is closed, and whom the user-switch question names: a
// game in play, and the result of a game just ended, are written before the event loop would run
// again, while the keyring answers only on that loop; and the question names the owner of the
// queued changes, at a first switch as after "Odhlásit se".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/arcade/arcade_records.h"
#include "models/qorm_for_qt.h"
#include "navigation/router.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/words/word_keyboard.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

// Named: the application tests share unity batches, and their file-local names would meet.
namespace account_close_test {

class AccountCloseAndSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLifecycleSource::install(&lifecycle);
    serveAppFrom(x, app);
    for (const auto& [id, name] : {std::pair{8, "petr"}, std::pair{9, "olga"}}) {
      devserver::DevUser user;
      user.id = id;
      user.username = QString::fromLatin1(name);
      user.groupId = 3;
      user.groupName = QStringLiteral("Vedoucí");
      user.email = user.username + QStringLiteral("@orvik.test");
      x.store().addUser(user, QStringLiteral("heslo"), 100);
    }
  }

  void TearDown() override {
    app.stop();
    AppLifecycleSource::install(nullptr);
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }

  void signIn(const char* name, const char* password) {
    ASSERT_TRUE(runTask(auth()->login(QString::fromLatin1(name), QString::fromUtf8(password)),
                        std::chrono::seconds(60)));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
    SyncProvider* sync = app.registry->read<SyncProvider>();
    ASSERT_TRUE(waitUntil([sync] { return sync->status() != SyncStatus::syncing; }, 30000));
  }

  ArcadeGamePage* openMinesweeper() {
    app.window->router()->push(QStringLiteral("/home/games/minesweeper"));
    auto* page = app.waitForPage<ArcadeGamePage>();
    if (page) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }, 30000));
    }
    return page;
  }

  QAbstractButton* visibleButton(const char* name) const {
    for (auto* button : app.window->findChildren<QAbstractButton*>()) {
      if (button->objectName() == QLatin1String(name) && button->isVisible()) return button;
    }
    return nullptr;
  }

  QString switchQuestionText() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (overlay->isFinished() || overlay->objectName() != QLatin1String("userSwitchDialog"))
        continue;
      if (auto* text = overlay->findChild<QLabel*>(QStringLiteral("userSwitchMessage")))
        return text->text();
    }
    return {};
  }

  void answer(const QString& text) {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (overlay->isFinished() || overlay->objectName() != QLatin1String("userSwitchDialog"))
        continue;
      for (auto* button : overlay->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
          button->click();
          return;
        }
      }
    }
    FAIL() << "no button " << text.toStdString();
  }

  // A diary change queued by the signed-in user, whose session then ends as an expired one does.
  void queueAndExpire(const char* note) {
    // The dashboard's first loads have been answered: none of them ends in a late 401 that would
    // sign the next account out.
    ASSERT_TRUE(waitUntil(
        [this] {
          return x.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/event")) > 0;
        },
        30000));
    DataProvider* data = app.registry->read<DataProvider>();
    runTask(data->addPendingEvent(createPendingEvent(QString::fromLatin1(note), {20}, 1)));
    runTask(auth()->logout());
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  }

  FakeAppLifecycle lifecycle;
  devserver::DevServer x;
  AppHarness app;
};

TEST_F(AccountCloseAndSwitchTest, AGameInPlaySurvivesACloseWhileTheKeyringAnswersOnlyOnTheLoop) {
  app.start();
  signIn("jana", "jana-heslo");
  if (HasFatalFailure()) return;
  ArcadeGamePage* page = openMinesweeper();
  ASSERT_NE(page, nullptr);
  page->startNewGame();
  ASSERT_TRUE(page->isPlaying());

  // The close: the application is detached, and no event loop runs before the process ends.
  app.secure.setLatency(std::chrono::milliseconds(200));
  lifecycle.set(AppLifecycleState::detached);
  app.stop();
  app.secure.setLatency(std::chrono::milliseconds(0));

  // Started again, the same game offers to go on.
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  app.window->router()->push(QStringLiteral("/home/games/minesweeper"));
  ASSERT_NE(app.waitForPage<ArcadeGamePage>(), nullptr);
  EXPECT_TRUE(waitUntil([this] { return visibleButton("arcadeResumeContinue") != nullptr; }));
}

TEST_F(AccountCloseAndSwitchTest, AResultSurvivesACloseRightAfterTheLastMove) {
  app.start();
  signIn("jana", "jana-heslo");
  if (HasFatalFailure()) return;
  app.window->router()->push(QStringLiteral("/home/games/hangman"));
  auto* page = app.waitForPage<ArcadeGamePage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }, 30000));
  if (!page->isPlaying()) page->startNewGame();
  ASSERT_TRUE(page->isPlaying());
  auto* keyboard = page->findChild<WordKeyboard*>();
  ASSERT_NE(keyboard, nullptr);
  ASSERT_TRUE(waitUntil([keyboard] { return keyboard->keyRect(QStringLiteral("A")).isValid(); }));

  // Every letter until the game ends; then the window closes with no event loop run after.
  app.secure.setLatency(std::chrono::milliseconds(200));
  for (const QStringList& row : WordKeyboard::hangmanRows()) {
    for (const QString& letter : row) {
      if (!page->isPlaying()) break;
      QTest::mouseClick(keyboard, Qt::LeftButton, {}, keyboard->keyRect(letter).center().toPoint());
    }
  }
  ASSERT_FALSE(page->isPlaying());
  app.stop();
  app.secure.setLatency(std::chrono::milliseconds(0));

  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  int stored = 0;
  for (const auto& result :
       openedBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox)->values()) {
    if (result && result->game == QLatin1String("hangman")) ++stored;
  }
  EXPECT_EQ(stored, 1);
}

TEST_F(AccountCloseAndSwitchTest, TheQuestionNamesTheOwnerOfTheChangesAtEverySwitch) {
  app.start();
  signIn("jana", "jana-heslo");
  if (HasFatalFailure()) return;
  queueAndExpire("Janina");
  if (HasFatalFailure()) return;

  // A first switch: jana's change, petr signing in.
  signIn("petr", "heslo");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([this] { return !switchQuestionText().isEmpty(); }));
  EXPECT_TRUE(switchQuestionText().contains(QStringLiteral("uživatele jana")))
      << switchQuestionText().toStdString();
  answer(QStringLiteral("Odhlásit se"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));

  // After the keep the change is still jana's, whoever signs in next, and after a restart too.
  signIn("olga", "heslo");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([this] { return !switchQuestionText().isEmpty(); }));
  EXPECT_TRUE(switchQuestionText().contains(QStringLiteral("uživatele jana")))
      << switchQuestionText().toStdString();
  EXPECT_FALSE(switchQuestionText().contains(QStringLiteral("uživatele petr")));
  app.stop();
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  ASSERT_TRUE(waitUntil([this] { return !switchQuestionText().isEmpty(); }));
  EXPECT_TRUE(switchQuestionText().contains(QStringLiteral("uživatele jana")))
      << switchQuestionText().toStdString();
}

}  // namespace account_close_test
