#include "utils/clock.h"

namespace {
const Clock kSystemClock;
const Clock* gInstalled = nullptr;
}  // namespace

const Clock& Clock::instance() { return gInstalled ? *gInstalled : kSystemClock; }
void Clock::install(const Clock* clock) { gInstalled = clock; }
