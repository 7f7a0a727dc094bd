#include "platform/audio/wav_player.h"

namespace {

// This build has no audio back-end linked: it behaves as a machine without an output device.
class SilentWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return false; }
  void playWav(const QByteArray&) override {}
};

WavPlayer*& installedWavPlayer() {
  static WavPlayer* player = nullptr;
  return player;
}

}  // namespace

WavPlayer& WavPlayer::instance() {
  static SilentWavPlayer system;
  WavPlayer* installed = installedWavPlayer();
  return installed ? *installed : system;
}

void WavPlayer::install(WavPlayer* player) { installedWavPlayer() = player; }
