#include "platform/devices/device_module_loader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include "platform/devices/device_module.h"

namespace {

std::function<void(const QString&)>& deviceModuleFailureHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

}  // namespace

DeviceModuleLoader::DeviceModuleLoader(QString fileName, QStringList folders)
    : _fileName(std::move(fileName)), _folders(std::move(folders)) {}

// QLibrary leaves the library loaded: the objects the module made may outlive the loader.
DeviceModuleLoader::~DeviceModuleLoader() = default;

DeviceModule& DeviceModuleLoader::module() {
  if (_module) return *_module;
  if (!_failure) {
    const auto fail = [this](const QString& reason) {
      _failure = QStringLiteral("Modul zvuku, videa a Bluetooth (%1) nejde načíst: %2")
                     .arg(_fileName, reason);
    };
    QString path;
    for (const QString& folder : _folders) {
      const QString candidate = QDir(folder).filePath(_fileName);
      if (QFileInfo(candidate).isFile()) {
        path = candidate;
        break;
      }
    }
    if (path.isEmpty()) {
      fail(QStringLiteral("soubor chybí (hledán v %1).").arg(_folders.join(QStringLiteral(", "))));
    } else {
      _library = std::make_unique<QLibrary>(path);
      _library->setLoadHints(QLibrary::PreventUnloadHint);
      if (!_library->load()) {
        fail(_library->errorString());
      } else if (auto entry =
                     reinterpret_cast<DeviceModuleEntry>(_library->resolve(kDeviceModuleEntry));
                 !entry) {
        fail(QStringLiteral("%1 nemá vstupní funkci %2.")
                 .arg(path, QLatin1String(kDeviceModuleEntry)));
      } else if (DeviceModule* module = entry(kDeviceModuleInterfaceVersion); !module) {
        fail(QStringLiteral("%1 patří k jiné verzi aplikace.").arg(path));
      } else {
        _module = module;
        return *_module;
      }
    }
    qWarning().noquote() << *_failure;
  }
  throw DeviceModuleUnavailable(_failure->toStdString());
}

QString deviceModuleFileName() { return QStringLiteral(ORVIK_DEVICE_MODULE_FILE); }

QStringList deviceModuleFolders() {
  const QString here = QCoreApplication::applicationDirPath();
  return {here,
          QDir::cleanPath(QDir(here).filePath(QStringLiteral(ORVIK_DEVICE_MODULE_INSTALL_DIR)))};
}

DeviceModule& deviceModule() {
  static DeviceModuleLoader loader(deviceModuleFileName(), deviceModuleFolders());
  static bool reported = false;
  try {
    return loader.module();
  } catch (const DeviceModuleUnavailable& error) {
    if (!reported && QCoreApplication::instance()) {
      reported = true;
      const QString text = QString::fromUtf8(error.what());
      QTimer::singleShot(0, QCoreApplication::instance(), [text] {
        if (deviceModuleFailureHandler()) deviceModuleFailureHandler()(text);
      });
    }
    throw;
  }
}

void setDeviceModuleFailureHandler(std::function<void(const QString& text)> handler) {
  deviceModuleFailureHandler() = std::move(handler);
}
