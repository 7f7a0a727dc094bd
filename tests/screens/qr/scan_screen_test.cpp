// The scan screen of one game: a typed, pasted or pictured code takes one road to the server; an
// answer opens the result sheet, none queues the scan or tells of the clock; and one submission
// at a time, whatever its source.

#include "screens/qr/scan_screen.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "l10n/app_localizations.h"
#include "platform/camera_scanner/camera_source.h"
#include "platform/camera_scanner/fake_camera_source.h"
#include "platform/camera_scanner/frame_scanner.h"
#include "platform/devices/module/qt_device_module.h"
#include "screens/screen_window_env.h"
#include "support/virtual_waits.h"
#include "utils/change_notifier.h"
#include "utils/qr_code_image.h"
#include "widgets/attachments/media_pickers.h"
#include "widgets/qr/camera_scan_view.h"
#include "widgets/qr/qr_scan_result_sheet.h"

namespace {

// The holder's two calls as the screen sees them: what was sent, and answers the test sets.
struct FakeQrScans {
  // Codes in the form and order the screen sent them, after its own trimming and change of case.
  QStringList sent;
  QStringList offline;
  // Stays empty until the offline road is taken.
  std::optional<bool> lastIsChain;
  // Empty means the server gave no answer, which is what drives the screen to the offline road.
  std::optional<QrScanResult> answer;
  // What the offline road returns: empty when the scan was queued, or the difference that made it
  // refuse.
  std::optional<std::chrono::milliseconds> clockDifference;
  // While true, scans stay suspended, which keeps the screen submitting for as long as a test
  // needs.
  bool holding = false;
  ChangeNotifier released;

  // The code is recorded before the wait, so a test sees it while the scan still hangs. `answer`
  // is read after the wait, so it may be set meanwhile.
  QCoro::Task<std::optional<QrScanResult>> scan(QString code) {
    sent << code;
    while (holding) co_await qCoro(&released, &ChangeNotifier::changed);
    co_return answer;
  }
  // Meant for between scans: it clears `holding` without a signal, so a scan already suspended
  // would not wake.
  void reset() {
    sent.clear();
    offline.clear();
    lastIsChain.reset();
    answer.reset();
    clockDifference.reset();
    holding = false;
  }
  // The flag has to drop before the signal, or the woken loop would find it still set and wait
  // again.
  void release() {
    holding = false;
    released.notifyListeners();
  }
};

// Stands in for the file dialog: an image choice is answered at once with whatever `path` holds
// when the button is clicked.
class FakeScanPicker : public MediaPicker {
 public:
  std::optional<QString> path;
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override { co_return path; }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override { co_return std::nullopt; }
};

// Points can be left empty to see what the sheet makes of an accepted scan without any.
QrScanResult acceptedScan(std::optional<qint64> points = 10) {
  QrScanResult r;
  r.bAccepted = true;
  r.nPointsAwarded = points;
  r.sLabel = QStringLiteral("Studánka");
  return r;
}

// Runs the real screen in a real window, with the server, file dialog, camera and sheet timer
// replaced. Only the decoding of pictures is the real thing, wrapped in counters.
class ScanScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    // The game's page the scan screen was opened from.
    navigator->push(new QWidget, QStringLiteral("/home/games/qr/4"));
    showWindow();
  }
  // Ten virtual seconds are more than the five a sheet waits. The events are run while the window
  // still stands, so whatever the timers wake can finish before it closes.
  void TearDown() override {
    // The sheets' close timers still waiting run out (and find their sheets gone).
    waits.advance(std::chrono::seconds(10));
    QCoreApplication::processEvents();
    closeWindow();
  }

  // Opens game 4 above the page pushed in SetUp. Without `withCamera` the camera service stays
  // unset, which is how the screen learns that there is none.
  ScanScreen* openScreen(QString mode = QStringLiteral("free"), bool withCamera = false) {
    QrGame game;
    game.nId = 4;
    game.sName = QStringLiteral("Lesní stezka");
    game.sMode = std::move(mode);
    ScanScreen::Services services;
    services.scan = [this](QString code, std::optional<double>, std::optional<double>) {
      return fake.scan(std::move(code));
    };
    services.handleOfflineScan =
        [this](QString code, bool isChain, qint64, std::optional<double>,
               std::optional<double>) -> QCoro::Task<std::optional<std::chrono::milliseconds>> {
      fake.offline << code;
      fake.lastIsChain = isChain;
      co_return fake.clockDifference;
    };
    // The sheet waits on the virtual clock, so its closing happens when a test calls `advance()`
    // and costs no real time.
    services.sheet.closeWait = [this](std::chrono::milliseconds d) { return waits.wait(d); };
    // Captures its own share of the counters and not the fixture, because a decode runs on a
    // worker thread and may finish after the page, or even the test, is over.
    services.reader.decode = [counts = decodeCounts](const QImage& image) {
      ++counts->all;
      // A picture decoded on the application's thread would freeze the page, so these are counted
      // apart.
      if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++counts->onUiThread;
      return qtDeviceModule().decodeQrCode(image);
    };
    // A borrowed pointer: the picker is a member of the fixture and outlasts the screen, which is
    // gone by the end of TearDown.
    services.reader.picker = &picker;
    if (withCamera) {
      services.reader.camera = [this] {
        auto source = std::make_unique<FakeCameraSource>();
        // Kept so tests can feed frames; the source itself belongs to whoever asked for it and
        // must not be used after that screen is gone.
        camera = source.get();
        return source;
      };
    }
    auto* screen = new ScanScreen(game, std::nullopt, std::move(services));
    navigator->push(screen, QStringLiteral("/home/games/qr/4/scan"));
    return screen;
  }

  // Replaces whatever the field held and submits with the Return key, not with the button.
  void type(ScanScreen* screen, const QString& text) {
    screen->codeField()->setText(text);
    QTest::keyClick(screen->codeField(), Qt::Key_Return);
  }

  // Looks only in the topmost overlay and gives null when there is none or when it holds another
  // kind of sheet, so it can be polled.
  template <class Sheet>
  Sheet* sheet() {
    ModalOverlay* top = overlay();
    return top ? top->findChild<Sheet*>() : nullptr;
  }

  // Atomic because worker threads add to them while the test reads them.
  struct DecodeCounts {
    std::atomic<int> all{0};
    std::atomic<int> onUiThread{0};
  };
  std::shared_ptr<DecodeCounts> decodeCounts = std::make_shared<DecodeCounts>();
  FakeCameraSource* camera = nullptr;
  FakeQrScans fake;
  FakeScanPicker picker;
  testing_support::VirtualWaits waits;
};

// The format is checked before anything is sent. The text is left as typed so it can be corrected,
// and the screen is not left busy.
TEST_F(ScanScreenTest, ACodeThatIsNoneStaysInTheFieldAndNothingIsSent) {
  ScanScreen* screen = openScreen();
  type(screen, QStringLiteral("ab 12"));
  EXPECT_EQ(snackBarText(), QStringLiteral("Neplatný formát kódu"));
  EXPECT_EQ(screen->codeField()->text(), QStringLiteral("ab 12"));
  EXPECT_TRUE(fake.sent.isEmpty());
  EXPECT_FALSE(screen->isBusy());
}

// Also shows the clean-up of typed text: " les-1 " goes out as "LES-1". The field is emptied only
// once the sheet has been closed, and a scan that got an answer must not be queued as well.
TEST_F(ScanScreenTest, AnAnswerOpensTheSheetAndThenTheFieldIsEmpty) {
  ScanScreen* screen = openScreen();
  fake.answer = acceptedScan();
  type(screen, QStringLiteral(" les-1 "));
  ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
  EXPECT_EQ(fake.sent, QStringList{QStringLiteral("LES-1")});
  EXPECT_FALSE(screen->codeField()->text().isEmpty());  // until the sheet closes
  QAbstractButton* go = screen_test::button(overlay(), QStringLiteral("Pokračovat"));
  ASSERT_NE(go, nullptr);
  go->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return screen->codeField()->text().isEmpty(); }));
  EXPECT_FALSE(screen->isBusy());
  EXPECT_TRUE(fake.offline.isEmpty());
}

// The scan goes out first in every case and gets no answer; what `handleOfflineScan` returns then
// picks the message. Empty means queued, even in a chain game; a difference means refused because
// of the clock.
TEST_F(ScanScreenTest, WithoutAnAnswerTheScanIsQueuedOrTheClockIsNamed) {
  // The last difference is 419,000 ms, or 6 minutes 59 seconds, and the message says 6: whole
  // minutes are counted, with no rounding up.
  const struct {
    const char* mode;
    std::optional<std::chrono::milliseconds> difference;
    const char* message;
    bool warning;
  } cases[] = {
      {"free", std::nullopt, "Sken uložen offline, synchronizuje se po připojení", true},
      {"chain", std::nullopt, "Sken uložen offline, synchronizuje se po připojení", true},
      {"chain", std::chrono::milliseconds(6 * 60'000 + 59'000),
       "Čas tvého telefonu se liší od serveru o 6 minut.\n\nV řetězové stopované to nelze povolit "
       "— uprav si čas v nastavení zařízení a zkus znovu.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Leaves `answer` empty, so each case takes the offline road again with nothing carried over.
    fake.reset();
    fake.clockDifference = c.difference;
    ScanScreen* screen = openScreen(QString::fromLatin1(c.mode));
    type(screen, QStringLiteral("les-2"));
    // The offline call is recorded before the screen has dealt with its result, so both conditions
    // are needed.
    ASSERT_TRUE(screen_test::waitFor([&] { return !fake.offline.isEmpty() && !screen->isBusy(); }));
    EXPECT_EQ(fake.offline, QStringList{QStringLiteral("LES-2")});
    EXPECT_EQ(fake.lastIsChain, QLatin1String(c.mode) == QLatin1String("chain"));
    EXPECT_EQ(snackBarText(), QString::fromUtf8(c.message));
    SnackBar* bar = SnackBarHost::of(window.get())->current();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->options().variant == SnackBarVariant::Warning, c.warning);
    // The field is emptied for the refused scan too, not only for the queued one.
    EXPECT_TRUE(screen->codeField()->text().isEmpty());
    // Back to the game's page, so the next case opens a fresh screen with its own mode.
    navigator->maybePop();
  }
}

// Tries Enter at three moments: while the scan waits for the server, under the open sheet, and
// while an offline scan is still held. One code may leave the screen once in each round.
TEST_F(ScanScreenTest, ASecondEnterWhileTheFirstRunsIsIgnored) {
  ScanScreen* screen = openScreen();
  fake.holding = true;
  fake.answer = acceptedScan();
  type(screen, QStringLiteral("LES-1"));
  // Holds as soon as the key press returns, with no wait: a second key press could otherwise slip
  // in between.
  ASSERT_TRUE(screen->isSubmitting());
  // The disabled button stops only clicks. Enter comes through the field, so the submission itself
  // has to refuse it.
  EXPECT_FALSE(screen->submitButton()->isEnabled());
  QTest::keyClick(screen->codeField(), Qt::Key_Return);  // Enter is not blocked by the field
  fake.release();
  ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
  // Under the sheet the field still holds the code: another Enter must not send it again.
  QTest::keyClick(screen->codeField(), Qt::Key_Return);
  // Gives a wrongly accepted second submission the chance to run before the codes are counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.sent, QStringList{QStringLiteral("LES-1")});

  // Offline the same: the first Enter's queueing is the only one.
  screen_test::button(overlay(), QStringLiteral("Pokračovat"))->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isBusy(); }));
  // Drops the answer, so the next code finds none and goes to the offline road.
  fake.reset();
  fake.holding = true;
  type(screen, QStringLiteral("LES-3"));
  QTest::keyClick(screen->codeField(), Qt::Key_Return);
  fake.release();
  ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isBusy() && !fake.offline.isEmpty(); }));
  EXPECT_EQ(fake.sent, QStringList{QStringLiteral("LES-3")});
  EXPECT_EQ(fake.offline, QStringList{QStringLiteral("LES-3")});
}

// Two sheets in turn: the first is closed by the clock, the second by its button while its timer
// is still running. Empty points are shown as "+0 pts".
TEST_F(ScanScreenTest, TheAcceptedSheetClosesItselfAfterFiveSecondsUnlessClosedBefore) {
  ScanScreen* screen = openScreen();
  fake.answer = acceptedScan(std::nullopt);
  // Set after the screen was opened; the sheet opens later and takes the language of that moment.
  AppLocalizations::setLocale(QStringLiteral("en"));
  type(screen, QStringLiteral("LES-1"));
  ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
  auto* accepted = sheet<QrAcceptedSheet>();
  auto* points = accepted->findChild<QLabel*>(QStringLiteral("qrPoints"));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->text(), QStringLiteral("+0 pts"));
  EXPECT_NE(accepted->findChild<QLabel*>(QStringLiteral("qrAcceptedCheck")), nullptr);
  // The answer carries no picture, so the sheet has only the check mark to show.
  EXPECT_EQ(accepted->picture(), nullptr);
  waits.advance(std::chrono::milliseconds(4900));
  QCoreApplication::processEvents();
  EXPECT_NE(sheet<QrAcceptedSheet>(), nullptr);
  // 4,900 + 100 ms makes exactly five seconds: the sheet was still there just before and must go
  // now.
  waits.advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(screen_test::waitFor([&] { return overlay() == nullptr && !screen->isBusy(); }));

  // Closed by "Continue" first: the timer's end later touches nothing (the sheet is gone).
  type(screen, QStringLiteral("LES-2"));
  ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
  screen_test::button(overlay(), QStringLiteral("Continue"))->click();
  ASSERT_TRUE(screen_test::waitFor([&] { return overlay() == nullptr && !screen->isBusy(); }));
  // Qt does not deliver deferred deletes from a bare `processEvents()` here, so they are sent by
  // hand. The sheet is then really destroyed when its timer ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  waits.advance(std::chrono::milliseconds(5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay(), nullptr);
}

// Needs no window or navigator, as the sheet is built from the reason alone. The last two rows
// share one general text, so a reason the app has not heard of still gets a message.
TEST(QrRejectedSheetTest, SaysWhatEachRefusalMeans) {
  const struct {
    const char* reason;
    const char* message;
  } cases[] = {
      {"duplicate", "Toto stanoviště jsi už naskenoval/a."},
      {"wrong_chain_order", "Ještě nejsi na řadě! Najdi nejdřív předchozí stanoviště."},
      {"out_of_range", "Jsi příliš daleko od stanoviště. Přejdi blíž."},
      {"game_not_active", "Hra ještě nezačla."},
      {"game_ended", "Hra už skončila."},
      {"unknown_code", "Tento QR kód nepatří k žádné aktivní hře."},
      {"checkpoint_disabled", "Toto stanoviště bylo vyřazeno (poškozený QR kód)."},
      {"unknown", "Sken nebyl přijat."},
      {"something_new", "Sken nebyl přijat."},
  };
  for (const auto& c : cases) {
    QrRejectedSheet sheet{QString::fromLatin1(c.reason)};
    auto* message = sheet.findChild<QLabel*>(QStringLiteral("qrRejectedMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString::fromUtf8(c.message)) << c.reason;
  }
}

// ---- Codes in pictures ----

// A camera's view of a printed code: `text` drawn as a QR code, turned by 17°, a quarter of its
// size, blurred and noised, off-centre in a noisy 1280 × 720 frame (ImageMagick does the damage).
// Empty when the tools are missing or the frame's code is one that zbar cannot read either.
QString noisyCodeFrame(const QString& text, const QString& folder, const QString& name) {
  const QImage code = qr_code_image::render(text, 600);
  if (code.isNull()) return {};
  // The name keeps the frames of one folder apart, so a test can make several side by side.
  const QString codeFile = QDir(folder).filePath(name + QStringLiteral("-code.png"));
  const QString frameFile = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!code.save(codeFile)) return {};
  QProcess convert;
  // The parentheses confine the turning, shrinking and blurring to the code; the second noise
  // comes after the composite and so covers the whole frame. The fixed seed keeps the noise the
  // same from run to run. The arguments go to the program directly, with no shell to quote them
  // for.
  convert.start(QStringLiteral("convert"), {QStringLiteral("-size"),
                                            QStringLiteral("1280x720"),
                                            QStringLiteral("xc:#b0b4a8"),
                                            QStringLiteral("-seed"),
                                            QStringLiteral("7"),
                                            QStringLiteral("-attenuate"),
                                            QStringLiteral("0.4"),
                                            QStringLiteral("+noise"),
                                            QStringLiteral("Gaussian"),
                                            QStringLiteral("("),
                                            codeFile,
                                            QStringLiteral("-background"),
                                            QStringLiteral("white"),
                                            QStringLiteral("-rotate"),
                                            QStringLiteral("17"),
                                            QStringLiteral("-resize"),
                                            QStringLiteral("25%"),
                                            QStringLiteral("-blur"),
                                            QStringLiteral("0x0.8"),
                                            QStringLiteral(")"),
                                            QStringLiteral("-gravity"),
                                            QStringLiteral("center"),
                                            QStringLiteral("-geometry"),
                                            QStringLiteral("+240+90"),
                                            QStringLiteral("-composite"),
                                            QStringLiteral("-attenuate"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("+noise"),
                                            QStringLiteral("Gaussian"),
                                            frameFile});
  // A program that is not installed fails here as well: `waitForFinished()` returns false when the
  // process never started.
  if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), frameFile});
  if (!zbar.waitForFinished(60000) || zbar.exitCode() != 0) return {};
  // Raw output is the text followed by a line break, hence the trimming. Another text than the one
  // drawn counts as unreadable.
  if (QString::fromUtf8(zbar.readAllStandardOutput()).trimmed() != text) return {};
  return frameFile;
}

TEST_F(ScanScreenTest, CodesInPicturesAndOnTheClipboardTakeTheTypedRoad) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString linkFrame =
      noisyCodeFrame(QStringLiteral("orvik://qr/les-3"), folder.path(), QStringLiteral("link"));
  const QString codeFrame =
      noisyCodeFrame(QStringLiteral("LES-1"), folder.path(), QStringLiteral("code"));
  // A readable QR code that is not a station's: it must fail for its format and not as a picture
  // without a code.
  const QString otherFrame = noisyCodeFrame(QStringLiteral("orvik://equipment/abc"), folder.path(),
                                            QStringLiteral("other"));
  ASSERT_FALSE(linkFrame.isEmpty());
  ASSERT_FALSE(codeFrame.isEmpty());
  ASSERT_FALSE(otherFrame.isEmpty());
  const QString blankFrame = QDir(folder.path()).filePath(QStringLiteral("blank.png"));
  QImage blank(1280, 720, QImage::Format_RGB32);
  // Plain background with no code in it, the case where decoding works but finds nothing.
  blank.fill(QColor(0xb0, 0xb4, 0xa8));
  ASSERT_TRUE(blank.save(blankFrame));
  const QString notPicture = QDir(folder.path()).filePath(QStringLiteral("notes.png"));
  {
    // The inner block closes the file, so its content is on disk before the screen reads it.
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
  }

  ScanScreen* screen = openScreen();
  fake.answer = acceptedScan();
  // A failed ASSERT leaves only this lambda and not the test. Each scan must be closed this way,
  // since the screen takes no other while its sheet is open.
  const auto closeSheet = [&] {
    ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
    screen_test::button(overlay(), QStringLiteral("Pokračovat"))->click();
    ASSERT_TRUE(screen_test::waitFor([&] { return overlay() == nullptr && !screen->isBusy(); }));
  };

  picker.path = linkFrame;
  screen_test::button(screen, QStringLiteral("Načíst z obrázku…"))->click();
  closeSheet();
  picker.path = codeFrame;
  screen_test::button(screen, QStringLiteral("Načíst z obrázku…"))->click();
  closeSheet();
  // With a picture on the clipboard, the paste button decodes it as if it had come from a file.
  QGuiApplication::clipboard()->setImage(QImage(linkFrame));
  screen_test::button(screen, QStringLiteral("Vložit ze schránky"))->click();
  closeSheet();
  QGuiApplication::clipboard()->setText(QStringLiteral("https://camp.example/qr/les-2"));
  screen_test::button(screen, QStringLiteral("Vložit ze schránky"))->click();
  closeSheet();
  EXPECT_EQ(fake.sent, (QStringList{QStringLiteral("LES-3"), QStringLiteral("LES-1"),
                                    QStringLiteral("LES-3"), QStringLiteral("LES-2")}));

  // The flag chooses the paste button over the file picker. The file that is no picture is tried
  // only through the picker, as loading it for the clipboard would give a null image.
  const struct {
    QString path;
    bool clipboard;
    const char* message;
  } failures[] = {
      {blankFrame, false, "V obrázku není QR kód."}, {blankFrame, true, "V obrázku není QR kód."},
      {notPicture, false, "Soubor není obrázek."},   {otherFrame, false, "Neplatný formát kódu"},
      {otherFrame, true, "Neplatný formát kódu"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.message);
    // Takes away the previous message, or the wait below would be satisfied by the old one.
    SnackBarHost::of(window.get())->hideCurrent();
    if (f.clipboard) {
      QGuiApplication::clipboard()->setImage(QImage(f.path));
      screen_test::button(screen, QStringLiteral("Vložit ze schránky"))->click();
    } else {
      picker.path = f.path;
      screen_test::button(screen, QStringLiteral("Načíst z obrázku…"))->click();
    }
    ASSERT_TRUE(screen_test::waitFor([&] { return !snackBarText().isEmpty(); }));
    EXPECT_EQ(snackBarText(), QString::fromUtf8(f.message));
  }
  // Still the four from above: no failure reached the server.
  EXPECT_EQ(fake.sent.size(), 4);
}

// The hint asks for typing in both cases, but only the page without a camera explains why. With
// one, the camera runs only while the page is on top.
TEST_F(ScanScreenTest, WithoutACameraThePageSaysSoAndWithOneItShowsWhatTheCameraSees) {
  ScanScreen* plain = openScreen();
  EXPECT_EQ(plain->cameraView(), nullptr);
  EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("scanHint"))->text(),
            QStringLiteral("Kamera není k dispozici.\nZadej kód stanoviště ručně:"));
  navigator->maybePop();

  ScanScreen* screen = openScreen(QStringLiteral("free"), true);
  ASSERT_NE(screen->cameraView(), nullptr);
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("scanHint"))->text(),
            QStringLiteral("Zadej kód stanoviště ručně:"));
  // The camera starts after the page is up, and a stopped one would refuse the frame shown below.
  ASSERT_TRUE(screen_test::waitFor([&] { return camera->isActive(); }));
  QImage seen(640, 360, QImage::Format_RGB32);
  seen.fill(Qt::darkGreen);
  ASSERT_TRUE(camera->show(seen));
  EXPECT_TRUE(screen->cameraView()->showsPicture());
  // A page put over it stops the camera; back on top, it runs again.
  navigator->push(new QWidget, QStringLiteral("/home/games/qr/4/detail"));
  ASSERT_TRUE(screen_test::waitFor([&] { return !camera->isActive(); }));
  navigator->maybePop();
  ASSERT_TRUE(screen_test::waitFor([&] { return camera->isActive(); }));
}

// Three stages with one code: a burst of frames gives one scan, the code still in view after the
// sheet gives none, and the code coming back after empty frames gives a second.
TEST_F(ScanScreenTest, ACodeInManyFramesIsSentOnceAndAgainOnlyAfterItLeftThePicture) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString frameFile =
      noisyCodeFrame(QStringLiteral("LES-2"), folder.path(), QStringLiteral("frame"));
  ASSERT_FALSE(frameFile.isEmpty());
  const QImage frame(frameFile);
  // Same size as the frame with the code, so only the content differs.
  QImage empty(frame.size(), QImage::Format_RGB32);
  empty.fill(QColor(0xb0, 0xb4, 0xa8));

  ScanScreen* screen = openScreen(QStringLiteral("free"), true);
  fake.answer = acceptedScan();
  ASSERT_TRUE(screen_test::waitFor([&] { return camera->isActive(); }));
  int shown = 0;
  for (int i = 0; i < 100; ++i) {
    // `show()` returns false once the camera has stopped, so not all hundred frames need to get
    // through.
    if (camera->show(frame)) ++shown;
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(screen_test::waitFor([&] { return sheet<QrAcceptedSheet>() != nullptr; }));
  EXPECT_GT(shown, 0);
  EXPECT_FALSE(camera->isActive());  // stopped at the code, under the sheet
  EXPECT_FALSE(camera->show(frame));
  // Workers may still hold a frame, and their results reach the page through the event loop. Both
  // are drained first, so a late duplicate would show up in the count.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.sent, QStringList{QStringLiteral("LES-2")});
  // One frame at a time and the newest kept: far fewer decodes than frames.
  EXPECT_LT(decodeCounts->all.load(), 100);
  EXPECT_EQ(decodeCounts->onUiThread.load(), 0);

  screen_test::button(overlay(), QStringLiteral("Pokračovat"))->click();
  // The camera comes back by itself once the sheet is closed.
  ASSERT_TRUE(screen_test::waitFor([&] { return !screen->isBusy() && camera->isActive(); }));
  // Still in view: not sent again, however often it is decoded.
  const int before = screen->reader()->frameScanner()->decodedCount();
  // Counts finished decodes and not frames shown, because frames can be dropped while one is being
  // decoded. Three more decodes prove that the code was read again and held back.
  ASSERT_TRUE(screen_test::waitFor([&] {
    camera->show(frame);
    return screen->reader()->frameScanner()->decodedCount() >= before + 3;
  }));
  EXPECT_EQ(fake.sent.size(), 1);
  // Gone from the picture, then back: sent again.
  const int gone = screen->reader()->frameScanner()->decodedCount();
  // Two decodes are awaited because the first may belong to a frame with the code, still being
  // worked on when the count was taken.
  ASSERT_TRUE(screen_test::waitFor([&] {
    camera->show(empty);
    return screen->reader()->frameScanner()->decodedCount() >= gone + 2;
  }));
  // Frames go on being shown until the second scan is recorded, as a single one might be dropped.
  ASSERT_TRUE(screen_test::waitFor([&] {
    camera->show(frame);
    return fake.sent.size() == 2;
  }));
  EXPECT_EQ(fake.sent.last(), QStringLiteral("LES-2"));
}

// The order matters: a frame is handed to a worker, the page is destroyed, and only then is the
// worker waited for, so its result comes back to a page that no longer exists.
TEST_F(ScanScreenTest, APageClosedWhileAFrameIsDecodedIsNotTouched) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString frameFile =
      noisyCodeFrame(QStringLiteral("LES-1"), folder.path(), QStringLiteral("frame"));
  ASSERT_FALSE(frameFile.isEmpty());
  ScanScreen* screen = openScreen(QStringLiteral("free"), true);
  ASSERT_TRUE(screen_test::waitFor([&] { return camera->isActive(); }));
  ASSERT_TRUE(camera->show(QImage(frameFile)));
  // Checked with no events run in between, so the result cannot have been delivered before the
  // page is closed.
  ASSERT_TRUE(screen->reader()->frameScanner()->isDecoding());
  // Becomes null when the page is destroyed, while `screen` would be left dangling.
  QPointer<ScanScreen> page(screen);
  navigator->maybePop();
  // Without this the popped page could stay alive, waiting for its deferred delete, and the test
  // would prove nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(screen_test::waitFor([&] { return page.isNull(); }));
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();  // the decoder's answer finds no scanner (ASan would say)
  EXPECT_TRUE(fake.sent.isEmpty());
}

}  // namespace
