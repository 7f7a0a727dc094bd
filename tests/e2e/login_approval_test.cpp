// Approving a sign-in on another device by number matching, in the real application against the
// stand-in server: the dialog and its buttons, the answer the server gets and the text shown for
// each outcome, and requests that arrive before any screen exists.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/auth/login_approval_routes.h"
#include "devserver/dev_server.h"
#include "navigation/login_request_navigation_controller.h"
#include "providers/auth/auth_provider.h"
#include "screens/auth/login_approve_scan_screen.h"
#include "services/auth/login_request_payload.h"
#include "services/notifications/push_notification_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "utils/json.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

constexpr qint64 kUserId = testing_support::kServedUserId;
const QString kPushPath = QStringLiteral("/auth/push-login-respond");

// The members are public because the table in EachOutcomeOfTheAnswerShowsItsText calls them
// through a LoginApprovalTest reference, which protected access would not allow from the derived
// test class.
class LoginApprovalTest : public ::testing::Test {
 public:
  void SetUp() override { serveAppFrom(server, app); }

  // The app stops while the server member still exists, and the static ApiConfig is reset so that
  // the next test does not start with this one's settings.
  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }

  // A failed ASSERT leaves only this helper, not the test that called it; the test's later steps
  // still run.
  void startSignedIn() {
    app.start();
    ASSERT_TRUE(runTask(
        app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  }

  // Puts the request into the server's store without HTTP and returns its challenge, the key for
  // answering it and for looking it up later with find().
  QString open(QList<int> numbers, int right) {
    return devserver::LoginApprovals::of(server).open(kUserId, std::move(numbers), right).challenge;
  }

  // The number dialog on screen, if one is open.
  DialogOverlay* dialog() const {
    // There is no window before the app has started, and waiting for a dialog must still be
    // possible then.
    if (!app.window) return nullptr;
    for (auto* overlay :
         app.window->findChildren<DialogOverlay*>(QStringLiteral("LoginNumberDialog"))) {
      // A dialog already answered can still be among the window's children; skipping it keeps a
      // second request in the same test from getting the first one's dialog.
      if (!overlay->isFinished()) return overlay;
    }
    return nullptr;
  }

  // The result of the wait is dropped: after a timeout this returns null, so callers check the
  // pointer before using it.
  DialogOverlay* waitForDialog() {
    waitUntil([this] { return dialog() != nullptr; });
    return dialog();
  }

  // The list keeps the order in which the buttons are found, so comparing it with the request's
  // numbers checks their order as well as their values.
  static QList<int> numbersShown(DialogOverlay* overlay) {
    QList<int> shown;
    for (auto* button : overlay->findChildren<QPushButton*>(QStringLiteral("loginNumber"))) {
      shown << button->text().toInt();
    }
    return shown;
  }

  // Returns null if no button has exactly this number as its text.
  static QPushButton* numberButton(DialogOverlay* overlay, int number) {
    for (auto* button : overlay->findChildren<QPushButton*>(QStringLiteral("loginNumber"))) {
      if (button->text() == QString::number(number)) return button;
    }
    return nullptr;
  }

  // An empty string means that no snack bar is up, which is what the waits for a text rely on. The
  // window must exist.
  QString snackBarText() const {
    SnackBar* bar = SnackBarHost::of(app.window.get())->current();
    return bar ? bar->text() : QString();
  }

  // Shows the dialog for the request, picks `number` and answers the text shown afterwards.
  QString answer(const QString& challenge, QList<int> numbers, int number) {
    // Without this, the text of an earlier answer would satisfy the wait below at once and be
    // returned as the new one.
    SnackBarHost::of(app.window.get())->hideCurrent();
    // Spawned rather than run to its end, because the click that answers the dialog comes only
    // further down.
    spawn(showLoginNumberDialog(challenge, numbers), QStringLiteral("test"));
    DialogOverlay* overlay = waitForDialog();
    // The markers in angle brackets match no expected text, so the comparison in the test fails
    // and names the step that went wrong.
    if (!overlay) return QStringLiteral("<no dialog>");
    QPushButton* button = numberButton(overlay, number);
    if (!button) return QStringLiteral("<no button>");
    button->click();
    waitUntil([this] { return !snackBarText().isEmpty(); });
    return snackBarText();
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(LoginApprovalTest, TheSignInPagesScannerOpensTheDialogOfTheRequestItReads) {
  startSignedIn();
  app.window->router()->push(QStringLiteral("/home/login-approve-scan"));
  auto* page = qobject_cast<LoginApproveScanScreen*>(app.topPage());
  ASSERT_NE(page, nullptr);
  // What the web's code carries, pasted as the page reads it.
  const auto paste = [&](const QString& text) {
    // Clears the last text, so that whatever is read after the paste was said because of it.
    SnackBarHost::of(app.window.get())->hideCurrent();
    QGuiApplication::clipboard()->setText(text);
    for (auto* button : page->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("Vložit ze schránky")) button->click();
    }
  };
  const struct {
    int pick;
    QString said;
  } picks[] = {{47, QStringLiteral("Přihlášení schváleno")},
               {83, QStringLiteral("Nesprávné číslo — přihlášení zamítnuto")}};
  for (const auto& p : picks) {
    // Each pick gets a request of its own, since an answered request cannot be answered again.
    // With 47 as the right number, picking 47 approves and picking 83 rejects.
    const QString challenge = open({12, 47, 83}, 47);
    paste(buildLoginRequestPayload(challenge, {12, 47, 83}));
    DialogOverlay* overlay = waitForDialog();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(numbersShown(overlay), (QList<int>{12, 47, 83}));
    numberButton(overlay, p.pick)->click();
    waitUntil([this] { return !snackBarText().isEmpty(); });
    EXPECT_EQ(snackBarText(), p.said);
    // The next paste should meet a page that has finished with the previous request.
    waitUntil([&] { return !page->isBusy(); });
  }

  // One number: no dialog, nothing said; another text: said to be no request.
  paste(buildLoginRequestPayload(open({5}, 5), {5}));
  // Once the page is idle, the queued events are run as well, so a dialog or text still on its way
  // would be seen by the checks.
  waitUntil([&] { return !page->isBusy(); });
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(snackBarText().isEmpty());
  paste(QStringLiteral("LES-1"));
  waitUntil([this] { return !snackBarText().isEmpty(); });
  EXPECT_EQ(snackBarText(), QStringLiteral("Tento QR kód není žádost o přihlášení."));
}

TEST_F(LoginApprovalTest, EachOutcomeOfTheAnswerShowsItsText) {
  startSignedIn();
  struct Case {
    const char* what;
    std::function<QString(LoginApprovalTest&)> run;
    QString expected;
  };
  // The cases share one app and one server and run in this order. The one that stops the server
  // has to stay last, because any case after it would get no answer either.
  const Case cases[] = {
      {"the right number",
       [](LoginApprovalTest& t) {
         return t.answer(t.open({12, 47, 83}, 47), {12, 47, 83}, 47);
       },
       QStringLiteral("Přihlášení schváleno")},
      {"a wrong number",
       [](LoginApprovalTest& t) {
         return t.answer(t.open({12, 47, 83}, 47), {12, 47, 83}, 83);
       },
       QStringLiteral("Nesprávné číslo — přihlášení zamítnuto")},
      {"a request answered before",
       [](LoginApprovalTest& t) {
         const QString challenge = t.open({3, 5}, 3);
         // The first answer uses up the request; only the text of the second is compared.
         t.answer(challenge, {3, 5}, 3);
         return t.answer(challenge, {3, 5}, 3);
       },
       QStringLiteral("Tuto žádost nelze schválit")},
      {"another user's request",
       [](LoginApprovalTest& t) {
         // The request belongs to the next user id, while the signed-in user answers it with its
         // right number. The refusal therefore comes from the owner, not from the number.
         const QString challenge =
             devserver::LoginApprovals::of(t.server).open(kUserId + 1, {1, 2}, 1).challenge;
         return t.answer(challenge, {1, 2}, 1);
       },
       QStringLiteral("Tuto žádost nelze schválit")},
      {"a server that does not answer",
       [](LoginApprovalTest& t) {
         const QString challenge = t.open({4, 9}, 4);
         t.server.stop();
         return t.answer(challenge, {4, 9}, 4);
       },
       QStringLiteral("Přihlášení se nepodařilo schválit")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(*this), c.expected) << c.what;
  }
}

TEST_F(LoginApprovalTest, TheServerGetsTheChosenNumberAndDecidesByIt) {
  startSignedIn();
  // Both requests have the same numbers and the same right one, 47, so only the picked number can
  // make their outcomes differ.
  const QString approved = open({12, 47, 83}, 47);
  const QString rejected = open({12, 47, 83}, 47);
  answer(approved, {12, 47, 83}, 47);
  answer(rejected, {12, 47, 83}, 12);
  Json body;
  // Later matches overwrite earlier ones, so the body left is that of the second answer: the
  // rejected challenge with number 12.
  for (const auto& request : server.requests()) {
    if (request.path == kPushPath) body = request.json().value_or(Json());
  }
  EXPECT_EQ(body.value("challenge", ""), rejected.toStdString());
  EXPECT_EQ(body.value("selectedNumber", 0), 12);
  EXPECT_EQ(devserver::LoginApprovals::of(server).find(approved)->status,
            devserver::DevLoginRequest::Status::approved);
  EXPECT_EQ(devserver::LoginApprovals::of(server).find(rejected)->status,
            devserver::DevLoginRequest::Status::rejected);
}

// The numbers are deliberately out of order, so a dialog that sorted them would fail the
// comparison.
TEST_F(LoginApprovalTest, TheDialogListsEveryNumberAndOnlyCancelOrANumberClosesIt) {
  startSignedIn();
  const QString challenge = open({5, 61, 17, 88, 23}, 17);
  // The count of POST requests at the end should start from zero here.
  server.clearRequests();

  // One number cannot be matched: nothing is shown and nothing sent.
  runTask(showLoginNumberDialog(challenge, {17}));
  QTest::qWait(50);
  EXPECT_EQ(dialog(), nullptr);

  spawn(showLoginNumberDialog(challenge, {5, 61, 17, 88, 23}), QStringLiteral("test"));
  DialogOverlay* overlay = waitForDialog();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->title(), QStringLiteral("Žádost o přihlášení"));
  EXPECT_EQ(numbersShown(overlay), (QList<int>{5, 61, 17, 88, 23}));

  // A click on the scrim beside the card leaves the question open.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
  // Nothing signals that a dialog stays open, so a short fixed wait gives a wrong close the time
  // to happen.
  QTest::qWait(50);
  EXPECT_EQ(dialog(), overlay);

  QAbstractButton* cancel = nullptr;
  for (auto* button : overlay->findChildren<QAbstractButton*>()) {
    if (button->text() == QStringLiteral("Zrušit")) cancel = button;
  }
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  // An answer sent wrongly on closing would reach the server a little later; the wait lets it
  // arrive before the requests are counted.
  QTest::qWait(100);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), kPushPath), 0);
  // Cancelling is not a rejection: the request stays open on the server.
  EXPECT_EQ(devserver::LoginApprovals::of(server).find(challenge)->status,
            devserver::DevLoginRequest::Status::pending);
}

// Requests that come before the window exists wait in the one slot (the newer one replaces the
// older) and are shown once after the sign-in; later requests are shown at once.
TEST_F(LoginApprovalTest, ARequestBeforeAnyScreenWaitsForTheSignIn) {
  // Both requests exist on the server before the app starts. The two calls below return without a
  // window, leaving only the newer request in the slot.
  const QString older = open({1, 2}, 1);
  const QString newer = open({31, 32, 33}, 32);
  runTask(showLoginNumberDialog(older, {1, 2}));
  runTask(showLoginNumberDialog(newer, {31, 32, 33}));
  ASSERT_TRUE(pendingLoginRequest());
  EXPECT_EQ(pendingLoginRequest()->challenge, newer);

  startSignedIn();
  DialogOverlay* overlay = waitForDialog();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(pendingLoginRequest());
  EXPECT_EQ(numbersShown(overlay), (QList<int>{31, 32, 33}));
  numberButton(overlay, 32)->click();
  ASSERT_TRUE(waitUntil([this] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(snackBarText(), QStringLiteral("Přihlášení schváleno"));
  // The replaced request was dropped on the device alone; the server never got an answer for it.
  EXPECT_EQ(devserver::LoginApprovals::of(server).find(older)->status,
            devserver::DevLoginRequest::Status::pending);

  // Shown once: a second look at the slot finds it empty.
  showPendingLoginRequestAfterFrameIfAny();
  QTest::qWait(100);
  EXPECT_EQ(dialog(), nullptr);

  // A request pushed while signed in is shown straight away, whatever screen is open.
  const QString later = open({70, 71}, 71);
  // The event is emitted on the app's own push service, so the path from the notification to the
  // dialog is covered without a real push.
  app.context->pushNotifications()->emitEvent(LoginRequestPushEvent{later, {70, 71}});
  overlay = waitForDialog();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(numbersShown(overlay), (QList<int>{70, 71}));
  // The text expected next is the same as the one already shown, so without hiding it the wait and
  // the comparison would pass on the old answer.
  SnackBarHost::of(app.window.get())->hideCurrent();
  numberButton(overlay, 71)->click();
  ASSERT_TRUE(waitUntil([this] { return !snackBarText().isEmpty(); }));
  EXPECT_EQ(snackBarText(), QStringLiteral("Přihlášení schváleno"));
}

}  // namespace
