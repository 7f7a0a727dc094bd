#pragma once
// Raw sound from the microphone for measuring it: signed 16-bit little-endian PCM, handed on chunk
// by chunk as the device delivers it (chunks of any length, not necessarily whole samples).
//
// All calls and signals are on the UI thread. No chunk is delivered after stop() has returned.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class PcmSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Whether the microphone may be used. A desktop has no such permission: it answers granted.
  virtual QCoro::Task<bool> requestPermission() = 0;
  // Starts delivering; throws std::runtime_error saying why when there is no microphone or it
  // cannot record this format. Starting again restarts.
  virtual void start(int sampleRate, int channels) = 0;
  virtual void stop() = 0;

 signals:
  void chunk(const QByteArray& pcm);
  // Reading failed after a successful start (the device went away); nothing more comes.
  void failed(const QString& reason);
};

// The default microphone through the devices module.
std::unique_ptr<PcmSource> createSystemPcmSource();

// The samples of a canonical PCM WAV file of 16-bit mono sound; throws std::runtime_error when the
// bytes are no such file.
QList<qint16> wavMonoSamples(const QByteArray& wav);
// Samples as the little-endian bytes a device delivers.
QByteArray pcmBytes(const QList<qint16>& samples);

// A source that tests drive: it plays generated samples or a WAV file in chunks of any size, and
// answers the permission as told.
class FakePcmSource : public PcmSource {
  Q_OBJECT
 public:
  ~FakePcmSource() override;

  QCoro::Task<bool> requestPermission() override;
  void start(int sampleRate, int channels) override;
  void stop() override;

  // Hands on `bytes` as one chunk, whether started or not (as a late event of the device would).
  void send(const QByteArray& bytes) { emit chunk(bytes); }
  // Hands on `samples` in chunks of `chunkBytes`, the last one shorter.
  void play(const QList<qint16>& samples, int chunkBytes);
  void playWavFile(const QString& path, int chunkBytes);
  void fail(const QString& reason) { emit failed(reason); }
  // Answers the requests held while `permission` is none.
  void answerPermission(bool granted);

  // None: the answer is held (a dialog left open) until answerPermission().
  std::optional<bool> permission = true;
  // A text: start() throws it.
  QString startFailure;
  int permissionRequests = 0;
  int starts = 0;
  int stops = 0;
  bool running = false;
  int sampleRate = 0;
  int channels = 0;

 private:
  struct Held {
    std::coroutine_handle<> handle;
    bool* answer;
  };
  std::vector<Held> _held;
};
