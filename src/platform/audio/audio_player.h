#pragma once
// Plays one audio source (a URL or a local file) at a time. Behind an interface so views can be
// tested with a fake; the system's player creates its QMediaPlayer at the first play, not before.
//
// play() starts from the beginning of the source every time and completes once the source plays,
// or throws when it cannot be played. All calls and signals are on the UI thread.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QCoro::Task<void> play(QString url, std::optional<QString> mimeType) = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;

 signals:
  void playingChanged(bool playing);
  void positionChanged(qint64 positionMs);
  // The source played to its end.
  void completed();
};

std::unique_ptr<AudioPlayer> createSystemAudioPlayer();

// A failure text that is safe to log: any "token=" query value of a URL in it is cut out.
QString withoutTokens(QString text);

// A player for tests: plays nothing; a test emits the player's events.
class FakeAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  using AudioPlayer::AudioPlayer;
  QCoro::Task<void> play(QString url, std::optional<QString> mimeType) override {
    played << url;
    mimeTypes << mimeType.value_or(QString());
    if (failure) throw std::runtime_error(failure->toStdString());
    playing = true;
    emit playingChanged(true);
    co_return;
  }
  void pause() override {
    ++pauses;
    playing = false;
    emit playingChanged(false);
  }
  void stop() override {
    ++stops;
    if (playing) {
      playing = false;
      emit playingChanged(false);
    }
  }
  void finish() {
    playing = false;
    emit playingChanged(false);
    emit completed();
  }
  void emitPosition(qint64 ms) { emit positionChanged(ms); }

  std::optional<QString> failure;
  QStringList played;
  QStringList mimeTypes;
  bool playing = false;
  int pauses = 0;
  int stops = 0;
};
