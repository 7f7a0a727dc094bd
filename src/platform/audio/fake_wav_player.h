#pragma once
// The sound player of tests. A stand-in for tests and the screens tool: the shipped client links
// none of the fakes.

#include "platform/audio/wav_player.h"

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
