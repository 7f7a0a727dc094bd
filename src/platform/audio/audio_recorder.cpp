#include "platform/audio/audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/audio/m4a_encoder.h"

QString recordingPath(const QString& prefix, qint64 nowMs) {
  const QString folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
          .filePath(QStringLiteral("orvik_recordings_%1").arg(QCoreApplication::applicationPid()));
  if (QDir().mkpath(folder)) {
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return QDir(folder).filePath(prefix + QString::number(nowMs) + QStringLiteral(".m4a"));
}

double PcmLevelMeter::peakDbfs(int peak) {
  if (peak <= 0) return kLevelFloorDbfs;
  return std::max(kLevelFloorDbfs, 20.0 * std::log10(double(peak) / 32768.0));
}

QList<double> PcmLevelMeter::feed(const QByteArray& pcm) {
  QList<double> levels;
  _partial += pcm;
  constexpr int frameBytes = M4aEncoder::kChannels * 2;
  const qsizetype frames = _partial.size() / frameBytes;
  const auto* samples = reinterpret_cast<const qint16*>(_partial.constData());
  for (qsizetype i = 0; i < frames; ++i) {
    for (int c = 0; c < M4aEncoder::kChannels; ++c) {
      _peak = std::max(_peak, std::abs(int(samples[i * M4aEncoder::kChannels + c])));
    }
    if (++_framesInBlock == kBlockFrames) {
      levels << peakDbfs(_peak);
      _framesInBlock = 0;
      _peak = 0;
    }
  }
  _partial.remove(0, frames * frameBytes);
  return levels;
}

PcmRecordingSink::PcmRecordingSink() = default;
PcmRecordingSink::~PcmRecordingSink() = default;

bool PcmRecordingSink::isOpen() const { return _encoder && _encoder->isOpen(); }

void PcmRecordingSink::open(const QString& path) {
  auto encoder = std::make_unique<M4aEncoder>();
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
  _encoder->finish();
  _encoder.reset();
  return _path;
}

void PcmRecordingSink::discard() { _encoder.reset(); }

namespace {

class SystemAudioRecorder : public AudioRecorder {
 public:
  ~SystemAudioRecorder() override { cancel(); }

  bool hasPermission() override { return !QMediaDevices::defaultAudioInput().isNull(); }

  void start(const QString& path) override {
    cancel();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) throw std::runtime_error("no microphone");
    QAudioFormat format;
    format.setSampleRate(M4aEncoder::kSampleRate);
    format.setChannelCount(M4aEncoder::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      throw std::runtime_error("the microphone cannot record 44,100 Hz 16-bit stereo");
    }
    _sink.open(path);
    _source = std::make_unique<QAudioSource>(device, format);
    _input = _source->start();
    if (!_input) {
      _sink.discard();
      _source.reset();
      throw std::runtime_error("the microphone could not be opened");
    }
    connect(_input, &QIODevice::readyRead, this, [this] { pump(); });
  }

  std::optional<QString> stop() override {
    if (!_source) return std::nullopt;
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

  bool isRecording() const override { return _source != nullptr; }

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
    if (!_source) return;
    if (_input) disconnect(_input, nullptr, this, nullptr);
    _source->stop();
    _input = nullptr;
    _source.reset();
  }

  PcmRecordingSink _sink;
  std::unique_ptr<QAudioSource> _source;
  QIODevice* _input = nullptr;
};

}  // namespace

std::unique_ptr<AudioRecorder> createSystemAudioRecorder() {
  return std::make_unique<SystemAudioRecorder>();
}
