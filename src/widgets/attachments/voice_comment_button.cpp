/*
 * Turns a held press into a voice recording. A press of the left button or Space starts
 * `_holdTimer`; when it fires, startRecording() starts the recorder, the tick and the bubble, and
 * the release leads to finishRecording(), which stops them and picks the callback by duration.
 * Escape or hiding the button goes to cancelRecording() instead, which discards the recording and
 * calls nothing. `_isRecording` guards all three, so a release before the timer fired has no
 * effect.
 */
#include "widgets/attachments/voice_comment_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "platform/audio/audio_recorder.h"
#include "utils/clock.h"
#include "widgets/attachments/waveform_view.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// How long a press must be held before it counts as the long press that records.
constexpr int kVoiceHoldMs = 400;
constexpr int kVoiceTickMs = 200;
constexpr int kVoiceMinMs = 300;
constexpr QSize kVoiceBubbleSize{180, 56};

QString cssColor(const QColor& color) { return color.name(QColor::HexArgb); }

QColor tinted(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

// Maps -60..0 dBFS linearly onto 0..1: -30 gives 0.5, and anything below -60 or above 0 is clamped
// to the nearer end.
double levelFromDbfs(double dbfs) { return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0); }

QString recordingElapsedText(qint64 elapsedMs) {
  // Adding 999 before the integer division rounds up: 1000 ms gives 1, 1001 ms gives 2. Zero and
  // negative times give 0.
  const qint64 seconds = elapsedMs <= 0 ? 0 : (elapsedMs + 999) / 1000;
  return QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

VoiceCommentButton::VoiceCommentButton(VoiceCommentButtonArgs args, QWidget* parent,
                                       std::unique_ptr<AudioRecorder> recorder, const Clock* clock)
    : QToolButton(parent),
      _args(std::move(args)),
      _recorder(recorder ? std::move(recorder) : createSystemAudioRecorder()),
      _clock(clock) {
  setObjectName(QStringLiteral("voiceCommentButton"));
  setToolTip(_args.tooltip);
  setAccessibleName(_args.tooltip);
  setFocusPolicy(Qt::StrongFocus);
  _tick.setInterval(kVoiceTickMs);
  connect(&_tick, &QTimer::timeout, this, &VoiceCommentButton::onTick);
  _holdTimer.setSingleShot(true);
  _holdTimer.setInterval(kVoiceHoldMs);
  connect(&_holdTimer, &QTimer::timeout, this, &VoiceCommentButton::startRecording);
  setRecordingEnabled(_args.enabled);
  updateLook();
}

// The bubble is a child of the window, not of the button, so it would stay behind if it were not
// removed here.
VoiceCommentButton::~VoiceCommentButton() {
  // A running recording is not finished and nothing is handed over.
  stopWatching();
  removeBubble();
  if (_recorder && _recorder->isRecording()) _recorder->cancel();
}

// Start, tick and finish must all read this same clock, as durations are differences between its
// values.
const Clock& VoiceCommentButton::clock() const { return _clock ? *_clock : Clock::instance(); }

void VoiceCommentButton::setRecordingEnabled(bool enabled) {
  _args.enabled = enabled;
  setEnabled(enabled);
}

void VoiceCommentButton::startRecording() {
  // `enabled` is checked again because the button may have been disabled between the press and the
  // end of the hold.
  if (!_args.enabled || _isRecording) return;
  if (!_recorder->hasPermission()) {
    if (_args.onPermissionDenied) _args.onPermissionDenied();
    return;
  }
  const qint64 now = clock().nowMs();
  try {
    // A start that throws is reported through the permission callback too. No member has been
    // changed yet, so there is nothing to undo.
    _recorder->start(recordingPath(QStringLiteral("voice_comment_"), now));
  } catch (const std::exception& e) {
    qWarning().noquote() << "Voice recording could not start:" << e.what();
    if (_args.onPermissionDenied) _args.onPermissionDenied();
    return;
  }
  _levels.clear();
  _levelConnection =
      connect(_recorder.get(), &AudioRecorder::levelChanged, this, &VoiceCommentButton::onLevel);
  // Uses the time read before start(), the same one as in the file name, so the recorder's own
  // start-up counts towards the duration.
  _startMs = now;
  _tick.start();
  _isRecording = true;
  _elapsedMs = 0;
  updateLook();
  showBubble();
}

void VoiceCommentButton::finishRecording() {
  if (!_isRecording) return;
  stopWatching();
  removeBubble();
  const std::optional<QString> path = _recorder->stop();
  // Counted from the start of the recording, not from the press: a button held for 600 ms records
  // for about 200 ms after the 400 ms hold, which is too short.
  const qint64 duration = _startMs ? clock().nowMs() - *_startMs : _elapsedMs;
  // All state is reset before the callbacks run, so they find the button idle.
  _isRecording = false;
  _elapsedMs = 0;
  _startMs.reset();
  updateLook();
  if (!path) return;
  // The callbacks may close this button: nothing is touched after them.
  if (duration >= kVoiceMinMs) {
    if (_args.onRecorded) {
      // Called through a local copy: if the callback deletes the button, `_args` goes with it, but
      // the function being run stays alive.
      const auto onRecorded = _args.onRecorded;
      onRecorded(VoiceCommentRecording{*path, int(duration)});
    }
  } else if (_args.onTooShort) {
    const auto onTooShort = _args.onTooShort;
    onTooShort();
  }
}

void VoiceCommentButton::cancelRecording() {
  // Stopped even when nothing is being recorded, so that a hold still pending cannot start a
  // recording afterwards.
  _holdTimer.stop();
  if (!_isRecording) return;
  stopWatching();
  removeBubble();
  _recorder->cancel();
  _isRecording = false;
  _elapsedMs = 0;
  _startMs.reset();
  updateLook();
}

void VoiceCommentButton::stopWatching() {
  _tick.stop();
  _holdTimer.stop();
  disconnect(_levelConnection);
}

void VoiceCommentButton::onTick() {
  // Elapsed time comes from the clock rather than from counting ticks, so late ticks add no error.
  if (_startMs) _elapsedMs = clock().nowMs() - *_startMs;
  if (_bubbleTime) _bubbleTime->setText(elapsedText());
  update();
}

void VoiceCommentButton::onLevel(double dbfs) {
  _levels << levelFromDbfs(dbfs);
  while (_levels.size() > kMaxLevels) _levels.removeFirst();
  if (_bubbleTrace) _bubbleTrace->setPeaks(_levels);
}

void VoiceCommentButton::showBubble() {
  QWidget* host = window();
  // A button that is itself the top-level window has nowhere to put a bubble; it records without
  // one.
  if (!host || host == this) return;
  const ColorScheme& colors = Theme::instance().colors();
  auto* bubble = new QWidget(host);
  bubble->setObjectName(QStringLiteral("voiceRecordingBubble"));
  bubble->setAttribute(Qt::WA_StyledBackground);
  // The bubble lies over other widgets, so mouse events are let through to what is beneath it.
  bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubble->setStyleSheet(
      QStringLiteral("#voiceRecordingBubble { background: %1; border-radius: 16px; }")
          .arg(cssColor(colors.errorContainer)));
  bubble->setFixedSize(kVoiceBubbleSize);
  auto* row = new QHBoxLayout(bubble);
  row->setContentsMargins(12, 8, 12, 8);
  _bubbleTrace = new WaveformView(_levels, colors.error, std::nullopt, bubble);
  row->addWidget(_bubbleTrace, 1);
  _bubbleTime = new QLabel(elapsedText(), bubble);
  _bubbleTime->setObjectName(QStringLiteral("voiceRecordingTime"));
  _bubbleTime->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.onErrorContainer)));
  row->addWidget(_bubbleTime);
  _bubble = bubble;
  // The bubble is in no layout and must be moved by hand; watching the window shows when it is
  // resized or laid out anew.
  host->installEventFilter(this);
  placeBubble();
  bubble->show();
  bubble->raise();
}

void VoiceCommentButton::removeBubble() {
  if (QWidget* host = window(); host && host != this) host->removeEventFilter(this);
  // Both are children of the bubble and die with it, so the pointers are cleared for onTick() and
  // onLevel(), which test them. `_bubble` is a QPointer, already null if the window deleted the
  // bubble first, and deleting null does nothing.
  _bubbleTrace = nullptr;
  _bubbleTime = nullptr;
  delete _bubble.data();
}

void VoiceCommentButton::placeBubble() {
  if (!_bubble) return;
  QWidget* host = _bubble->parentWidget();
  // Right edges are aligned, with a gap of 8 pixels above the button: a top right corner at (300,
  // 400) puts the 180 by 56 bubble at (120, 336).
  const QPoint topRight = mapTo(host, QPoint(width(), 0));
  _bubble->move(topRight.x() - kVoiceBubbleSize.width(),
                topRight.y() - 8 - kVoiceBubbleSize.height());
}

// moveEvent() reports only moves within the button's own parent; this covers window changes that
// shift a parent instead. The event is only observed and still reaches the window.
bool VoiceCommentButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) placeBubble();
  return QToolButton::eventFilter(watched, event);
}

void VoiceCommentButton::moveEvent(QMoveEvent* event) {
  QToolButton::moveEvent(event);
  placeBubble();
}

// A hidden button can no longer count on getting the release that would end the recording, so it
// is cancelled here.
void VoiceCommentButton::hideEvent(QHideEvent* event) {
  QToolButton::hideEvent(event);
  cancelRecording();
}

void VoiceCommentButton::mousePressEvent(QMouseEvent* event) {
  QToolButton::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && _args.enabled) _holdTimer.start();
}

void VoiceCommentButton::mouseReleaseEvent(QMouseEvent* event) {
  QToolButton::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  _holdTimer.stop();
  finishRecording();
}

void VoiceCommentButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    // Holding Space makes the keyboard repeat the press. Each repeat would restart the timer, and
    // with repeats closer than 400 ms it would never fire.
    if (!event->isAutoRepeat() && _args.enabled) _holdTimer.start();
    event->accept();
    return;
  }
  // Escape is consumed only when there is something to cancel; otherwise it passes on to the base
  // class.
  if (event->key() == Qt::Key_Escape && (_isRecording || _holdTimer.isActive())) {
    cancelRecording();
    event->accept();
    return;
  }
  QToolButton::keyPressEvent(event);
}

void VoiceCommentButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    // Repeats come with releases of their own; acting on one would end the hold while the key is
    // still down.
    if (!event->isAutoRepeat()) {
      _holdTimer.stop();
      finishRecording();
    }
    event->accept();
    return;
  }
  QToolButton::keyReleaseEvent(event);
}

// Must be called after each change of `_isRecording`, since icon and colours are derived from it
// only here.
void VoiceCommentButton::updateLook() {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor accent = _isRecording ? colors.error : colors.primary;
  setIcon(makeMaterialIcon(_isRecording ? u"mic" : u"mic_none", accent));
  setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2;"
                               " border-radius: 16px; padding: 4px; }")
                    .arg(cssColor(tinted(accent, 0.12)), cssColor(tinted(accent, 0.5))));
}
