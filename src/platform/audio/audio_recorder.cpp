/*
 * Moves microphone PCM into an M4A file and reports its level on the way. When the input device
 * has data, SystemAudioRecorder::pump() reads it and passes it to PcmRecordingSink, which gives
 * the same bytes to the encoder and to the level meter. stop() takes in what is still waiting and
 * completes the file, while cancel() drops it. A non-null _capture is what counts as recording.
 */
#include "platform/audio/audio_recorder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/audio/m4a_encoder.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "platform/files/private_dirs.h"

QString recordingPath(const QString& prefix, qint64 nowMs) {
  const QString folder = privateAccountScratchDir(QStringLiteral("recordings"));
  return QDir(folder).filePath(prefix + QString::number(nowMs) + QStringLiteral(".m4a"));
}

// Full scale 32768 gives 0 dBFS and 16384 about -6.02. Zero is caught first because its logarithm
// is minus infinity.
double PcmLevelMeter::peakDbfs(int peak) {
  if (peak <= 0) return kLevelFloorDbfs;
  return std::max(kLevelFloorDbfs, 20.0 * std::log10(double(peak) / 32768.0));
}

// Block count, peak and leftover bytes carry over between calls. On a fresh meter, 17,644 bytes
// are 4,411 frames: one level comes back and the last frame starts the next block.
QList<double> PcmLevelMeter::feed(const QByteArray& pcm) {
  QList<double> levels;
  _partial += pcm;
  constexpr int frameBytes = M4aEncoder::kChannels * 2;
  const qsizetype frames = _partial.size() / frameBytes;
  const auto* samples = reinterpret_cast<const qint16*>(_partial.constData());
  for (qsizetype i = 0; i < frames; ++i) {
    for (int c = 0; c < M4aEncoder::kChannels; ++c) {
      // Widened to int because the magnitude of -32768 does not fit in 16 bits.
      _peak = std::max(_peak, std::abs(int(samples[i * M4aEncoder::kChannels + c])));
    }
    if (++_framesInBlock == kBlockFrames) {
      levels << peakDbfs(_peak);
      _framesInBlock = 0;
      _peak = 0;
    }
  }
  // Only now, since `samples` points into _partial.
  _partial.remove(0, frames * frameBytes);
  return levels;
}

PcmRecordingSink::PcmRecordingSink() = default;
PcmRecordingSink::~PcmRecordingSink() = default;

bool PcmRecordingSink::isOpen() const { return _encoder && _encoder->isOpen(); }

void PcmRecordingSink::open(const QString& path) {
  auto encoder = std::make_unique<M4aEncoder>();
  // A throw here leaves the encoder, meter and path as they were.
  encoder->open(path);
  _encoder = std::move(encoder);
  _meter = PcmLevelMeter();
  _path = path;
}

QList<double> PcmRecordingSink::feed(const QByteArray& pcm) {
  if (!isOpen()) return {};
  _encoder->write(pcm);
  return _meter.feed(pcm);
}

QString PcmRecordingSink::finish() {
  if (!isOpen()) throw std::logic_error("no recording is open");
  // If this throws, the encoder stays, and discard() then removes the unfinished file.
  _encoder->finish();
  _encoder.reset();
  return _path;
}

void PcmRecordingSink::discard() { _encoder.reset(); }

namespace {

class SystemAudioRecorder : public AudioRecorder {
 public:
  ~SystemAudioRecorder() override { cancel(); }

  // Without the devices module there is no microphone to record from (the loader says why).
  bool hasPermission() override {
    try {
      return deviceModule().hasAudioInput();
    } catch (const DeviceModuleUnavailable&) {
      return false;
    }
  }

  void start(const QString& path) override {
    // Ends and drops a recording still running. _capture is set last, so a start that throws
    // leaves isRecording() false.
    cancel();
    std::unique_ptr<AudioCapture> capture =
        deviceModule().openAudioInput(M4aEncoder::kSampleRate, M4aEncoder::kChannels);
    _sink.open(path);
    _input = capture->start();
    if (!_input) {
      _sink.discard();
      throw std::runtime_error("the microphone could not be opened");
    }
    _capture = std::move(capture);
    connect(_input, &QIODevice::readyRead, this, [this] { pump(); });
  }

  std::optional<QString> stop() override {
    if (!_capture) return std::nullopt;
    // Reads the sound still waiting before the device closes. If that fails, pump() cancels,
    // finish() throws on the closed sink, and the result is none.
    pump();
    closeSource();
    try {
      return _sink.finish();
    } catch (const std::exception& e) {
      qWarning().noquote() << "Recording could not be finished:" << e.what();
      _sink.discard();
      return std::nullopt;
    }
  }

  void cancel() override {
    closeSource();
    _sink.discard();
  }

  bool isRecording() const override { return _capture != nullptr; }

 private:
  void pump() {
    if (!_input) return;
    const QByteArray pcm = _input->readAll();
    if (pcm.isEmpty()) return;
    QList<double> levels;
    try {
      levels = _sink.feed(pcm);
    } catch (const std::exception& e) {
      qWarning().noquote() << "Recording failed:" << e.what();
      cancel();
      return;
    }
    for (double level : levels) emit levelChanged(level);
  }

  void closeSource() {
    if (!_capture) return;
    // Disconnected and cleared before the capture goes, so no later readyRead reaches pump()
    // through a dead device.
    if (_input) disconnect(_input, nullptr, this, nullptr);
    _input = nullptr;
    _capture.reset();
  }

  PcmRecordingSink _sink;
  std::unique_ptr<AudioCapture> _capture;
  QIODevice* _input = nullptr;
};

}  // namespace

std::unique_ptr<AudioRecorder> createSystemAudioRecorder() {
  return std::make_unique<SystemAudioRecorder>();
}
