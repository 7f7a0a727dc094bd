// The page for approving a web sign-in by its QR code, reached from its route: title, hint in both
// languages, the ways to read a code, and what a read code leads to.

#include "screens/auth/login_approve_scan_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QThreadPool>

#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/camera_scanner/camera_source.h"
#include "platform/camera_scanner/fake_camera_source.h"
#include "platform/devices/module/qt_device_module.h"
#include "screens/screen_window_env.h"
#include "services/auth/login_request_payload.h"
#include "utils/qr_code_image.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/snack_bar.h"

namespace {

// Walks the labels at any depth below root and keeps the non-empty texts. Visibility is not
// checked, so a match proves that the label exists with that text, not that the user sees it.
QStringList approveScanLabels(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

class LoginApproveScanScreenTest : public ::testing::Test {
 protected:
  // The locale is shared by the whole process and the language test ends in English; without the
  // reset, later tests that look up Czech texts would not find them.
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(LoginApproveScanScreenTest, ShowsTheHintInTheActiveLanguageAndFollowsAChange) {
  const struct {
    const char* locale;
    QString title;
    QString hint;
  } cases[] = {
      {"cs", QStringLiteral("Přihlásit přes QR"),
       QStringLiteral("Naskenujte QR kód zobrazený na webu pro schválení přihlášení.")},
      {"en", QStringLiteral("Sign in via QR"),
       QStringLiteral("Scan the QR code shown on the web to approve the sign-in.")},
  };
  // Built once, before the loop, so the second case checks that an open screen retranslates
  // itself, not merely that a new one starts in English.
  LoginApproveScanScreen screen;
  for (const auto& c : cases) {
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    // The application hands the change on to its windows in a second posted event.
    QApplication::processEvents();
    QApplication::processEvents();
    auto* scaffold = screen.findChild<CollapsibleHeaderScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    EXPECT_EQ(scaffold->title(), c.title) << c.locale;
    EXPECT_TRUE(approveScanLabels(&screen).contains(c.hint)) << c.locale;
  }
}

TEST_F(LoginApproveScanScreenTest, TheRouteOpensTheScreenWithItsWaysToReadACode) {
  AppNavigator navigator;
  navigator.resize(400, 700);
  AppRouter router(&navigator, appRoutes(), {}, {}, {});
  router.go(QStringLiteral("/home/login-approve-scan"));
  QApplication::processEvents();
  auto* screen = qobject_cast<LoginApproveScanScreen*>(navigator.topPage());
  ASSERT_NE(screen, nullptr);
  navigator.show();
  QApplication::processEvents();
  // No camera here: the crossed-out camera, and the picture and the clipboard to read from.
  EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noCameraIcon")), nullptr);
  QStringList shown;
  for (auto* button : screen->findChildren<QAbstractButton*>()) {
    // The back button is recognised by its Czech accessible name, so this filter holds only while
    // the locale is "cs". isVisibleTo leaves out buttons the screen has built but keeps hidden.
    if (!button->isVisibleTo(screen) || button->accessibleName() == QStringLiteral("Zpět"))
      continue;
    shown << button->text();
  }
  // Sorted so that the comparison does not depend on the order in which the buttons were created.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Načíst z obrázku…"),
                                QStringLiteral("Vložit ze schránky")}));
}

class LoginApproveScanReadingTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    // A plain page goes in first, so the screen under test is pushed on top of another page, as it
    // is when reached from the settings.
    navigator->push(new QWidget, QStringLiteral("/home/settings"));
    showWindow();
  }
  void TearDown() override { closeWindow(); }

  // Builds the screen on services the test can watch: the device module's real QR decoder, a fake
  // camera if asked for, and an approve step that records the request instead of opening a dialog.
  // Without a camera the factory is left unset, which is the state with the crossed-out camera.
  LoginApproveScanScreen* openScreen(bool withCamera) {
    LoginApproveScanScreen::Services services;
    services.reader.decode = [](const QImage& image) {
      return qtDeviceModule().decodeQrCode(image);
    };
    if (withCamera) {
      services.reader.camera = [this] {
        auto source = std::make_unique<FakeCameraSource>();
        // The raw pointer is taken before the unique_ptr is handed over. From then on the receiver
        // owns the source, so camera may be used only while that source is alive.
        camera = source.get();
        return source;
      };
    }
    // The parameters are taken by value because this lambda is a coroutine: copies live in its
    // frame, where references could outlast what they refer to. It finishes at once, so the screen
    // sees an approval that ended without error.
    services.approve = [this](QString challenge, QList<int> numbers) -> QCoro::Task<void> {
      asked << LoginRequestPayload{challenge, numbers};
      co_return;
    };
    auto* screen = new LoginApproveScanScreen(std::move(services));
    navigator->push(screen, QStringLiteral("/home/login-approve-scan"));
    return screen;
  }

  QList<LoginRequestPayload> asked;
  FakeCameraSource* camera = nullptr;
};

TEST_F(LoginApproveScanReadingTest, ARequestOpensItsDialogAndOtherTextSaysItIsNone) {
  LoginApproveScanScreen* screen = openScreen(false);
  const struct {
    const char* clipboard;
    std::optional<LoginRequestPayload> asked;
    const char* message;
  } cases[] = {
      {"login:c1|12,47,83", LoginRequestPayload{"c1", {12, 47, 83}}, ""},
      // One number: the dialog is asked and shows nothing (its own rule).
      {"login:c2|5", LoginRequestPayload{"c2", {5}}, ""},
      {"LES-1", std::nullopt, "Tento QR kód není žádost o přihlášení."},
      {"https://camp.example/qr/x9", std::nullopt, "Tento QR kód není žádost o přihlášení."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clipboard);
    // What the previous case left is removed first. The last two cases expect the same message, so
    // an old snack bar would let the last one pass without the screen having said anything.
    asked.clear();
    SnackBarHost::of(window.get())->hideCurrent();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    screen_test::button(screen, QStringLiteral("Vložit ze schránky"))->click();
    // Reading the clipboard may end after the click returns; the checks below would otherwise look
    // at the state before the text was judged.
    ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isBusy(); }));
    QApplication::processEvents();
    if (c.asked) {
      ASSERT_EQ(asked.size(), 1);
      EXPECT_EQ(asked.first(), *c.asked);
    } else {
      EXPECT_TRUE(asked.isEmpty());
    }
    EXPECT_EQ(snackBarText(), QString::fromUtf8(c.message));
  }
}

TEST_F(LoginApproveScanReadingTest, TheCameraReadsTheRequestOnce) {
  LoginApproveScanScreen* screen = openScreen(true);
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("noCameraIcon")), nullptr);
  // The condition reads camera on its first check, so the screen must have called the camera
  // factory by the time openScreen returns.
  ASSERT_TRUE(screen_test::waitFor([&] { return camera->isActive(); }));
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(Qt::white);
  {
    // The inner block ends the painter before the frame is used: a QImage should not be handed on
    // while a painter is still active on it. The white fill gives the code the light margin that
    // QR readers need.
    QPainter painter(&frame);
    painter.drawImage(QPoint(400, 100),
                      qr_code_image::render(QStringLiteral("login:web7|3,8,21"), 480));
  }
  // The frame is shown again at each check until a request arrives, so the test does not depend on
  // one particular frame being picked up.
  ASSERT_TRUE(screen_test::waitFor([&] {
    camera->show(frame);
    return !asked.isEmpty();
  }));
  // The code stays in view after it was read, as it does when a user keeps the phone still. These
  // frames must not lead to a second request.
  for (int i = 0; i < 5; ++i) {
    camera->show(frame);
    QApplication::processEvents();
  }
  // Decoding that still runs on the global pool is waited for, and the events it posted are then
  // delivered. Counting earlier could miss a second request that was still on its way.
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked.first(), (LoginRequestPayload{"web7", {3, 8, 21}}));
}

}  // namespace
