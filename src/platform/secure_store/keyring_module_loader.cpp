#include "platform/secure_store/keyring_module_loader.h"

#include "platform/modules/module_loader.h"

QString keyringModuleFileName() { return QStringLiteral(ORVIK_KEYRING_MODULE_FILE); }

keyring::KeyringModule& keyringModule() {
  static ModuleLoader loader(QStringLiteral("Modul klíčenky"), keyringModuleFileName(),
                             moduleFolders(), keyring::kKeyringModuleEntry,
                             keyring::kKeyringModuleInterfaceVersion);
  return *static_cast<keyring::KeyringModule*>(openReportingFailure(loader));
}

void loadKeyringModuleAhead() { loadModuleAhead(keyringModuleFileName()); }
