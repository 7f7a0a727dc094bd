/*
 * Chooses the store that the process uses: an installed one wins at each call, otherwise a keyring
 * behind a remembering layer, built at the first call that needs it and then kept.
 */
#include "platform/secure_store/secure_store.h"

#include "platform/secure_store/keychain_secure_store.h"
#include "platform/secure_store/remembering_secure_store.h"

namespace {
SecureStore* gInstalledStore = nullptr;
}

SecureStore& SecureStore::instance() {
  if (gInstalledStore) return *gInstalledStore;
  static RememberingSecureStore keyring(std::make_unique<KeychainSecureStore>());
  return keyring;
}

std::unique_ptr<SecureStore> SecureStore::createKeyring(const QString& service) {
  return std::make_unique<RememberingSecureStore>(std::make_unique<KeychainSecureStore>(service));
}

void SecureStore::install(SecureStore* store) { gInstalledStore = store; }
