#pragma once
// Opens the devices module (device_module.h) at its first use.
//
// The module is looked for next to the executable, then where an installation puts it (the
// executable's folder's ../lib/orvik). A module that is missing, cannot be loaded, lacks its entry
// or was built for another interface fails with DeviceModuleUnavailable, whose text names the
// file and the reason; every device call that needs the module then fails with it (or reports no
// device), never a crash and never a success. A failure is kept: the module is not tried again.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class DeviceModule;
class QLibrary;

struct DeviceModuleUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DeviceModuleLoader {
 public:
  // Looks for `fileName` in `folders`, in their order.
  DeviceModuleLoader(QString fileName, QStringList folders);
  ~DeviceModuleLoader();

  // The module, opened at the first call; throws DeviceModuleUnavailable.
  DeviceModule& module();

 private:
  QString _fileName;
  QStringList _folders;
  std::unique_ptr<QLibrary> _library;
  DeviceModule* _module = nullptr;
  std::optional<QString> _failure;
};

// The application's module file name and the folders it is looked for in.
QString deviceModuleFileName();
QStringList deviceModuleFolders();

// The process's module; throws DeviceModuleUnavailable. The first failure is also handed to the
// failure handler, after the current event, so the user learns why sound, video or Bluetooth do
// not work.
DeviceModule& deviceModule();
void setDeviceModuleFailureHandler(std::function<void(const QString& text)> handler);
