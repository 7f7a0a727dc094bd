#pragma once
// Records from the default microphone into an M4A file (AAC-LC, 44,100 Hz, 2 channels,
// 64,000 bit/s) and reports the input level while it records. Behind an interface so views can be
// tested with a fake; the system's recorder opens the input device only when a recording starts.
//
// Levels: every 100 ms of sound, the peak of that block in dBFS (0 = full scale, a silent block
// kLevelFloorDbfs). All calls and signals are on the UI thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class M4aEncoder;

inline constexpr double kLevelFloorDbfs = -160.0;

class AudioRecorder : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Whether there is a microphone to record from.
  virtual bool hasPermission() = 0;
  // Starts recording to `path`; throws when the device or the file cannot be opened.
  virtual void start(const QString& path) = 0;
  // Ends the recording: the finished file's path, or none when nothing usable was recorded.
  virtual std::optional<QString> stop() = 0;
  // Ends the recording and keeps nothing.
  virtual void cancel() = 0;
  virtual bool isRecording() const = 0;

 signals:
  void levelChanged(double dbfs);
};

// The system's recorder (the devices module's microphone, opened at the first start).
std::unique_ptr<AudioRecorder> createSystemAudioRecorder();

// Where recordings are written: the application's private folder for them (platform/files/
// private_dirs.h), made when missing. "<folder>/<prefix><ms since the epoch>.m4a". Throws when no
// private folder can be had.
QString recordingPath(const QString& prefix, qint64 nowMs);

// Cuts interleaved 16-bit stereo PCM at 44,100 Hz into 100 ms blocks and gives each block's peak
// in dBFS.
class PcmLevelMeter {
 public:
  static constexpr int kBlockFrames = 4410;
  // The levels of the blocks that `pcm` completed (a partial block waits for the next call).
  QList<double> feed(const QByteArray& pcm);
  static double peakDbfs(int peak);

 private:
  int _framesInBlock = 0;
  int _peak = 0;
  QByteArray _partial;
};

// What the system recorder does with the PCM it reads, apart from the device: encodes it and
// measures it. Tests drive it with generated PCM.
class PcmRecordingSink {
 public:
  PcmRecordingSink();
  ~PcmRecordingSink();
  void open(const QString& path);
  // Encodes `pcm` and returns the levels of the blocks it completed.
  QList<double> feed(const QByteArray& pcm);
  // The finished file's path; throws when the file cannot be completed.
  QString finish();
  // Drops the file being written.
  void discard();
  bool isOpen() const;

 private:
  std::unique_ptr<M4aEncoder> _encoder;
  PcmLevelMeter _meter;
  QString _path;
};
