#include "platform/audio/wav_player.h"

#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

WavPlayer*& installedWavPlayer() {
  static WavPlayer* player = nullptr;
  return player;
}

// Stands for the system's player while the devices module cannot be loaded (the loader says why):
// no device, so nothing plays.
class SilentWavPlayer : public WavPlayer {
 public:
  bool hasOutputDevice() const override { return false; }
  void playWav(const QByteArray&) override {}
  std::unique_ptr<WavVoice> openVoice() override { return std::make_unique<SilentVoice>(); }

 private:
  class SilentVoice : public WavVoice {
   public:
    void play(const QByteArray&) override {}
    void stop() override {}
  };
};

}  // namespace

WavPlayer& WavPlayer::instance() {
  if (WavPlayer* installed = installedWavPlayer()) return *installed;
  try {
    return deviceModule().wavPlayer();
  } catch (const DeviceModuleUnavailable&) {
    static SilentWavPlayer silent;
    return silent;
  }
}

void WavPlayer::install(WavPlayer* player) { installedWavPlayer() = player; }
