/*
 * Builds the list of pictures a tool can take of the flashlight and noise meter screens: each
 * entry has a name, a route and an `open` step that puts the opened page into one state. `open`
 * finds the screen in the page, reads its provider from the registry, resets what earlier entries
 * may have left there and then runs the entry's own `state` function. It returns false if the
 * screen, the registry or the provider is not there. The noise meter entries also swap in a fake
 * microphone, so their pictures need no real sound.
 */
#include "screens/field_tools/field_tools_render_entries.h"

#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/audio/fake_pcm_source.h"
#include "providers/compass/compass_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/field_tools/compass_screen.h"
#include "screens/field_tools/field_tools_routes.h"
#include "screens/field_tools/flashlight_screen.h"
#include "screens/field_tools/noise_meter_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"

namespace {

// The page may be the screen itself or a container with the screen somewhere inside it; a null
// page gives a null result.
FlashlightScreen* flashlightOf(QWidget* page) {
  if (auto* screen = qobject_cast<FlashlightScreen*>(page)) return screen;
  return page ? page->findChild<FlashlightScreen*>() : nullptr;
}

// An entry of the light screen in a state of the holder set from scratch: the holder outlives the
// screen, so each entry names every part of the state it shows.
RenderEntry lightEntry(QString name, std::function<void(FlashlightProvider&)> state, int tab = 0) {
  RenderEntry entry{std::move(name), QStringLiteral("/home/flashlight")};
  // The provider is looked up when the entry is opened and not when the list is built, so the list
  // can be made before a registry exists.
  entry.open = [state, tab](QWidget* page) {
    FlashlightScreen* screen = flashlightOf(page);
    auto* light = AppProviderRegistry::instance()
                      ? AppProviderRegistry::instance()->read<FlashlightProvider>()
                      : nullptr;
    if (!screen || !light) return false;
    // The reset comes before `state`: a transmission, decoded text or speed from the previous
    // entry lives in the provider and would otherwise show up in this picture.
    light->cancelSend();
    light->clearDecoded();
    light->setMorseMode(MorseMode::send);
    light->setMorseInput(QString());
    light->setSpeed(1.0);
    light->setScreenBrightness(1.0);
    // The tab is changed through the tab bar, because the screen passes a change of the bar on to
    // its page stack and to the provider, while a change in the provider alone would not move the
    // bar.
    screen->tabBar()->setCurrentIndex(tab);
    // Runs last so that an entry can override a default, such as the dim light that replaces
    // brightness 1.0 with 0.3.
    state(*light);
    return true;
  };
  return entry;
}

// A quiet room with voices and a hum: three tones over a little noise, louder and softer
// from chunk to chunk, so the level, the spectrum and the waterfall all have something to show.
QList<qint16> noiseMeterDemoSound(int chunks) {
  QList<qint16> samples;
  samples.reserve(chunks * NoiseMeterProvider::kTransformSize);
  // A fixed seed makes the noise, and with it the picture, the same on each run.
  quint32 seed = 12345;
  for (int c = 0; c < chunks; ++c) {
    // One loudness per chunk: 0.35 at chunk 0, and within -0.1 to 0.8 overall; a negative value
    // only turns the wave upside down.
    const double swell = 0.35 + 0.3 * std::sin(c / 9.0) + 0.15 * std::sin(c / 2.3);
    for (int i = 0; i < NoiseMeterProvider::kTransformSize; ++i) {
      // Time runs on across chunks, in seconds at 44100 samples per second. Restarting it in each
      // chunk would break the phase of the tones and add clicks to the spectrum.
      const double t = double(c * NoiseMeterProvider::kTransformSize + i) / 44100;
      // The unsigned 32-bit product wraps round, which is well defined and is what keeps the
      // sequence going.
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits give a value from 0 up to 1, which becomes noise between -0.001 and
      // 0.001.
      const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.002;
      const double voice = 0.3 * std::sin(2 * std::numbers::pi * 180 * t) +
                           0.15 * std::sin(2 * std::numbers::pi * 1250 * t) +
                           0.05 * std::sin(2 * std::numbers::pi * 4400 * t);
      // The tones add up to at most 0.5, so the peak is about 0.04 * 0.8 * 0.5 + 0.001 = 0.017, or
      // 557 of 32767; the clamp matters only if these factors are raised.
      samples << qint16(std::clamp(0.04 * swell * voice + noise, -1.0, 1.0) * 32767);
    }
  }
  return samples;
}

NoiseMeterScreen* noiseMeterOf(QWidget* page) {
  if (auto* screen = qobject_cast<NoiseMeterScreen*>(page)) return screen;
  return page ? page->findChild<NoiseMeterScreen*>() : nullptr;
}

// An entry of the noise meter listening to a fake microphone set up from scratch: the holder
// outlives the screen, so each entry plays the sound its picture shows.
RenderEntry noiseEntry(QString name,
                       std::function<void(NoiseMeterProvider&, FakePcmSource&)> state) {
  RenderEntry entry{std::move(name), QStringLiteral("/home/noise-meter")};
  entry.open = [state](QWidget* page) {
    NoiseMeterScreen* screen = noiseMeterOf(page);
    auto* meter = AppProviderRegistry::instance()
                      ? AppProviderRegistry::instance()->read<NoiseMeterProvider>()
                      : nullptr;
    if (!screen || !meter) return false;
    auto source = std::make_unique<FakePcmSource>();
    // Taken before the move, which leaves `source` empty; the reference is good for as long as the
    // meter keeps this microphone.
    FakePcmSource& microphone = *source;
    meter->replaceSource(std::move(source));
    meter->setDisplayMode(DisplayMode::db);
    SnackBarHost::of(screen)->hideCurrent();
    state(*meter, microphone);
    return true;
  };
  return entry;
}

// Starts the meter before the sound is played and supplies kHistoryLength chunks of samples. The
// second argument of `play` is one chunk in bytes, at two bytes per 16-bit sample.
void listenTo(NoiseMeterProvider& meter, FakePcmSource& microphone, DisplayMode mode) {
  spawn(meter.start(), QStringLiteral("render start"), ErrorKind::caught);
  meter.setDisplayMode(mode);
  microphone.play(noiseMeterDemoSound(NoiseMeterProvider::kHistoryLength),
                  NoiseMeterProvider::kTransformSize * 2);
}

}  // namespace

QList<RenderEntry> fieldToolsRenderEntries() {
  QList<RenderEntry> entries{
      lightEntry(QStringLiteral("flashlight"), [](FlashlightProvider&) {}),
      lightEntry(QStringLiteral("flashlight-light"),
                 [](FlashlightProvider& light) { light.toggle(); }),
      lightEntry(QStringLiteral("flashlight-light-dim"),
                 [](FlashlightProvider& light) {
                   // At 0.3 the screen draws its controls in white, as it uses dark ones only
                   // above 0.5.
                   light.setScreenBrightness(0.3);
                   light.toggle();
                 }),
      lightEntry(
          QStringLiteral("flashlight-morse"),
          [](FlashlightProvider& light) { light.setMorseInput(QStringLiteral("SOS")); }, 1),
      lightEntry(
          QStringLiteral("flashlight-sending"),
          [](FlashlightProvider& light) {
            light.setMorseInput(QStringLiteral("SOS"));
            // The text has to be set first. The sending is spawned and not awaited, so `open`
            // returns while it is under way.
            spawn(light.sendMorse(), QStringLiteral("render send"), ErrorKind::caught);
          },
          1),
      lightEntry(
          QStringLiteral("flashlight-receive"),
          [](FlashlightProvider& light) {
            light.setMorseMode(MorseMode::receive);
            // Keys SOS with a space after each letter; the dot and dash after the loop get no
            // space, so a code is still in progress for the code box and the tree.
            for (const char symbol : std::string("... --- ... ")) {
              if (symbol == '.') light.addDot();
              if (symbol == '-') light.addDash();
              if (symbol == ' ') light.addWordSpace();
            }
            light.addDot();
            light.addDash();
          },
          1),
  };
  // Starts at 1, so the first entry keeps its default coverage and only the further states are
  // marked as sheet.
  for (int i = 1; i < entries.size(); ++i) entries[i].coverage = RenderCoverage::sheet;
  QList<RenderEntry> noise{
      noiseEntry(QStringLiteral("noise-meter"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   listenTo(meter, microphone, DisplayMode::db);
                 }),
      noiseEntry(QStringLiteral("noise-meter-spectrum"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   listenTo(meter, microphone, DisplayMode::spectrum);
                 }),
      noiseEntry(QStringLiteral("noise-meter-waterfall"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   listenTo(meter, microphone, DisplayMode::waterfall);
                 }),
      noiseEntry(QStringLiteral("noise-meter-stopped"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   listenTo(meter, microphone, DisplayMode::waterfall);
                   // Stopped only after the sound was played, unlike the two entries below, which
                   // play none.
                   meter.stop();
                 }),
      noiseEntry(QStringLiteral("noise-meter-permission"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   // Must be set before `start`. The fake belongs to this entry alone, so the
                   // refusal does not carry over to the next one.
                   microphone.permission = false;
                   spawn(meter.start(), QStringLiteral("render start"), ErrorKind::caught);
                 }),
      noiseEntry(QStringLiteral("noise-meter-no-microphone"),
                 [](NoiseMeterProvider& meter, FakePcmSource& microphone) {
                   microphone.startFailure = QStringLiteral("no microphone");
                   spawn(meter.start(), QStringLiteral("render start"), ErrorKind::caught);
                 }),
  };
  // The noise entries are marked in a list of their own, so that their first one keeps its default
  // coverage too.
  for (int i = 1; i < noise.size(); ++i) noise[i].coverage = RenderCoverage::sheet;
  entries << noise;
  return entries;
}
