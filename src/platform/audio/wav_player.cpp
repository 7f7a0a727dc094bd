#include "platform/audio/wav_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QtEndian>

namespace {

// The PCM format and sample bytes of a canonical RIFF/WAVE file; an invalid format when the bytes
// are no PCM WAV this player understands.
struct WavPcm {
  QAudioFormat format;
  QByteArray samples;
};

WavPcm readWavPcm(const QByteArray& wav) {
  WavPcm pcm;
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return pcm;
  qsizetype at = 12;
  bool haveFormat = false;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const quint32 length = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    const qsizetype body = at + 8;
    if (length > quint32(wav.size() - body)) return {};
    if (id == "fmt " && length >= 16) {
      const char* f = wav.constData() + body;
      const quint16 encoding = qFromLittleEndian<quint16>(f);
      const quint16 channels = qFromLittleEndian<quint16>(f + 2);
      const quint32 rate = qFromLittleEndian<quint32>(f + 4);
      const quint16 bits = qFromLittleEndian<quint16>(f + 14);
      if (encoding != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16)) return {};
      pcm.format.setSampleRate(int(rate));
      pcm.format.setChannelCount(channels);
      pcm.format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      pcm.samples = wav.mid(body, length);
      return pcm;
    }
    at = body + length + (length & 1);
  }
  return {};
}

// Plays through the system's default audio output. Each sound gets a sink of its own that deletes
// itself, with its buffer, once it has played out or failed.
class SystemWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }

  void playWav(const QByteArray& wav) override {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !QCoreApplication::instance()) return;
    WavPcm pcm = readWavPcm(wav);
    if (!pcm.format.isValid() || !device.isFormatSupported(pcm.format)) return;
    auto* sink = new QAudioSink(device, pcm.format, QCoreApplication::instance());
    auto* buffer = new QBuffer(sink);
    buffer->setData(pcm.samples);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
      if (state == QAudio::IdleState || state == QAudio::StoppedState) sink->deleteLater();
    });
    sink->start(buffer);
  }
};

WavPlayer*& installedWavPlayer() {
  static WavPlayer* player = nullptr;
  return player;
}

}  // namespace

WavPlayer& WavPlayer::instance() {
  static SystemWavPlayer system;
  WavPlayer* installed = installedWavPlayer();
  return installed ? *installed : system;
}

void WavPlayer::install(WavPlayer* player) { installedWavPlayer() = player; }
