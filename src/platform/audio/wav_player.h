#pragma once
// Plays a WAV file held in memory (the synthesised celebration sounds). One process-wide player
// (the devices module's, loaded at the first call), replaceable for tests.
//
// Without an output device nothing plays and nothing is reported: a missing speaker is no error
// to show. Each call plays on its own, so two sounds may overlap; a voice plays one sound at a
// time, so a tone played again on its voice starts over instead of doubling.

#include <QByteArray>
#include <QList>
#include <memory>
#include <utility>

// One sound at a time: playing stops the sound still playing on this voice first. Destroying the
// voice stops its sound.
class WavVoice {
 public:
  virtual ~WavVoice() = default;
  virtual void play(const QByteArray& wav) = 0;
  virtual void stop() = 0;
};

class WavPlayer {
 public:
  virtual ~WavPlayer() = default;
  virtual bool hasOutputDevice() const = 0;
  // Starts playing and returns; a player without a device ignores the call.
  virtual void playWav(const QByteArray& wav) = 0;
  virtual std::unique_ptr<WavVoice> openVoice() = 0;

  // The installed player, else the system's.
  static WavPlayer& instance();
  // Installs `player` (not owned); null restores the system's.
  static void install(WavPlayer* player);
};
