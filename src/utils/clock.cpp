#include "utils/clock.h"

namespace {
const Clock kSystemClock;
const Clock* gInstalledClock = nullptr;
}  // namespace

const Clock& Clock::instance() { return gInstalledClock ? *gInstalledClock : kSystemClock; }
void Clock::install(const Clock* clock) { gInstalledClock = clock; }
