// The keyring module's one export (keyring_module.h).

#include <QtGlobal>

#include "platform/secure_store/module/qt_keyring_module.h"

extern "C" Q_DECL_EXPORT void* orvikKeyringModule(int interfaceVersion) {
  return interfaceVersion == keyring::kKeyringModuleInterfaceVersion ? &qtKeyringModule() : nullptr;
}
