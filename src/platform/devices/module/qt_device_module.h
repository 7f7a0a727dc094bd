#pragma once
// The devices module's implementation over Qt Multimedia and Qt Bluetooth. The module's entry
// hands it out; tests of the implementation use it directly.

#include "platform/devices/device_module.h"

// One for the process.
DeviceModule& qtDeviceModule();
