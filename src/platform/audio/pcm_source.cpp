/*
 * Passes microphone bytes from the devices module on as chunk signals, and converts between WAV
 * bytes, sample lists and raw PCM. The source owns the capture and watches the device that the
 * capture's start() returns; both are set once that device is open and cleared together in stop(),
 * which also runs first in start() and in the destructor. The conversion functions keep no state
 * and do not touch the source.
 */
#include "platform/audio/pcm_source.h"

#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QtEndian>
#include <functional>
#include <stdexcept>

#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

class SystemPcmSource : public PcmSource {
 public:
  ~SystemPcmSource() override { stop(); }

  QCoro::Task<bool> requestPermission() override { co_return true; }

  void start(int sampleRate, int channels) override {
    stop();
    std::unique_ptr<AudioCapture> capture = deviceModule().openAudioInput(sampleRate, channels);
    // The capture stays local until its device is open, so a throw here destroys it and leaves the
    // source stopped.
    QIODevice* input = capture->start();
    if (!input) throw std::runtime_error("the microphone could not be opened");
    _capture = std::move(capture);
    _input = input;
    connect(_input, &QIODevice::readyRead, this, [this] {
      if (!_input) return;
      const QByteArray pcm = _input->readAll();
      if (!pcm.isEmpty()) emit chunk(pcm);
    });
    // The capture closes its device when reading fails. Told after the current event: the
    // listener stops the capture, which must not go away inside its own signal.
    connect(
        _input, &QIODevice::aboutToClose, this,
        [this] {
          // Disconnecting does not withdraw a call already queued, so one may still arrive after
          // stop(); the empty capture keeps it silent.
          if (_capture) emit failed(QStringLiteral("the microphone stopped delivering sound"));
        },
        Qt::QueuedConnection);
  }

  void stop() override {
    // Disconnected before the capture is destroyed, so that a device closing on the way out is not
    // taken for a failure.
    if (_input) disconnect(_input, nullptr, this, nullptr);
    _input = nullptr;
    _capture.reset();
  }

 private:
  std::unique_ptr<AudioCapture> _capture;
  QPointer<QIODevice> _input;
};

}  // namespace

std::unique_ptr<PcmSource> createSystemPcmSource() { return std::make_unique<SystemPcmSource>(); }

QList<qint16> wavMonoSamples(const QByteArray& wav) {
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
    throw std::runtime_error("not a WAV file");
  qsizetype at = 12;
  bool haveFormat = false;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const quint32 length = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    const qsizetype body = at + 8;
    // The loop condition keeps body within the file, so the subtraction cannot go negative; past
    // this check the whole chunk is readable.
    if (length > quint32(wav.size() - body)) throw std::runtime_error("a WAV chunk is cut short");
    if (id == "fmt " && length >= 16) {
      const char* f = wav.constData() + body;
      quint16 encoding = qFromLittleEndian<quint16>(f);
      // The extensible form names its encoding in the first two bytes of its sub-format.
      if (encoding == 0xFFFE && length >= 40) encoding = qFromLittleEndian<quint16>(f + 24);
      const quint16 channels = qFromLittleEndian<quint16>(f + 2);
      const quint16 bits = qFromLittleEndian<quint16>(f + 14);
      if (encoding != 1 || channels != 1 || bits != 16)
        throw std::runtime_error("the WAV file is not 16-bit mono PCM");
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      QList<qint16> samples;
      samples.reserve(length / 2);
      // An odd last byte is dropped: a length of 5 reads at 0 and 2 and gives two samples.
      for (quint32 i = 0; i + 1 < length; i += 2)
        samples << qFromLittleEndian<qint16>(wav.constData() + body + i);
      return samples;
    }
    // Chunks of odd length are followed by a pad byte: a body at 20 with length 5 puts the next
    // chunk at 26.
    at = body + length + (length & 1);
  }
  throw std::runtime_error("the WAV file has no sound data");
}

QByteArray pcmBytes(const QList<qint16>& samples) {
  QByteArray bytes(samples.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < samples.size(); ++i)
    qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
  return bytes;
}
