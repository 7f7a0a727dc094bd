#pragma once
// The audio player of tests. A stand-in for tests and the screens tool: the shipped client links
// none of the fakes.

#include "platform/audio/audio_player.h"

// A player for tests: plays nothing; a test emits the player's events.
class FakeAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  using AudioPlayer::AudioPlayer;
  QCoro::Task<void> play(QString url, std::optional<QString> mimeType) override {
    played << url;
    mimeTypes << mimeType.value_or(QString());
    if (unavailableHere) throw SoundUnavailableHere("no sound can play here");
    if (failure) throw std::runtime_error(failure->toStdString());
    playing = true;
    emit playingChanged(true);
    co_return;
  }
  QCoro::Task<void> playDevice(QIODevice* device, QUrl name,
                               std::optional<QString> mimeType) override {
    devices << device;
    co_await play(name.toString(QUrl::FullyEncoded), std::move(mimeType));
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
  bool unavailableHere = false;  // plays as a machine without sound: SoundUnavailableHere
  QStringList played;            // every source, a device's by its name
  QList<QIODevice*> devices;
  QStringList mimeTypes;
  bool playing = false;
  int pauses = 0;
  int stops = 0;
};
