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
