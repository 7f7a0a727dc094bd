// The voice button, the inline player and the level trace with a fake recorder, player and clock:
// the 300 ms bound, levels, the running time, playback texts and progress, and closing mid-way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <QLabel>

#include "config/api_config.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/fake_audio_player.h"
#include "platform/audio/fake_audio_recorder.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/attachments/audio_comment_player.h"
#include "widgets/attachments/voice_comment_button.h"
#include "widgets/attachments/waveform_view.h"
#include "widgets/common/snack_bar.h"

namespace {

using testing_support::waitUntil;

struct Calls {
  int denied = 0;
  int tooShort = 0;
  QList<VoiceCommentRecording> recorded;
};

// Time moves only when a test advances `clock`, so the lengths compared here are exact and don't
// depend on how fast the machine is.
class VoiceButtonTest : public ::testing::Test {
 protected:
  // A button in a window, its recorder handed back; holding it `ms` long before the recorder
  // has stopped.
  VoiceCommentButton* makeButton(bool enabled = true) {
    auto recorder = std::make_unique<FakeAudioRecorder>();
    fake = recorder.get();
    VoiceCommentButtonArgs args;
    args.enabled = enabled;
    args.tooltip = QStringLiteral("Podržte mikrofon pro nahrání hlasové zprávy");
    args.onPermissionDenied = [this] { ++calls.denied; };
    args.onTooShort = [this] { ++calls.tooShort; };
    args.onRecorded = [this](const VoiceCommentRecording& r) { calls.recorded << r; };
    button = new VoiceCommentButton(args, &window, std::move(recorder), &clock);
    window.resize(400, 300);
    // Leaves 200 pixels above the button, enough for the bubble, which takes 56 plus a gap of 8.
    button->move(300, 200);
    window.show();
    return button;
  }

  QWidget window;
  FixedClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
  FakeAudioRecorder* fake = nullptr;
  VoiceCommentButton* button = nullptr;
  Calls calls;
};

// The time the recorder needs to stop counts too: 200 + 99 = 299 ms is too short, 200 + 100 = 300
// ms is accepted, and 299 + 0 falls short again.
TEST_F(VoiceButtonTest, TheLengthIsMeasuredToTheMomentTheRecorderStopped) {
  makeButton();
  for (const auto& [heldMs, stopMs, accepted] :
       {std::tuple{200, 99, false}, std::tuple{200, 100, true}, std::tuple{299, 0, false}}) {
    SCOPED_TRACE(heldMs + stopMs);
    calls = {};
    // Moves the clock while the recorder is stopping. The capture makes a copy under the same name
    // because C++17 doesn't let a lambda capture a structured binding directly.
    fake->onStop = [this, stopMs = stopMs] { clock.advanceMs(stopMs); };
    button->startRecording();
    ASSERT_TRUE(button->isRecording());
    clock.advanceMs(heldMs);
    button->finishRecording();
    EXPECT_FALSE(button->isRecording());
    EXPECT_EQ(calls.tooShort, accepted ? 0 : 1);
    ASSERT_EQ(calls.recorded.size(), accepted ? 1 : 0);
    if (accepted) {
      EXPECT_EQ(calls.recorded[0].durationMs, 300);
      EXPECT_EQ(calls.recorded[0].path, fake->started.last());
      // The file is named after the moment recording began, which is the present clock less the
      // 300 ms that have passed.
      EXPECT_TRUE(calls.recorded[0].path.endsWith(
          QStringLiteral("/voice_comment_%1.m4a").arg(clock.nowMs() - 300)));
    }
  }
}

TEST_F(VoiceButtonTest, NoFileNoPermissionAndDisabledEndQuietly) {
  makeButton();
  // Held for 2000 ms, far over the bound, so a missing file must not be reported as too short; no
  // callback is made at all.
  fake->noFile = true;
  button->startRecording();
  clock.advanceMs(2000);
  button->finishRecording();
  EXPECT_EQ(calls.tooShort, 0);
  EXPECT_TRUE(calls.recorded.isEmpty());

  fake->permission = false;
  button->startRecording();
  EXPECT_EQ(calls.denied, 1);
  EXPECT_FALSE(button->isRecording());

  button->setRecordingEnabled(false);
  // A disabled button has to stop before it asks for permission, so the count of requests must
  // stay the same, and `denied` with it.
  const int asked = fake->permissionRequests;
  button->startRecording();
  EXPECT_EQ(fake->permissionRequests, asked);
  EXPECT_EQ(calls.denied, 1);
}

// The scale runs from -60 dBFS at 0.0 to 0 dBFS at 1.0, and values outside are clamped: -90 gives
// 0.0 and 3 gives 1.0.
TEST_F(VoiceButtonTest, LevelsBecomeTraceValuesAndOnlyTheLatestFortyStay) {
  EXPECT_EQ(levelFromDbfs(-90), 0.0);
  EXPECT_EQ(levelFromDbfs(-60), 0.0);
  EXPECT_EQ(levelFromDbfs(-30), 0.5);
  EXPECT_EQ(levelFromDbfs(0), 1.0);
  EXPECT_EQ(levelFromDbfs(3), 1.0);
  makeButton();
  button->startRecording();
  ASSERT_TRUE(button->bubble());
  // Sends -60 up to -16. Of the 45 values the first five are dropped, so the oldest one left is
  // -55, which is (60 - 55) / 60 = 5/60.
  for (int i = 0; i < 45; ++i) fake->emitLevel(-60 + i);
  ASSERT_EQ(button->levels().size(), 40);
  EXPECT_DOUBLE_EQ(button->levels().front(), 5.0 / 60.0);
  auto* trace = button->bubble()->findChild<WaveformView*>();
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->peaks(), button->levels());
  // The bubble stands above the button, right edges aligned, 8 between them.
  const QRect bubble = button->bubble()->geometry();
  const QRect own(button->mapTo(&window, QPoint(0, 0)), button->size());
  EXPECT_EQ(bubble.size(), QSize(180, 56));
  EXPECT_EQ(bubble.right(), own.right());
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
  // the gap of 8 is counted.
  EXPECT_EQ(bubble.bottom() + 1 + 8, own.top());
  button->cancelRecording();
  EXPECT_FALSE(button->bubble());
  EXPECT_EQ(fake->cancels, 1);
}

TEST_F(VoiceButtonTest, TheRunningTimeCountsWholeSecondsRoundedUp) {
  EXPECT_EQ(recordingElapsedText(0), QStringLiteral("0:00"));
  EXPECT_EQ(recordingElapsedText(200), QStringLiteral("0:01"));
  // Minutes are not split off here: 75 seconds read "0:75", whereas audioClockText turns 65
  // seconds into "1:05".
  EXPECT_EQ(recordingElapsedText(75'000), QStringLiteral("0:75"));
  makeButton();
  button->startRecording();
  EXPECT_EQ(button->elapsedText(), QStringLiteral("0:00"));
  clock.advanceMs(200);
  // Gives the event loop time to bring the shown time up to the moved clock before the label is
  // read.
  ASSERT_TRUE(waitUntil([&] { return button->elapsedMs() == 200; }));
  EXPECT_EQ(button->bubble()->findChild<QLabel*>(QStringLiteral("voiceRecordingTime"))->text(),
            QStringLiteral("0:01"));
}

TEST_F(VoiceButtonTest, HoldingSpaceOnTheFocusedButtonRecords) {
  makeButton();
  // No time passes between press and release, so the whole 500 ms come from the stop, enough to
  // get over the 300 ms bound.
  fake->onStop = [this] { clock.advanceMs(500); };
  button->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(button, &press);
  ASSERT_TRUE(waitUntil([&] { return button->isRecording(); }));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(button, &release);
  ASSERT_EQ(calls.recorded.size(), 1);
  EXPECT_EQ(calls.recorded[0].durationMs, 500);
}

TEST_F(VoiceButtonTest, ClosingTheButtonMidRecordingHandsNothingOver) {
  makeButton();
  int cancelled = 0;
  fake->onCancel = [&cancelled] { ++cancelled; };
  button->startRecording();
  // A QPointer turns null when its widget is destroyed, which shows that the bubble goes together
  // with the button.
  QPointer<QWidget> bubble = button->bubble();
  delete button;
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(bubble);
  // Lets anything still queued run, so that a late hand-over would show up in `calls`.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(calls.recorded.isEmpty());
  EXPECT_EQ(calls.tooShort, 0);
}

// The row over a fake player, reading its files from a scripted server that answers every path
// with four bytes as a range (404 for the paths in `missing`).
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.fallback([this](const testing_support::RecordedRequest& request) {
      if (missing.contains(request.path)) return testing_support::ScriptedReply::text(404, "");
      auto reply = testing_support::ScriptedReply::text(206, "abcd", "audio/mp4");
      // Bytes 0 to 3 of 4 are the whole file, so the reader has nothing further to ask for.
      reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 0-3/4"));
      return reply;
    });
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
  }
  // The base URL is shared by the whole process and would otherwise still point at this test's
  // stopped server.
  void TearDown() override { ApiConfig::resetForTests(); }
  // The player moves into the view, so `fake` goes with it. A test that wants a second view
  // deletes the first one before calling this again, as `view` is simply overwritten.
  AudioCommentPlayer* makePlayer(AudioCommentPlayerArgs args) {
    auto player = std::make_unique<FakeAudioPlayer>();
    fake = player.get();
    view = new AudioCommentPlayer(std::move(args), &window, std::move(player));
    window.show();
    return view;
  }
  // The tap, and the wait until the start has ended either way.
  void startPlaying() {
    view->toggle();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !view->isLoading(); }));
  }
  testing_support::ScriptedServer server;
  QStringList missing;
  QWidget window;
  FakeAudioPlayer* fake = nullptr;
  AudioCommentPlayer* view = nullptr;
};

TEST_F(PlayerTest, TimeAndProgressFollowThePosition) {
  // Playback rounds down, so 7,900 ms read "0:07", while the recording time rounds up.
  EXPECT_EQ(audioClockText(7'900), QStringLiteral("0:07"));
  EXPECT_EQ(audioClockText(65'000), QStringLiteral("1:05"));
  EXPECT_EQ(audioClockText(720'000), QStringLiteral("12:00"));

  makePlayer({QStringLiteral("/media/a.m4a"), 0});
  EXPECT_EQ(view->timeText(), QStringLiteral("0:00"));
  startPlaying();
  fake->emitPosition(2);
  // With a length of 0 there is nothing to divide by; any position past the start has to count as
  // full progress.
  EXPECT_EQ(view->progress(), 1.0);

  delete view;
  makePlayer({QStringLiteral("/media/b.m4a"), 65'000});
  EXPECT_EQ(view->timeText(), QStringLiteral("1:05"));
  startPlaying();
  fake->emitPosition(7'900);
  EXPECT_EQ(view->timeText(), QStringLiteral("0:07"));
  // The position over the known length: 7,900 / 65,000, or about 0.12.
  EXPECT_NEAR(view->progress(), 7.9 / 65, 1e-9);
  fake->finish();
  EXPECT_FALSE(view->isPlaying());
  // After the end the text goes back from the position to the full length.
  EXPECT_EQ(view->timeText(), QStringLiteral("1:05"));
}

TEST_F(PlayerTest, EveryStartReadsTheFileWithTheHeaderAndNoTokenInAnyUrl) {
  AudioCommentPlayerArgs args{QStringLiteral("/media/audio/v.m4a"), 3000,
                              QStringLiteral("audio/mp4"), QStringLiteral("t0k")};
  makePlayer(args);
  startPlaying();
  ASSERT_TRUE(view->isPlaying());
  fake->emitPosition(1500);
  view->toggle();  // pause
  EXPECT_EQ(fake->pauses, 1);
  EXPECT_FALSE(view->isPlaying());
  startPlaying();
  // A start after a pause begins at 0 and not at 1500, and it opens the file anew, which is why
  // `played` and `devices` hold two entries below.
  EXPECT_EQ(view->position(), 0);
  const QString file = server.baseUrl() + QStringLiteral("/media/audio/v.m4a");
  EXPECT_EQ(fake->played, (QStringList{file, file}));
  ASSERT_EQ(fake->devices.size(), 2);
  EXPECT_EQ(fake->mimeTypes.first(), QStringLiteral("audio/mp4"));
  const QList<testing_support::RecordedRequest> reads =
      server.requestsTo("GET", QStringLiteral("/media/audio/v.m4a"));
  // A lower bound, since a single start may read the file in more than one request.
  ASSERT_GE(reads.size(), 2);
  for (const auto& read : reads) {
    EXPECT_EQ(read.header("authorization"), QByteArray("Bearer t0k"));
    // The target is checked as well as the played URLs, so a token added as a query parameter
    // would be noticed.
    EXPECT_FALSE(read.target.contains(u"t0k")) << read.target.toStdString();
  }
}

// qInstallMessageHandler takes a plain function, which can't capture anything, so the lines are
// gathered in a global list that the test clears for each case.
QStringList capturedLines;
void captureLines(QtMsgType, const QMessageLogContext&, const QString& line) {
  capturedLines << line;
}

TEST_F(PlayerTest, AFailedStartReturnsToIdleWithAMessageAndLogsNoToken) {
  missing << QStringLiteral("/media/gone.m4a");
  struct Case {
    const char* path;
    std::optional<QString> playerFailure;
  };
  // One start fails because the server answers 404, the other because the player itself reports an
  // error. That second text carries the token in its address, so logging it unchanged would give
  // the token away.
  const Case cases[] = {
      {"/media/gone.m4a", std::nullopt},
      {"/media/v.m4a", QStringLiteral("cannot open https://x/media/v.m4a?token=s3cret")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    delete view;
    makePlayer({QString::fromUtf8(c.path), 1000, std::nullopt, QStringLiteral("s3cret")});
    fake->failure = c.playerFailure;
    capturedLines.clear();
    // Installed only around the start and restored before the checks, so a failing ASSERT can't
    // leave the capturing handler in place.
    const QtMessageHandler previous = qInstallMessageHandler(captureLines);
    startPlaying();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(view->isPlaying());
    SnackBar* bar = SnackBarHost::of(view)->current();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Hlasovou zprávu se nepodařilo přehrát"));
    for (const QString& line : capturedLines)
      EXPECT_FALSE(line.contains(u"s3cret")) << line.toStdString();
  }
}

TEST(WaveformLines, SpacingWidthLengthAndFading) {
  const QList<WaveformLine> ten = waveformLines(QList<double>(10, 0.5), 100, 40, std::nullopt);
  ASSERT_EQ(ten.size(), 10);
  // Ten values over a width of 100 give a step of 10, with each line centred in its step at 5, 15,
  // 25 and so on. A value of 0.5 takes half of the height of 40.
  for (int i = 0; i < 10; ++i) {
    EXPECT_DOUBLE_EQ(ten[i].x, 5 + 10 * i);
    EXPECT_DOUBLE_EQ(ten[i].width, 8);
    EXPECT_DOUBLE_EQ(ten[i].bottom - ten[i].top, 20);
  }
  // With 200 values the step is only 0.5, and the width stops at its minimum of 1.
  EXPECT_DOUBLE_EQ(waveformLines(QList<double>(200, 1), 100, 40, std::nullopt)[0].width, 1);
  const QList<WaveformLine> edges = waveformLines({0, 1.7}, 100, 40, std::nullopt);
  EXPECT_DOUBLE_EQ(edges[0].bottom - edges[0].top, 2);
  EXPECT_DOUBLE_EQ(edges[1].bottom - edges[1].top, 40);
  const QList<WaveformLine> half = waveformLines(QList<double>(10, 0.5), 100, 40, 0.5);
  // Half of 100 is 50, so the line at 45 is still drawn as played and the one at 55 is the first
  // to fade.
  for (const WaveformLine& line : half) EXPECT_EQ(line.faded, line.x > 50) << line.x;
  EXPECT_TRUE(waveformLines({}, 100, 40, 0.5).isEmpty());
}

TEST(WaveformLines, TheViewRepaintsOnEveryChange) {
  struct CountingWaveform : WaveformView {
    int paints = 0;
    void paintEvent(QPaintEvent* event) override {
      ++paints;
      WaveformView::paintEvent(event);
    }
  };
  CountingWaveform view;
  view.resize(100, 40);
  view.show();
  // Waits for the window to appear first, since a repaint can be seen only on a view that is on
  // screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QList<double> peaks{0.2, 0.4};
  // Reads the paint count before making the change, so a paint that came earlier can't pass for
  // the one the change should cause.
  const auto repainted = [&](auto change) {
    const int before = view.paints;
    change();
    return waitUntil([&] { return view.paints > before; });
  };
  EXPECT_TRUE(repainted([&] { view.setPeaks(peaks); }));
  peaks << 0.9;  // the same list grown
  EXPECT_TRUE(repainted([&] { view.setPeaks(peaks); }));
  EXPECT_TRUE(repainted([&] { view.setColor(Qt::red); }));
  EXPECT_TRUE(repainted([&] { view.setProgress(0.5); }));
}

}  // namespace
