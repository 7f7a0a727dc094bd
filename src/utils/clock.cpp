/*
 * Holds the process-wide clock pointer behind Clock::instance() and sets the C library's time zone
 * from the environment.
 */
#include "utils/clock.h"

#include <QFileInfo>

#include <cstdlib>
#include <ctime>

namespace {
const Clock kSystemClock;
const Clock* gInstalledClock = nullptr;
}  // namespace

const Clock& Clock::instance() { return gInstalledClock ? *gInstalledClock : kSystemClock; }
void Clock::install(const Clock* clock) { gInstalledClock = clock; }

void pinLocalTimeZone() {
  // A TZ that is already set, even to an empty text, is kept.
  if (std::getenv("TZ") != nullptr || !QFileInfo::exists(QStringLiteral("/etc/localtime"))) return;
  ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}
