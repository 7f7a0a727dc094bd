#include "platform/secure_store/secure_store.h"

#include "platform/secure_store/keychain_secure_store.h"

namespace {
SecureStore* gInstalled = nullptr;
}

SecureStore& SecureStore::instance() {
  if (gInstalled) return *gInstalled;
  static KeychainSecureStore keychain;
  return keychain;
}

void SecureStore::install(SecureStore* store) { gInstalled = store; }
