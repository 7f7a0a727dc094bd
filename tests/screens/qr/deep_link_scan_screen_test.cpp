// The checkpoint link's page: one submission after the first frame with the code as the link
// gave it, the waiting, failed and answered views, "Try again", and a page closed while waiting.

#include "screens/qr/deep_link_scan_screen.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPushButton>

#include "screens/screen_window_env.h"
#include "utils/change_notifier.h"

namespace {

// Drives the link's page in a window, with its scan service replaced by a coroutine that a test
// can keep waiting. openLink hands the page a service that records the code and then suspends
// while `holding` is set. answerWith stores an answer, lifts the hold and wakes the coroutine, and
// the test then waits for the page's view to change. The hold stays lifted after that, so a test
// must call hold() before the next submission whose waiting view it wants to see.
struct FakeLinkScans {
  QStringList sent;
  std::optional<QrScanResult> answer;
  bool holding = true;
  ChangeNotifier released;

  QCoro::Task<std::optional<QrScanResult>> scan(QString code) {
    // Recorded before the first suspension, so the size of `sent` shows that a submission has
    // begun even while its answer is held back.
    sent << code;
    while (holding) co_await qCoro(&released, &ChangeNotifier::changed);
    // Reads the member on resuming, so an answer set during the wait is the one returned. It is
    // copied, not moved, and therefore serves later calls too.
    co_return answer;
  }
  void answerWith(std::optional<QrScanResult> result) {
    // The answer and the flag are set before the notification: a woken coroutine checks `holding`
    // again and would go back to waiting if it were still true.
    answer = std::move(result);
    holding = false;
    released.notifyListeners();
  }
  void hold() { holding = true; }
};

class DeepLinkScanScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    // The page the link opened over, so that the link's page can be closed.
    navigator->push(new QWidget, QStringLiteral("/home"));
    showWindow();
  }
  void TearDown() override { closeWindow(); }

  // The returned pointer is good only while the page is on the navigator. Closing the page deletes
  // it, so a test that goes on after that needs a QPointer.
  DeepLinkScanScreen* openLink(const QString& code) {
    DeepLinkScanScreen::Services services;
    auto* scans = fake.get();
    services.scan = [scans](QString c) { return scans->scan(std::move(c)); };
    auto* screen = new DeepLinkScanScreen(code, std::move(services));
    navigator->push(screen, QStringLiteral("/home/qr-scan/") + code);
    return screen;
  }

  // The page's button `text` once it is shown (a rebuilt view shows its buttons after the event).
  static QAbstractButton* shownButton(QWidget* screen, const QString& text) {
    QAbstractButton* found = nullptr;
    // The predicate stores each lookup in `found`, so a timeout leaves null there and callers have
    // to check it before clicking.
    screen_test::waitFor([&] { return (found = screen_test::button(screen, text)) != nullptr; });
    return found;
  }

  static QString status(DeepLinkScanScreen* screen) {
    auto* label = screen->findChild<QLabel*>(QStringLiteral("linkScanStatus"));
    // A view without this label gives an empty string, so a comparison fails with a readable
    // message instead of crashing.
    return label ? label->text() : QString();
  }

  // Shared with the coroutines a test leaves waiting, which may outlive the fixture's pages.
  std::shared_ptr<FakeLinkScans> fake = std::make_shared<FakeLinkScans>();
};

TEST_F(DeepLinkScanScreenTest, SendsTheCodeOnceAsTheLinkGaveItAndTriesAgainAfterAFailure) {
  DeepLinkScanScreen* screen = openLink(QStringLiteral("les-1"));
  EXPECT_TRUE(fake->sent.isEmpty());  // not before the first frame
  // Asserted rather than expected, because first() on the next line must not be called on an empty
  // list.
  ASSERT_TRUE(screen_test::waitFor([&] { return fake->sent.size() == 1; }));
  EXPECT_EQ(fake->sent.first(), QStringLiteral("les-1"));  // lower case stays
  EXPECT_EQ(screen->view(), DeepLinkScanScreen::View::waiting);
  EXPECT_EQ(status(screen), QStringLiteral("Zpracování QR kódu…"));

  // nullopt stands for no answer at all and leads to the failed view. A refusal is a QrScanResult
  // of its own.
  fake->answerWith(std::nullopt);
  ASSERT_TRUE(
      screen_test::waitFor([&] { return screen->view() == DeepLinkScanScreen::View::failed; }));
  EXPECT_EQ(status(screen), QStringLiteral("Nepodařilo se odeslat sken. Zkontroluj připojení."));

  // Without a new hold the second submission would be answered at once, and the waiting view
  // checked below could be gone already.
  fake->hold();
  QAbstractButton* again = shownButton(screen, QStringLiteral("Zkusit znovu"));
  ASSERT_NE(again, nullptr);
  again->click();
  // One submission from opening the page and one from the click make two.
  ASSERT_TRUE(screen_test::waitFor([&] { return fake->sent.size() == 2; }));
  EXPECT_EQ(screen->view(), DeepLinkScanScreen::View::waiting);
  EXPECT_EQ(status(screen), QStringLiteral("Zpracování QR kódu…"));
  fake->answerWith(std::nullopt);
  ASSERT_TRUE(
      screen_test::waitFor([&] { return screen->view() == DeepLinkScanScreen::View::failed; }));
  EXPECT_EQ(fake->sent.size(), 2);
}

TEST_F(DeepLinkScanScreenTest, ShowsThePointsOrTheRefusalAsThisPageWordsIt) {
  // No points are set on the result, which is why the page is expected to say "+0 bodů".
  QrScanResult accepted;
  accepted.bAccepted = true;
  accepted.sLabel = QStringLiteral("Posed");
  DeepLinkScanScreen* screen = openLink(QStringLiteral("LES-3"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !fake->sent.isEmpty(); }));
  fake->answerWith(accepted);
  ASSERT_TRUE(
      screen_test::waitFor([&] { return screen->view() == DeepLinkScanScreen::View::accepted; }));
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("linkScanPoints"))->text(),
            QStringLiteral("+0 bodů"));
  EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("linkScanCheck")), nullptr);
  QAbstractButton* ok = shownButton(screen, QStringLiteral("OK"));
  ASSERT_NE(ok, nullptr);
  ok->click();
  // OK takes the page off the navigator. Only the address is compared, the page itself is not read
  // again.
  ASSERT_TRUE(screen_test::waitFor([&] { return navigator->topPage() != screen; }));

  // A reason without a wording of its own and a missing reason share the general message, while
  // "duplicate" and "game_ended" each have their own.
  const struct {
    std::optional<QString> reason;
    const char* message;
  } refusals[] = {
      {QStringLiteral("checkpoint_disabled"), "Sken nebyl přijat."},
      {std::nullopt, "Sken nebyl přijat."},
      {QStringLiteral("duplicate"), "Toto stanoviště jsi už naskenoval/a."},
      {QStringLiteral("game_ended"), "Hra už skončila."},
  };
  for (const auto& r : refusals) {
    QrScanResult refused;
    // Only the reason is filled in. bAccepted keeps its default, which the page is expected to
    // take as a refusal.
    refused.sReason = r.reason;
    // The answer before this one lifted the hold, so it is set again before the page opens and
    // submits.
    fake->hold();
    DeepLinkScanScreen* page = openLink(QStringLiteral("X"));
    ASSERT_TRUE(screen_test::waitFor([&] {
      return fake->sent.size() > 0 && page->view() == DeepLinkScanScreen::View::waiting;
    }));
    fake->answerWith(refused);
    ASSERT_TRUE(
        screen_test::waitFor([&] { return page->view() == DeepLinkScanScreen::View::refused; }));
    EXPECT_EQ(status(page), QString::fromUtf8(r.message)) << r.message;
    // Closes this round's page, so that the next one opens over the home page again.
    navigator->maybePop();
  }
}

TEST_F(DeepLinkScanScreenTest, APageClosedWhileWaitingIsNotTouchedByTheLateAnswer) {
  DeepLinkScanScreen* screen = openLink(QStringLiteral("LES-2"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !fake->sent.isEmpty(); }));
  // Turns null when the page is destroyed, which the plain pointer could not show.
  QPointer<DeepLinkScanScreen> page(screen);
  navigator->maybePop();
  // Deferred deletions are sent explicitly, because processEvents() alone does not deliver them
  // outside a running event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The page has to be gone before the answer is given, otherwise the coroutine would resume with
  // the page still alive and the test would prove nothing.
  ASSERT_TRUE(screen_test::waitFor([&] { return page.isNull(); }));
  fake->answerWith(std::nullopt);  // under ASan, a touch of the gone page fails here
  QCoreApplication::processEvents();
  EXPECT_EQ(fake->sent.size(), 1);
}

}  // namespace
