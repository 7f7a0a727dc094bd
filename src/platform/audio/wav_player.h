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

// Records what it was asked to play; `device` false stands for a machine without sound output.
// Voices are numbered in the order they were opened; a voice must not outlive its player.
class FakeWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return device; }
  void playWav(const QByteArray& wav) override {
    if (device) played << wav;
  }
  std::unique_ptr<WavVoice> openVoice() override {
    return std::make_unique<Voice>(*this, voices++);
  }
  bool device = true;
  QList<QByteArray> played;
  int voices = 0;
  // Per sound played on a voice: the voice's number and the sound.
  QList<std::pair<int, QByteArray>> voicePlays;
  // The voices' numbers, once per stop asked for (a play asks for one first).
  QList<int> voiceStops;

 private:
  class Voice : public WavVoice {
   public:
    Voice(FakeWavPlayer& player, int number) : _player(player), _number(number) {}
    void play(const QByteArray& wav) override {
      stop();
      if (_player.device) _player.voicePlays << std::pair{_number, wav};
    }
    void stop() override { _player.voiceStops << _number; }

   private:
    FakeWavPlayer& _player;
    int _number;
  };
};
