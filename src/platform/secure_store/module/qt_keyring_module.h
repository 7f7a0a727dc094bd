#pragma once
// The keyring module's implementation over QtKeychain.

#include "platform/secure_store/keyring_module.h"

keyring::KeyringModule& qtKeyringModule();
