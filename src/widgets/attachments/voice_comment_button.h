#pragma once
// The microphone button of the comment inputs: held down (a long press with the mouse, or Space
// held on the focused button), it records a voice comment; released, it hands the recording on.
// While it records, a bubble above it shows the elapsed time and the live level trace.
//
// A hold of less than 300 ms, measured to the moment the recorder has stopped, is too short; a
// recorder that yields no file ends the recording without a callback. Closing the button while it
// records discards the recording and calls nothing.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/audio_recorder.h"
class Clock;
class QLabel;
class WaveformView;

struct VoiceCommentRecording {
  // The recorded M4A file.
  QString path;
  // Whole milliseconds, at least 300.
  int durationMs = 0;
};

struct VoiceCommentButtonArgs {
  // False: a press does nothing (the inputs pass false while they send).
  bool enabled = true;
  QString tooltip;
  std::function<void()> onPermissionDenied;
  std::function<void()> onTooShort;
  std::function<void(const VoiceCommentRecording&)> onRecorded;
};

// A level in dBFS as a trace value: clamp((dBFS + 60) / 60, 0, 1).
double levelFromDbfs(double dbfs);
// "0:" and the elapsed seconds rounded up, at least two digits: 0:00, 0:01 after 0.2 s, 0:75.
QString recordingElapsedText(qint64 elapsedMs);

class VoiceCommentButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kMaxLevels = 40;

  // `recorder` and `clock` are for tests: none gives the system's recorder and clock.
  explicit VoiceCommentButton(VoiceCommentButtonArgs args, QWidget* parent = nullptr,
                              std::unique_ptr<AudioRecorder> recorder = nullptr,
                              const Clock* clock = nullptr);
  ~VoiceCommentButton() override;
  // The input changes this while it sends.
  void setRecordingEnabled(bool enabled);

  // The long press: recognised, released and cancelled.
  void startRecording();
  void finishRecording();
  void cancelRecording();

  bool isRecording() const { return _isRecording; }
  qint64 elapsedMs() const { return _elapsedMs; }
  const QList<double>& levels() const { return _levels; }
  // The bubble while recording, else null.
  QWidget* bubble() const { return _bubble; }
  QString elapsedText() const { return recordingElapsedText(_elapsedMs); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const Clock& clock() const;
  void stopWatching();
  void showBubble();
  void removeBubble();
  void placeBubble();
  void onTick();
  void onLevel(double dbfs);
  void updateLook();

  VoiceCommentButtonArgs _args;
  std::unique_ptr<AudioRecorder> _recorder;
  const Clock* _clock;
  bool _isRecording = false;
  std::optional<qint64> _startMs;
  qint64 _elapsedMs = 0;
  QTimer _tick;
  QTimer _holdTimer;
  bool _pressed = false;
  QMetaObject::Connection _levelConnection;
  QList<double> _levels;
  QPointer<QWidget> _bubble;
  WaveformView* _bubbleTrace = nullptr;
  QLabel* _bubbleTime = nullptr;
};
