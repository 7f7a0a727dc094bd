/*
 * Stands in for a microphone under a test's control. A permission request answers at once or
 * suspends, leaving in _held its coroutine handle and a pointer to its answer, until
 * answerPermission() or the destructor resumes it. Sound goes out through send(), whether or not
 * start() was called.
 */
#include "platform/audio/fake_pcm_source.h"

#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QtEndian>
#include <functional>
#include <stdexcept>

#include "platform/audio/pcm_source.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

// Waits for FakePcmSource::answerPermission (or the source's end, which answers no).
struct HeldPermission {
  std::function<void(std::coroutine_handle<>)> hold;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { hold(handle); }
  void await_resume() const noexcept {}
};

}  // namespace

FakePcmSource::~FakePcmSource() {
  // Answers stay false, so the resumed requests report no permission.
  const std::vector<Held> held = std::move(_held);
  for (const Held& h : held) h.handle.resume();
}

QCoro::Task<bool> FakePcmSource::requestPermission() {
  ++permissionRequests;
  if (permission) co_return *permission;
  // Lives in the coroutine's frame, so the held pointer stays valid while the request is
  // suspended.
  bool granted = false;
  HeldPermission wait;
  wait.hold = [this, &granted](std::coroutine_handle<> handle) {
    _held.push_back({handle, &granted});
  };
  co_await wait;
  co_return granted;
}

void FakePcmSource::answerPermission(bool granted) {
  // Emptied first, so a request made by a resumed coroutine waits for the next answer.
  const std::vector<Held> held = std::move(_held);
  for (const Held& h : held) {
    *h.answer = granted;
    h.handle.resume();
  }
}

void FakePcmSource::start(int rate, int channelCount) {
  ++starts;
  if (!startFailure.isEmpty()) throw std::runtime_error(startFailure.toStdString());
  running = true;
  sampleRate = rate;
  channels = channelCount;
}

void FakePcmSource::stop() {
  ++stops;
  running = false;
}

void FakePcmSource::play(const QList<qint16>& samples, int chunkBytes) {
  const QByteArray bytes = pcmBytes(samples);
  // chunkBytes must be positive for the loop to advance. Ten bytes in chunks of 4 go out as 4, 4
  // and 2.
  for (qsizetype at = 0; at < bytes.size(); at += chunkBytes) send(bytes.mid(at, chunkBytes));
}

void FakePcmSource::playWavFile(const QString& path, int chunkBytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  play(wavMonoSamples(file.readAll()), chunkBytes);
}
