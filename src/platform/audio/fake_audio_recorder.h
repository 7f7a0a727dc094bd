#pragma once
// The recorder of tests. A stand-in for tests and the screens tool: the shipped client links none
// of the fakes.

#include "platform/audio/audio_recorder.h"

// A recorder for tests: records nothing, reports what it was asked and the levels a test emits.
class FakeAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  using AudioRecorder::AudioRecorder;
  bool hasPermission() override {
    ++permissionRequests;
    return permission;
  }
  void start(const QString& path) override {
    if (startFailure) throw std::runtime_error(startFailure->toStdString());
    started << path;
    _recording = true;
  }
  std::optional<QString> stop() override {
    _recording = false;
    ++stops;
    if (onStop) onStop();
    if (noFile) return std::nullopt;
    return stopResult ? stopResult
                      : (started.isEmpty() ? std::nullopt : std::optional<QString>(started.last()));
  }
  void cancel() override {
    _recording = false;
    ++cancels;
    if (onCancel) onCancel();
  }
  bool isRecording() const override { return _recording; }
  void emitLevel(double dbfs) { emit levelChanged(dbfs); }

  bool permission = true;
  std::optional<QString> startFailure;
  // The path stop() yields; none: the last started path. `noFile` makes it yield none.
  std::optional<QString> stopResult;
  bool noFile = false;
  std::function<void()> onStop;
  // Called on cancel, also from the owner's destructor.
  std::function<void()> onCancel;
  QStringList started;
  int permissionRequests = 0;
  int stops = 0;
  int cancels = 0;

 private:
  bool _recording = false;
};
