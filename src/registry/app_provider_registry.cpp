/*
 * Keeps the entries in one vector and finds them through a map from type to position, filled once
 * they are all added. A lookup creates a missing instance on the spot, and the create function may
 * look up further entries in turn. The position of the entry being created limits what it can
 * reach, so creation cannot run in a circle.
 */
#include "registry/app_provider_registry.h"

#include <stdexcept>
#include <unordered_map>

namespace {
AppProviderRegistry* gInstance = nullptr;
}  // namespace

AppProviderRegistry::~AppProviderRegistry() {
  // Later entries may hold what earlier ones created, never the other way round.
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) it->owned.reset();
  // An older registry that goes after a newer one was built leaves the newer one in place.
  if (gInstance == this) gInstance = nullptr;
}

AppProviderRegistry* AppProviderRegistry::instance() { return gInstance; }

std::unique_ptr<AppProviderRegistry> AppProviderRegistry::build(
    const std::function<void(AppProviderRegistry&)>& addEntries) {
  std::unique_ptr<AppProviderRegistry> registry(new AppProviderRegistry());
  AppProviderRegistry& reg = *registry;
  addEntries(reg);
  // emplace keeps the first position when a type is added twice, so lookups by type find the
  // earlier entry.
  for (int i = 0; i < static_cast<int>(reg._entries.size()); ++i) {
    reg._indexByType.emplace(reg._entries[i].type, i);
  }
  gInstance = registry.get();
  return registry;
}

void* AppProviderRegistry::_lookup(std::type_index type) {
  const auto found = _indexByType.find(type);
  if (found == _indexByType.end()) {
    throw std::logic_error(std::string("No registry entry for ") + type.name());
  }
  const int index = found->second;
  Entry& entry = _entries[index];
  // While entry 5 is being created, positions 0 to 4 pass; 5 itself or a later one throws.
  if (_creating >= 0 && index >= _creating) {
    throw std::logic_error("Registry entry " + _entries[_creating].typeName.toStdString() +
                           " looked up " + entry.typeName.toStdString() +
                           ", which is not above it");
  }
  if (!entry.instance && entry.create) {
    const int outer = _creating;
    _creating = index;
    std::shared_ptr<void> made;
    try {
      made = entry.create(*this);
    } catch (...) {
      // The entry stays without an instance after a throw, so its next lookup tries again.
      _creating = outer;
      throw;
    }
    _creating = outer;
    entry.owned = std::move(made);
    entry.instance = entry.owned.get();
    // Counted after create returns, so an entry made on the way has the lower number.
    entry.creationOrder = _createdCount++;
  }
  return entry.instance;
}

void* AppProviderRegistry::_existing(std::type_index type) const {
  const auto found = _indexByType.find(type);
  if (found == _indexByType.end()) {
    throw std::logic_error(std::string("No registry entry for ") + type.name());
  }
  return _entries[found->second].instance;
}

void AppProviderRegistry::enterViewTree() {
  if (_inViewTree) return;
  _inViewTree = true;
  for (const Entry& entry : _entries) {
    if (entry.kind == RegistryEntryKind::eagerObservable) _lookup(entry.type);
  }
}

QList<AppProviderRegistry::EntryInfo> AppProviderRegistry::entries() const {
  QList<EntryInfo> list;
  list.reserve(static_cast<qsizetype>(_entries.size()));
  for (const Entry& entry : _entries) {
    list.append({entry.typeName, entry.kind, entry.instance != nullptr, entry.creationOrder,
                 entry.accountData});
  }
  return list;
}
