/*
 * Names the module's library by a file name fixed at build time and gives that one name to both
 * the generic loader's opening and its loading ahead.
 */
#include "platform/secure_store/keyring_module_loader.h"

#include "platform/modules/module_loader.h"

QString keyringModuleFileName() { return QStringLiteral(ORVIK_KEYRING_MODULE_FILE); }

keyring::KeyringModule& keyringModule() {
  return runModule<keyring::KeyringModule>(QStringLiteral("Modul klíčenky"),
                                           keyringModuleFileName(), keyring::kKeyringModuleEntry,
                                           keyring::kKeyringModuleInterfaceVersion);
}

void loadKeyringModuleAhead() { loadModuleAhead(keyringModuleFileName()); }
