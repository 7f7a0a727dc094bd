#pragma once
// What the devices module offers: the machine's sound, video and Bluetooth devices through Qt
// Multimedia and Qt Bluetooth, its motion and field sensors through Qt Sensors and its position
// through Qt Positioning. The module is a library of its own, opened at the first use of a
// device (device_module_loader.h), so that a start of the application does not load and relocate
// those libraries and their dependencies.
//
// This header is the whole contract between the application and the module: it names only Qt and
// standard types and interfaces defined in headers alone, so the module needs nothing of the
// application's libraries. Everything is called and reports on the UI thread. Objects the module
// makes are owned by the caller; the module stays loaded until the process ends.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/wav_player.h"
#include "platform/bluetooth/bluetooth_printer_channel.h"

class QIODevice;

// One media player (a QMediaPlayer): one source at a time, its events through callbacks.
class MediaPlayback {
 public:
  enum class Status {
    loaded,  // loaded or buffering: it can play
    ended,   // played to its end
    invalid  // the source cannot be played
  };
  struct Events {
    std::function<void(bool playing)> playingChanged;
    std::function<void(qint64 ms)> positionChanged;
    std::function<void(qint64 ms)> durationChanged;
    std::function<void(Status status)> statusChanged;
    // `formatError`: no back-end here decodes the source's format.
    std::function<void(bool formatError, const QString& text)> failed;
    // Each new picture, for a playback made with video.
    std::function<void(const QImage& frame)> frame;
  };
  struct Options {
    bool video = false;
    // Plays the sound only where the machine has an audio output: a back-end without any may fail
    // while writing sound to nowhere.
    bool soundOnlyWithOutputs = false;
  };

  virtual ~MediaPlayback() = default;
  // Whether a media back-end exists at all.
  virtual bool isAvailable() const = 0;
  virtual void setSource(const QUrl& url) = 0;
  // Reads the source from `device`, which outlives the playback; `url` names it for the back-end.
  virtual void setSourceDevice(QIODevice* device, const QUrl& url) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void setPosition(qint64 ms) = 0;
  // Starts again from the beginning at the end, without end, while set.
  virtual void setLoop(bool loop) = 0;
  // No sound while set (the sound output, if any, stays).
  virtual void setMuted(bool muted) = 0;
  virtual bool isPlaying() const = 0;
  virtual qint64 position() const = 0;
  virtual qint64 duration() const = 0;
};

// The default microphone, opened but not yet reading.
class AudioCapture {
 public:
  // Stops reading.
  virtual ~AudioCapture() = default;
  // Starts reading interleaved 16-bit PCM; the device stays the capture's. Null when the
  // microphone could not be opened. When reading fails later, the capture closes the device.
  virtual QIODevice* start() = 0;
};

// One motion or field sensor of the machine (a QSensor on a real back-end), its readings through a
// callback in the units of platform/sensors/sensor_stream.h.
class SensorReader {
 public:
  // The kinds, in SensorKind's order.
  enum class Kind { heading, accelerometer, magnetometer, pressure };
  using Reading = std::function<void(double x, double y, double z)>;
  virtual ~SensorReader() = default;
  // False when the back-end does not start.
  virtual bool start() = 0;
  virtual void stop() = 0;
};

// One position source (Qt Positioning's default source, or an NMEA log replayed in real time).
class PositionReader {
 public:
  struct Fix {
    QDateTime time;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;  // NaN when unknown, as the values below
    double accuracy = 0;  // horizontal, metres
    double heading = 0;   // degrees
    double speed = 0;     // m/s
  };
  struct Events {
    std::function<void(const Fix& fix)> position;
    std::function<void(const QString& text)> error;
  };
  virtual ~PositionReader() = default;
  // False when the source does not start.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // The position the source knew last (also one from before this reader was made), or none.
  virtual std::optional<Fix> lastKnownPosition() = 0;
};

// The first video input, started and stopped from the UI thread; each new picture reaches the
// callback there.
class CameraCapture {
 public:
  virtual ~CameraCapture() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

class DeviceModule {
 public:
  virtual ~DeviceModule() = default;
  // Whether the media back-end decodes any format (one without its plugins decodes none).
  virtual bool canDecodeMedia() = 0;
  // Throws std::runtime_error when no media back-end can play here (canDecodeMedia() is false).
  virtual std::unique_ptr<MediaPlayback> createPlayback(MediaPlayback::Events events,
                                                        MediaPlayback::Options options) = 0;
  virtual bool hasAudioInput() = 0;
  // The default microphone for 16-bit PCM at `sampleRate` with `channels`; throws
  // std::runtime_error saying why when there is none or it cannot record so.
  virtual std::unique_ptr<AudioCapture> openAudioInput(int sampleRate, int channels) = 0;
  // The player of the default audio output, one for the process.
  virtual WavPlayer& wavPlayer() = 0;
  virtual std::shared_ptr<BluetoothPrinterChannel> createBluetoothChannel() = 0;
  // The sensor of `kind` on the first back-end that is not one of Qt's stand-ins (identifiers
  // starting with "dummy." or "generic."); null when there is none.
  virtual std::unique_ptr<SensorReader> createSensor(SensorReader::Kind kind,
                                                     SensorReader::Reading reading) = 0;
  // The NMEA log `nmeaLogPath` when one is named, else the platform's default source; null when
  // there is no source (no positioning back-end, a log that cannot be opened).
  virtual std::unique_ptr<PositionReader> createPositionReader(const QString& nmeaLogPath,
                                                               PositionReader::Events events) = 0;
  // The text of the QR code in `image` (QR codes only; turned, tilted, small or blurred ones too),
  // none when it holds none. The one call that may come from any thread: pictures and camera
  // frames are decoded off the UI thread.
  virtual std::optional<QString> decodeQrCode(const QImage& image) = 0;
  // Whether Qt Multimedia lists a video input (a camera) here.
  virtual bool hasVideoInput() = 0;
  // The first video input, not yet started; null when there is none.
  virtual std::unique_ptr<CameraCapture> openCamera(std::function<void(const QImage&)> frame) = 0;
};

// The module's one exported function, by this name: the module when it was built for
// `interfaceVersion`, else null. The version changes with every change of this header.
// It answers a DeviceModule*, as every module's entry answers its module (module_loader.h).
inline constexpr int kDeviceModuleInterfaceVersion = 5;
inline constexpr char kDeviceModuleEntry[] = "orvikDeviceModule";
