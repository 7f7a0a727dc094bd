#pragma once
// Encodes interleaved 16-bit PCM into an M4A file holding AAC-LC, as the recordings are kept:
// 44,100 Hz, 2 channels, 64,000 bit/s. The encoder only encodes; it applies no gain control, echo
// cancellation or noise suppression.
//
// open() creates the file; write() takes any number of frames; finish() flushes the encoder and
// writes the container's index. A file that was opened but not finished is removed when the
// encoder goes away, so a cancelled recording leaves no half-written file behind. Every failure
// throws std::runtime_error with the library's own text.

#include <QByteArray>
#include <QString>
#include <memory>

class M4aEncoder {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kBitRate = 64000;

  M4aEncoder();
  ~M4aEncoder();
  M4aEncoder(const M4aEncoder&) = delete;
  M4aEncoder& operator=(const M4aEncoder&) = delete;

  void open(const QString& path);
  // Interleaved signed 16-bit samples, kChannels per frame; a trailing partial frame is kept for
  // the next call.
  void write(const QByteArray& pcm);
  void finish();
  bool isOpen() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
};
