#pragma once
// The microphone button of the comment inputs: held down, it records a voice comment.
// So far only the button: it records nothing yet.

#include <QString>
#include <QToolButton>
#include <functional>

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

class VoiceCommentButton : public QToolButton {
  Q_OBJECT
 public:
  explicit VoiceCommentButton(VoiceCommentButtonArgs args, QWidget* parent = nullptr);
  // The input changes this while it sends.
  void setRecordingEnabled(bool enabled);

 private:
  VoiceCommentButtonArgs _args;
};
