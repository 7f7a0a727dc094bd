// The devices module's one export (device_module.h).

#include <QtGlobal>

#include "platform/devices/module/qt_device_module.h"

extern "C" Q_DECL_EXPORT void* orvikDeviceModule(int interfaceVersion) {
  return interfaceVersion == kDeviceModuleInterfaceVersion ? &qtDeviceModule() : nullptr;
}
