/*
 * Keeps the adapters in a vector in registration order, with a map from stored id to vector index
 * beside it. A registration first passes prepareRegistration, which computes the stored id and may
 * throw, and only then reaches storeEntry, so a refused one changes nothing. Lookups by value or
 * type scan the vector in order, while lookups by id go through the map.
 */
#include "qorm/registry/type_registry_impl.h"

#include <string>

#include "qorm/adapters/big_int_adapter.h"
#include "qorm/adapters/date_time_adapter.h"
#include "qorm/adapters/duration_adapter.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"
#include "qorm/util/type_name.h"

namespace qorm {
namespace {

constexpr const char* kCatchAllWarning =
    "Registering type adapters for dynamic type must be avoided, otherwise all the write requests "
    "to Qorm will be handled by given adapter. Please explicitly provide adapter type on "
    "registerAdapter method to avoid this kind of issues. For example if you want to register "
    "MyTypeAdapter for MyType class you can call like this: "
    "registerAdapter<MyType>(MyTypeAdapter())";

std::string describe(const TypeAdapterBase& adapter) {
  return adapter.adapterName() + " (typeId " + std::to_string(adapter.typeId()) + ")";
}

}  // namespace

std::string TypeAdapterBase::adapterName() const { return readableTypeName(typeid(*this)); }

int TypeRegistryImpl::calculateTypeId(int typeId, bool internal) {
  // Internal ids from 32 up land just past 255: 32 becomes 32 + 255 - 31 = 256. No range check
  // applies to them here.
  if (internal) return typeId < 32 ? typeId : typeId + kMaxTypeId - 31;
  if (typeId < 0 || typeId > kMaxExtendedExternalTypeId) {
    throw QormError("TypeId " + std::to_string(typeId) +
                    " not allowed. Type ids must be in the range 0 <= typeId <= " +
                    std::to_string(kMaxExtendedExternalTypeId) + ".");
  }
  // Steps around the internal ranges: 223 becomes 255, but 224 would land on 256, an internal id,
  // and so becomes 320.
  return typeId > kMaxTypeId - 32 ? typeId + 96 : typeId + 32;
}

bool TypeRegistryImpl::isInternalTypeId(int storedTypeId) {
  // The upper bound is 255 + 65 = 320, exclusive: 319 is still internal, while 320 is application
  // id 224.
  return (storedTypeId >= 0 && storedTypeId < 32) ||
         (storedTypeId > kMaxTypeId && storedTypeId < kMaxTypeId + 65);
}

int TypeRegistryImpl::prepareRegistration(std::type_index type, bool catchAll,
                                          const TypeAdapterBase& adapter, bool internal) {
  if (catchAll) Logger::i(kCatchAllWarning);
  const int storedId = calculateTypeId(adapter.typeId(), internal);
  if (!internal) {
    // Internal registrations skip this check, which is what lets them reach the replacing branch
    // of storeEntry.
    if (_byStoredId.count(storedId) != 0) {
      throw QormError("There is already a TypeAdapter for typeId " +
                      std::to_string(adapter.typeId()) + ".");
    }
    const ResolvedAdapter* existing = findAdapterForTypeIndex(type);
    if (existing != nullptr && existing->typeId() != adapter.typeId()) {
      const std::string typeName = readableTypeName(type);
      const std::string newer = describe(adapter);
      const std::string older = describe(existing->adapter());
      Logger::i("WARNING: " + newer + " registered for type " + typeName +
                ", which already has the adapter " + older + "; values of " + typeName +
                " keep being written with " + older + ". Pass the replace flag to use " + newer +
                " instead.");
    }
  }
  return storedId;
}

void TypeRegistryImpl::storeEntry(int storedId, std::shared_ptr<const ResolvedAdapter> entry) {
  auto it = _byStoredId.find(storedId);
  if (it != _byStoredId.end()) {
    // Reusing the index keeps the entry's place in the scan order, so a replacement neither gains
    // nor loses precedence.
    _entries[it->second] = std::move(entry);
    return;
  }
  // The size before push_back is the index the new entry is about to get, so this line must come
  // first.
  _byStoredId.emplace(storedId, _entries.size());
  _entries.push_back(std::move(entry));
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const {
  const ResolvedAdapter* subtypeMatch = nullptr;
  for (const auto& entry : _entries) {
    if (entry->matchesExactly(value)) return entry.get();
    // Remembered rather than returned, because a later entry may still match exactly and that
    // beats an earlier subtype match.
    if (subtypeMatch == nullptr && entry->accepts(value)) subtypeMatch = entry.get();
  }
  return subtypeMatch;
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeIndex(std::type_index type) const {
  for (const auto& entry : _entries) {
    if (entry->type() == type) return entry.get();
  }
  return nullptr;
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeId(int storedTypeId) const {
  auto it = _byStoredId.find(storedTypeId);
  return it == _byStoredId.end() ? nullptr : _entries[it->second].get();
}

void TypeRegistryImpl::registerDefaultAdapters() {
  // Order matters where two adapters fit the same value equally well, since the scans favour the
  // earlier entry.
  registerAdapter(DateTimeWithTimezoneAdapter(), true);
  registerAdapter(DateTimeAdapter(), true);
  registerAdapter(BigIntAdapter(), true);
  registerAdapter(DurationAdapter(), true);
}

QormListPtr TypeRegistryImpl::createQormList(std::string boxName, std::vector<Key> keys) const {
  return std::make_shared<UnresolvedQormList>(std::move(boxName), std::move(keys));
}

}  // namespace qorm
