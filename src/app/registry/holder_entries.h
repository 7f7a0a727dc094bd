#pragma once
// The two plain forms of a state holder's entry, which most features' holders take: made at the
// first lookup from nothing but what their form names, with no more to their wiring.

#include <QString>
#include <memory>

#include "app/registry/account_members.h"
#include "registry/app_provider_registry.h"
#include "services/auth/account_data.h"

class ApiService;

// A holder of the device's own state, the same for every account (`why` says so in the registry's
// listing); it is made with no arguments.
template <class T>
void addDeviceHolder(AppProviderRegistry& registry, const char* typeName, const QString& why) {
  registry.addCreated<T>(typeName, RegistryEntryKind::lazyObservable, AccountData::none(why),
                         [](AppProviderRegistry&) { return std::make_unique<T>(); });
}

// A holder that reads the signed-in account's records from the server and keeps them in memory
// only: they are held as `held`, and forgotten at every change of the signed-in owner.
template <class T>
void addServerHolder(AppProviderRegistry& registry, const char* typeName, const QString& held) {
  registry.addCreated<T>(
      typeName, RegistryEntryKind::lazyObservable, AccountData::heldBy(held),
      [](AppProviderRegistry& r) { return std::make_unique<T>(r.read<ApiService>()); });
  joinHolderMemory<T>(held);
}
