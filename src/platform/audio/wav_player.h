#pragma once
// Plays a WAV file held in memory (the synthesised celebration sounds). One process-wide player
// (the devices module's, loaded at the first call), replaceable for tests.
//
// Without an output device nothing plays and nothing is reported: a missing speaker is no error
// to show. Each call plays on its own, so two sounds may overlap.

#include <QByteArray>
#include <QList>

class WavPlayer {
 public:
  virtual ~WavPlayer() = default;
  virtual bool hasOutputDevice() const = 0;
  // Starts playing and returns; a player without a device ignores the call.
  virtual void playWav(const QByteArray& wav) = 0;

  // The installed player, else the system's.
  static WavPlayer& instance();
  // Installs `player` (not owned); null restores the system's.
  static void install(WavPlayer* player);
};

// Records what it was asked to play; `device` false stands for a machine without sound output.
class FakeWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return device; }
  void playWav(const QByteArray& wav) override {
    if (device) played << wav;
  }
  bool device = true;
  QList<QByteArray> played;
};
