/*
 * Passes the devices module's title, file name, entry name and interface version to the shared
 * loading code.
 */
#include "platform/devices/device_module_loader.h"

#include "platform/devices/device_module.h"

namespace {
const QString kDeviceModuleTitle = QStringLiteral("Modul zvuku, videa a Bluetooth");
}  // namespace

DeviceModuleLoader::DeviceModuleLoader(QString fileName, QStringList folders)
    : _loader(kDeviceModuleTitle, std::move(fileName), std::move(folders), kDeviceModuleEntry,
              kDeviceModuleInterfaceVersion) {}

// The cast holds because the module's entry answers a DeviceModule* and the loader hands that
// pointer on untyped.
DeviceModule& DeviceModuleLoader::module() { return *static_cast<DeviceModule*>(_loader.open()); }

QString deviceModuleFileName() { return QStringLiteral(ORVIK_DEVICE_MODULE_FILE); }

DeviceModule& deviceModule() {
  return runModule<DeviceModule>(kDeviceModuleTitle, deviceModuleFileName(), kDeviceModuleEntry,
                                 kDeviceModuleInterfaceVersion);
}
