#pragma once
// The machine's motion and field sensors over Qt Sensors. Qt answers every sensor type on a plain
// PC with its stand-in back-ends: "dummy." ones that read a constant (an accelerometer stuck at
// (0, 9.8, 0)) and "generic." ones computed from those. Neither measures anything, so they count
// as no sensor.

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>

#include "platform/devices/device_module.h"

// The first identifier that names a real back-end; none when every one is a stand-in.
std::optional<QByteArray> realSensorBackend(const QList<QByteArray>& identifiers);

// The sensor of `kind` on its first real back-end; null when there is none.
std::unique_ptr<SensorReader> createQtSensor(SensorReader::Kind kind,
                                             SensorReader::Reading reading);
