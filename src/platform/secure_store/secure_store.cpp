#include "platform/secure_store/secure_store.h"

#include "platform/secure_store/keychain_secure_store.h"

namespace {
SecureStore* gInstalledStore = nullptr;
}

SecureStore& SecureStore::instance() {
  if (gInstalledStore) return *gInstalledStore;
  static KeychainSecureStore keychain;
  return keychain;
}

void SecureStore::install(SecureStore* store) { gInstalledStore = store; }
