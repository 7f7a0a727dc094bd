// The noise meter screen over the real holder and a fake microphone: it starts after its first
// frame and stops when it closes, the permission view and its second request, what a stopped
// meter still shows, the mode views (the spectrum's ticker living only with its view), and the
// message of a start that failed.

#include "screens/field_tools/noise_meter_screen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "game_logic/arcade/frame_ticker.h"
#include "l10n/app_localizations.h"
#include "platform/audio/fake_pcm_source.h"
#include "platform/audio/pcm_source.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "widgets/common/snack_bar.h"
#include "widgets/field_tools/noise_meter_views.h"

namespace {

// Feeds sound in at a FakePcmSource, through the NoiseMeterProvider that owns it, and reads it
// back from the widgets of a NoiseMeterScreen. The chunk made here is a 1000 Hz sine at 44100
// samples a second whose amplitude of 16000 is about half of the 16-bit range, so it is loud but
// does not clip. The screen starts the meter from the event loop, so open() has to be followed by
// firstFrame() before anything records. Levels and display mode live in the provider, which
// outlasts the screen, so a second screen carries on with them.
QByteArray loudChunk(int samples = 1024) {
  QList<qint16> out;
  for (int i = 0; i < samples; ++i)
    out << qint16(std::lround(16000 * std::sin(2 * 3.14159265358979 * 1000 * i / 44100)));
  return pcmBytes(out);
}

class NoiseMeterScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<FakePcmSource> owned = std::make_unique<FakePcmSource>();
  // The raw pointer has to be taken before `owned` is moved into the meter on the next line, which
  // leaves `owned` null. The order of these three members matters for that reason.
  FakePcmSource* mic = owned.get();
  NoiseMeterProvider meter{std::move(owned)};
  QPointer<NoiseMeterScreen> screen;
  // The views own their tickers; these QPointers turn null when a ticker is destroyed, which lets
  // a test tell destroyed from merely stopped.
  QList<QPointer<ManualFrameTicker>> tickers;

  void SetUp() override { AppLocalizations::setLocale(QStringLiteral("en")); }
  void TearDown() override {
    delete screen.data();
    // The locale is global to the process, so it is set back for the tests that follow.
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }
  void open() {
    screen = new NoiseMeterScreen(&meter, [this] {
      auto ticker = std::make_unique<ManualFrameTicker>();
      // Noted down before ownership passes to the caller, since `ticker` is empty after the
      // return.
      tickers << ticker.get();
      return ticker;
    });
    screen->resize(480, 900);
    screen->show();
  }
  void firstFrame() { QCoreApplication::processEvents(); }
};

TEST_F(NoiseMeterScreenTest, StartsAfterItsFirstFrameAndStopsWhenClosed) {
  open();
  EXPECT_EQ(mic->starts, 0);
  firstFrame();
  EXPECT_TRUE(meter.isRecording());
  EXPECT_EQ(screen->startStopButton()->text(), QStringLiteral("Stop"));
  mic->send(loudChunk());
  // Compared with the provider's own value, not a fixed number, so the test does not depend on how
  // decibels are calibrated.
  EXPECT_EQ(screen->levelDisplay()->number()->text(),
            QString::number(meter.currentDbSpl(), 'f', 0));
  EXPECT_EQ(screen->gauge()->dbfs(), meter.dbfs());
  delete screen.data();
  EXPECT_FALSE(meter.isRecording());
  EXPECT_FALSE(mic->running);
}

TEST_F(NoiseMeterScreenTest, AScreenClosedBeforeItsFirstFrameStartsNothing) {
  open();
  delete screen.data();
  // Gives a start still waiting in the event loop its chance to run; deleting the screen must have
  // dropped it.
  QCoreApplication::processEvents();
  EXPECT_EQ(mic->permissionRequests, 0);
  EXPECT_FALSE(meter.isRecording());
}

TEST_F(NoiseMeterScreenTest, ARefusedPermissionShowsOnlyItsViewUntilGranted) {
  mic->permission = false;
  open();
  firstFrame();
  EXPECT_TRUE(screen->showsPermissionView());
  EXPECT_FALSE(screen->startStopButton()->isVisible());
  EXPECT_EQ(screen->grantButton()->text(), QStringLiteral("Grant permission"));
  mic->permission = true;
  screen->grantButton()->click();
  // One request came from the first frame and one from the button, so the button asks anew and
  // does not rely on the earlier answer.
  EXPECT_EQ(mic->permissionRequests, 2);
  EXPECT_FALSE(screen->showsPermissionView());
  EXPECT_TRUE(meter.isRecording());
  EXPECT_TRUE(screen->startStopButton()->isVisible());
}

TEST_F(NoiseMeterScreenTest, AStoppedMeterShowsItsHeldModeAndEarlierLevels) {
  open();
  firstFrame();
  for (int i = 0; i < 3; ++i) mic->send(loudChunk());
  screen->modeButtons()[2]->click();
  EXPECT_EQ(meter.displayMode(), DisplayMode::waterfall);
  screen->startStopButton()->click();
  EXPECT_FALSE(meter.isRecording());
  EXPECT_EQ(screen->startStopButton()->text(), QStringLiteral("Start"));
  // Stopping disables the mode buttons but keeps the third one checked, so the view that was
  // chosen stays recognizable.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(screen->modeButtons()[i]->isEnabled()) << i;
    EXPECT_EQ(screen->modeButtons()[i]->isChecked(), i == 2) << i;
  }
  ASSERT_NE(screen->waterfall(), nullptr);
  EXPECT_EQ(meter.levelHistory().size(), 3);

  // A later visit starts again over the same history.
  delete screen.data();
  open();
  firstFrame();
  // Checked before the click because a stopped meter's mode buttons are disabled and a click on
  // them would do nothing.
  ASSERT_TRUE(meter.isRecording());
  screen->modeButtons()[0]->click();
  ASSERT_NE(screen->history(), nullptr);
  mic->send(loudChunk());
  // Three levels from the first visit and one from this chunk: closing the screen did not clear
  // the history.
  EXPECT_EQ(meter.levelHistory().size(), 4);
}

TEST_F(NoiseMeterScreenTest, TheSpectrumTickerRunsOnlyWhileItsViewExists) {
  open();
  firstFrame();
  EXPECT_NE(screen->history(), nullptr);
  EXPECT_TRUE(tickers.isEmpty());
  screen->modeButtons()[1]->click();
  ASSERT_NE(screen->spectrum(), nullptr);
  ASSERT_EQ(tickers.size(), 1);
  EXPECT_TRUE(tickers[0]->isRunning());
  mic->send(loudChunk());
  // Steps are in microseconds, so these are two frames of 16 ms. The peaks are read after them,
  // not straight after the chunk.
  tickers[0]->advance(16'000);
  tickers[0]->advance(16'000);
  EXPECT_GT(screen->spectrum()->peaks()[17], 0);
  screen->modeButtons()[2]->click();
  EXPECT_EQ(screen->spectrum(), nullptr);
  ASSERT_NE(screen->waterfall(), nullptr);
  // Null means the ticker went with its view; a ticker that was just stopped would still be there.
  EXPECT_TRUE(tickers[0].isNull());
}

TEST_F(NoiseMeterScreenTest, AFailedStartSaysSoInTheUsersWordsAndStaysStopped) {
  mic->startFailure = QStringLiteral("no microphone");
  open();
  firstFrame();
  EXPECT_FALSE(meter.isRecording());
  EXPECT_EQ(screen->startStopButton()->text(), QStringLiteral("Start"));
  SnackBar* bar = SnackBarHost::of(screen)->current();
  ASSERT_NE(bar, nullptr);
  // The device's reason is its module's English: it goes to the log, not into the sentence.
  EXPECT_EQ(bar->text(), QStringLiteral("The microphone could not be started"));
  // Pressing Start again says so again instead of doing nothing.
  SnackBarHost::of(screen)->hideCurrent();
  // The change of language while the screen is open shows that the sentence is looked up at the
  // time of the press.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  screen->startStopButton()->click();
  ASSERT_NE(SnackBarHost::of(screen)->current(), nullptr);
  EXPECT_EQ(SnackBarHost::of(screen)->current()->text(),
            QStringLiteral("Mikrofon se nepodařilo spustit"));
  mic->startFailure.clear();
  screen->startStopButton()->click();
  EXPECT_TRUE(meter.isRecording());
}

TEST_F(NoiseMeterScreenTest, AFailedStartsMessageLeavesWithThePage) {
  mic->startFailure = QStringLiteral("no microphone");
  QWidget window;
  window.resize(480, 900);
  // Here the screen is a child of a window, and the message host belongs to that window, so the
  // host is still there to be asked once the screen is deleted.
  screen = new NoiseMeterScreen(&meter, {}, &window);
  window.show();
  firstFrame();
  SnackBarHost* host = SnackBarHost::of(&window);
  ASSERT_NE(host->current(), nullptr);
  delete screen.data();
  EXPECT_EQ(host->current(), nullptr) << "the red message stayed over the next page";
  // Another page's message is not this page's to hide.
  screen = new NoiseMeterScreen(&meter, {}, &window);
  showSnackBar(&window, QStringLiteral("Uloženo"), SnackBarVariant::Success);
  delete screen.data();
  ASSERT_NE(host->current(), nullptr);
  EXPECT_EQ(host->current()->text(), QStringLiteral("Uloženo"));
}

}  // namespace
