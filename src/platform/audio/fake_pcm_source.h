#pragma once
// The microphone of tests. A stand-in for tests and the screens tool: the shipped client links none
// of the fakes.

#include "platform/audio/pcm_source.h"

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
