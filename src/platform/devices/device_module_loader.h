#pragma once
// Opens the devices module (device_module.h) at its first use (platform/modules/module_loader.h):
// a module that cannot be opened fails every device call that needs it with DeviceModuleUnavailable
// (or reports no device), and the user is told once.

#include <QString>
#include <QStringList>

#include "platform/modules/module_loader.h"

class DeviceModule;

using DeviceModuleUnavailable = ModuleUnavailable;

class DeviceModuleLoader {
 public:
  // Looks for `fileName` in `folders`, in their order.
  DeviceModuleLoader(QString fileName, QStringList folders);

  // The module, opened at the first call; throws DeviceModuleUnavailable.
  DeviceModule& module();

 private:
  ModuleLoader _loader;
};

// The application's module file name.
QString deviceModuleFileName();

// The process's module; throws DeviceModuleUnavailable.
DeviceModule& deviceModule();
