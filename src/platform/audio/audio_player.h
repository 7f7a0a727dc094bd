#pragma once
// Plays one audio source (a URL, a local file or a device) at a time. Behind an interface so views
// can be tested with a fake; the system's player creates its QMediaPlayer at the first play, not
// before.
//
// play() starts from the beginning of the source every time and completes once the source plays,
// or throws when it cannot be played. All calls and signals are on the UI thread.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QCoro::Task<void> play(QString url, std::optional<QString> mimeType) = 0;
  // Plays what `device` reads (open and seekable; the caller keeps it until stop() or the next
  // play). `name` names the source for the back-end: a file of the server is read this way so that
  // its request carries the bearer header, and no URL with a token reaches the back-end.
  virtual QCoro::Task<void> playDevice(QIODevice* device, QUrl name,
                                       std::optional<QString> mimeType) = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;

 signals:
  void playingChanged(bool playing);
  void positionChanged(qint64 positionMs);
  // The source played to its end.
  void completed();
};

// No sound can play on this machine: the devices module cannot be opened, or no media back-end
// decodes anything here. Every source fails the same way, so trying another one is of no use.
struct SoundUnavailableHere : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Plays through the devices module; play() and playDevice() throw SoundUnavailableHere when no
// sound can play here.
std::unique_ptr<AudioPlayer> createSystemAudioPlayer();

// A failure text that is safe to log: any "token=" query value of a URL in it is cut out.
QString withoutTokens(QString text);
