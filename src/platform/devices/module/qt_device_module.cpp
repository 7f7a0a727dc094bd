/*
 * Implements the devices module on Qt Multimedia and hands Bluetooth, sensors, position, camera
 * and QR codes to classes of their own. For playback, microphone and camera, QtDeviceModule first
 * checks that the machine can serve the request and otherwise throws or answers null. Playback and
 * capture each wrap one Qt object and tie its signals to a receiver member, which ends the reports
 * with the wrapper. WAV sounds take a separate path: their bytes are parsed here and played
 * through a sink made for each sound.
 */
#include "platform/devices/module/qt_device_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtEndian>
#include <stdexcept>

#include "platform/devices/module/qr_decoder.h"
#include "platform/devices/module/qt_bluetooth_printer_channel.h"
#include "platform/devices/module/qt_camera_capture.h"
#include "platform/devices/module/qt_position_reader.h"
#include "platform/devices/module/qt_sensor_reader.h"

namespace {

// Any callback in Events may be empty, so each handler tests its own before the call. The handlers
// capture `this`, which is why the destructor has to cut them.
class QtMediaPlayback : public MediaPlayback {
 public:
  QtMediaPlayback(Events events, Options options) : _events(std::move(events)) {
    QMediaPlayer* player = &_player;
    QObject* receiver = &_receiver;
    // Without the option a sound output is made whatever the machine has. With it and an empty
    // output list, `_audio` stays null, the player runs without sound and setMuted() does nothing.
    if (!options.soundOnlyWithOutputs || !QMediaDevices::audioOutputs().isEmpty()) {
      _audio = std::make_unique<QAudioOutput>();
      _player.setAudioOutput(_audio.get());
    }
    if (options.video) {
      _sink = std::make_unique<QVideoSink>();
      _player.setVideoSink(_sink.get());
      // The receiver lives on the thread that made the playback, so a frame signalled from a
      // back-end thread is queued over to that thread.
      QObject::connect(_sink.get(), &QVideoSink::videoFrameChanged, receiver,
                       [this](const QVideoFrame& frame) {
                         if (_events.frame) _events.frame(frame.toImage());
                       });
    }
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, receiver,
                     [this](QMediaPlayer::PlaybackState state) {
                       if (_events.playingChanged)
                         _events.playingChanged(state == QMediaPlayer::PlayingState);
                     });
    QObject::connect(player, &QMediaPlayer::positionChanged, receiver, [this](qint64 ms) {
      if (_events.positionChanged) _events.positionChanged(ms);
    });
    QObject::connect(player, &QMediaPlayer::durationChanged, receiver, [this](qint64 ms) {
      if (_events.durationChanged) _events.durationChanged(ms);
    });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, receiver,
                     [this](QMediaPlayer::MediaStatus status) {
                       if (!_events.statusChanged) return;
                       switch (status) {
                         // Three player states map to `loaded`, so one source can report it
                         // several times, for example when loaded and again when buffered. The
                         // remaining states, such as loading or stalled, are not reported.
                         case QMediaPlayer::LoadedMedia:
                         case QMediaPlayer::BufferingMedia:
                         case QMediaPlayer::BufferedMedia:
                           _events.statusChanged(Status::loaded);
                           return;
                         case QMediaPlayer::EndOfMedia:
                           _events.statusChanged(Status::ended);
                           return;
                         case QMediaPlayer::InvalidMedia:
                           _events.statusChanged(Status::invalid);
                           return;
                         default:
                           return;
                       }
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, receiver,
                     [this](QMediaPlayer::Error error, const QString& text) {
                       if (_events.failed) _events.failed(error == QMediaPlayer::FormatError, text);
                     });
  }

  // The player goes before its output and sink, and reports nothing while it goes.
  ~QtMediaPlayback() override {
    // Cut before stop(), whose state change would otherwise call playingChanged while the playback
    // is being torn down.
    QObject::disconnect(&_player, nullptr, &_receiver, nullptr);
    if (_sink) QObject::disconnect(_sink.get(), nullptr, &_receiver, nullptr);
    _player.stop();
  }

  bool isAvailable() const override { return _player.isAvailable(); }
  void setSource(const QUrl& url) override { _player.setSource(url); }
  void setSourceDevice(QIODevice* device, const QUrl& url) override {
    _player.setSourceDevice(device, url);
  }
  void play() override { _player.play(); }
  void pause() override { _player.pause(); }
  void stop() override { _player.stop(); }
  void setPosition(qint64 ms) override { _player.setPosition(ms); }
  void setLoop(bool loop) override {
    _player.setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
  }
  void setMuted(bool muted) override {
    if (_audio) _audio->setMuted(muted);
  }
  bool isPlaying() const override { return _player.playbackState() == QMediaPlayer::PlayingState; }
  qint64 position() const override { return _player.position(); }
  qint64 duration() const override { return _player.duration(); }

 private:
  Events _events;
  // The context of the connections that report to the callbacks.
  QObject _receiver;
  // Declared before the player, so the player is destroyed first.
  std::unique_ptr<QAudioOutput> _audio;
  std::unique_ptr<QVideoSink> _sink;
  QMediaPlayer _player;
};

class QtAudioCapture : public AudioCapture {
 public:
  QtAudioCapture(const QAudioDevice& device, const QAudioFormat& format) : _source(device, format) {
    // A read that fails (the device unplugged) only changes the source's state: closing the device
    // tells the reader, who waits for readyRead and would otherwise wait for ever.
    QObject::connect(&_source, &QAudioSource::stateChanged, &_receiver, [this](QAudio::State) {
      // An ordinary stop carries no error and leaves the device alone. `_device` is still null
      // during the first start(), so it is tested before use.
      const QAudio::Error error = _source.error();
      if ((error == QAudio::IOError || error == QAudio::FatalError) && _device && _device->isOpen())
        _device->close();
    });
  }
  ~QtAudioCapture() override { _source.stop(); }
  QIODevice* start() override {
    _device = _source.start();
    return _device;
  }

 private:
  QAudioSource _source;
  QPointer<QIODevice> _device;
  // The context of the connection, destroyed before the source: the source's last signals reach
  // no one.
  QObject _receiver;
};

// The PCM format and sample bytes of a canonical RIFF/WAVE file; an invalid format when the bytes
// are no PCM WAV this player understands.
struct WavPcm {
  QAudioFormat format;
  QByteArray samples;
};

// Walks the RIFF chunks from byte 12, behind the file header. With a 16-byte format chunk first,
// its body starts at 20, the next chunk at 36 and, if that is the data, the samples at 44. Other
// chunks are skipped, and so is a data chunk that comes before the format.
WavPcm readWavPcm(const QByteArray& wav) {
  WavPcm pcm;
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return pcm;
  qsizetype at = 12;
  bool haveFormat = false;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const quint32 length = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    const qsizetype body = at + 8;
    // The loop condition keeps `body` within the file, so the subtraction cannot go negative. A
    // chunk claiming more bytes than are left makes the whole file invalid; its samples are not
    // cut short.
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
      // WAV stores 8-bit samples unsigned and 16-bit ones signed.
      pcm.format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      pcm.samples = wav.mid(body, length);
      return pcm;
    }
    // Chunks are padded to an even length and the pad byte is not counted: a body at 20 with
    // length 5 puts the next chunk at 26, not 25.
    at = body + length + (length & 1);
  }
  return {};
}

// Plays through the system's default audio output. Each sound gets a sink of its own that deletes
// itself, with its buffer, once it has played out, failed or been stopped; none without a device
// or for bytes that are no PCM WAV the device takes.
QAudioSink* startWavSink(const QByteArray& wav) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !QCoreApplication::instance()) return nullptr;
  WavPcm pcm = readWavPcm(wav);
  if (!pcm.format.isValid() || !device.isFormatSupported(pcm.format)) return nullptr;
  // The application as parent deletes a sound still playing at exit. The buffer is the sink's
  // child, so the samples live as long as the sink that reads them.
  auto* sink = new QAudioSink(device, pcm.format, QCoreApplication::instance());
  auto* buffer = new QBuffer(sink);
  buffer->setData(pcm.samples);
  buffer->open(QIODevice::ReadOnly);
  QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
    // Idle means that the buffer has been read to its end. The deletion is deferred because the
    // sink is still emitting this signal.
    if (state == QAudio::IdleState || state == QAudio::StoppedState) sink->deleteLater();
  });
  sink->start(buffer);
  return sink;
}

// Keeps its last sink (weakly: the sink deletes itself when it has played out) to stop it.
class SystemWavVoice : public WavVoice {
 public:
  ~SystemWavVoice() override { stop(); }
  void play(const QByteArray& wav) override {
    // A voice holds one sound at a time: the old one is cut off even when the new bytes cannot be
    // played and `_sink` becomes null.
    stop();
    _sink = startWavSink(wav);
  }
  void stop() override {
    if (_sink) _sink->stop();
    // A stopped sink lives on until its deferred deletion; clearing the pointer keeps a second
    // stop() from reaching it.
    _sink.clear();
  }

 private:
  QPointer<QAudioSink> _sink;
};

class SystemWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }
  // The sink is not kept, so sounds started here may overlap and cannot be stopped; a voice from
  // openVoice() can be.
  void playWav(const QByteArray& wav) override { startWavSink(wav); }
  std::unique_ptr<WavVoice> openVoice() override { return std::make_unique<SystemWavVoice>(); }
};

class QtDeviceModule : public DeviceModule {
 public:
  bool canDecodeMedia() override {
    return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
  }
  std::unique_ptr<MediaPlayback> createPlayback(MediaPlayback::Events events,
                                                MediaPlayback::Options options) override {
    // Qt's GStreamer back-end crashes while making a player when GStreamer lacks its base
    // plugins, and then decodes no format at all.
    if (!canDecodeMedia()) throw std::runtime_error("no media back-end can play here");
    return std::make_unique<QtMediaPlayback>(std::move(events), options);
  }
  bool hasAudioInput() override { return !QMediaDevices::defaultAudioInput().isNull(); }
  std::unique_ptr<AudioCapture> openAudioInput(int sampleRate, int channels) override {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) throw std::runtime_error("no microphone");
    // The format is taken exactly as asked or refused, with no fall-back to a nearby one, so the
    // caller can rely on the rate and channels it named.
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      throw std::runtime_error(
          QStringLiteral("the microphone cannot record %1 Hz 16-bit, %2 channels")
              .arg(sampleRate)
              .arg(channels)
              .toStdString());
    }
    return std::make_unique<QtAudioCapture>(device, format);
  }
  std::optional<QString> decodeQrCode(const QImage& image) override {
    return decodeQrCodeIn(image);
  }
  bool hasVideoInput() override { return !QMediaDevices::videoInputs().isEmpty(); }
  std::unique_ptr<CameraCapture> openCamera(std::function<void(const QImage&)> frame) override {
    // Tested here as well, so no camera object is made without a video input even if the caller
    // did not ask first.
    if (!hasVideoInput()) return nullptr;
    return std::make_unique<QtCameraCapture>(std::move(frame));
  }
  WavPlayer& wavPlayer() override { return _wav; }
  std::shared_ptr<BluetoothPrinterChannel> createBluetoothChannel() override {
    return std::make_shared<QtBluetoothPrinterChannel>();
  }
  std::unique_ptr<SensorReader> createSensor(SensorReader::Kind kind,
                                             SensorReader::Reading reading) override {
    return createQtSensor(kind, std::move(reading));
  }
  std::unique_ptr<PositionReader> createPositionReader(const QString& nmeaLogPath,
                                                       PositionReader::Events events) override {
    return createQtPositionReader(nmeaLogPath, std::move(events));
  }

 private:
  SystemWavPlayer _wav;
};

}  // namespace

DeviceModule& qtDeviceModule() {
  // Made at the first call and kept until the process ends, so the pointer given out by the
  // module's entry and the reference from wavPlayer() stay valid.
  static QtDeviceModule module;
  return module;
}
