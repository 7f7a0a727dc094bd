#pragma once
// How a state holder of the registry joins the account lifecycle
// (services/auth/account_lifecycle.h): from its feature's register function, at the registry's
// build, so that the lifecycle lists it from the start. Each step reaches the holder through the
// run's registry, and only when it has been made (a holder never made holds nothing of anyone).

#include <QString>

#include "registry/app_provider_registry.h"
#include "services/auth/account_lifecycle.h"

// The run's holder of type T when it exists; null otherwise.
template <class T>
T* createdHolder() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  return registry ? registry->readIfCreated<T>() : nullptr;
}

// A holder whose only account data is what it holds in memory: it forgets it (`clear()`) at every
// change of the signed-in owner.
template <class T>
void joinHolderMemory(const QString& name) {
  account_lifecycle::join(AccountMember{.name = name, .ownerChanged = [] {
                                          if (T* holder = createdHolder<T>()) holder->clear();
                                        }});
}
