#pragma once
// Opens the keyring module (keyring_module.h) at its first use (platform/modules/module_loader.h):
// a module that cannot be opened fails every keyring operation that needs it with its text, and
// the user is told once.

#include <QString>

#include "platform/secure_store/keyring_module.h"

// The application's module file name.
QString keyringModuleFileName();

// The process's module; throws ModuleUnavailable.
keyring::KeyringModule& keyringModule();

// Loads the module's library ahead (platform/modules/module_loader.h).
void loadKeyringModuleAhead();
