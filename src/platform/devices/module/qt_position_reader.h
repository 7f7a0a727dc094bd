#pragma once
// Positions over Qt Positioning: an NMEA log replayed in real time (QNmeaPositionInfoSource's
// simulation mode), or the platform's default source.

#include <QString>
#include <memory>

#include "platform/devices/device_module.h"

// Null when there is no source: no positioning back-end, or a log that cannot be opened.
std::unique_ptr<PositionReader> createQtPositionReader(const QString& nmeaLogPath,
                                                       PositionReader::Events events);
