// TypeRegistryImpl: the registered type adapters, and the mapping of adapter type ids to the
// stored type ids written into box files.
//
// Contract:
// - Stored ids: internal 0..31 as they are, internal 32.. as id + 224 (256..319); application ids
//   0..223 as id + 32 (32..255) and 224..65,439 as id + 96 (320..65,535). calculateTypeId throws
//   QormError "TypeId <id> not allowed. Type ids must be in the range 0 <= typeId <= 65439." for
//   application ids outside 0..65,439.
// - registerAdapter<T>(adapter, internal = false):
//   * T = Value or Storable (catch-all types): logs the catch-all warning and goes on.
//   * not internal and the stored id is taken: QormError "There is already a TypeAdapter for
//     typeId <id>."; nothing changes.
//   * not internal and T already has an adapter of another id: logs the "WARNING: ... registered
//     for type ..." line; both ids become readable, T keeps being written with the older one.
//   * internal registrations replace an entry silently, in place.
//   Entries are kept in order of first registration of their stored id.
// - findAdapterForValue: the first entry whose type is exactly the value's run-time type; failing
//   that, the first entry that accepts the value as a subtype; else nullptr.
// - findAdapterForType<T>: first entry whose handled type is exactly T. findAdapterForTypeId: the
//   entry under a stored id. Returned pointers stay valid as long as the registry and entry live
//   (entries are never removed; an internal re-registration replaces the entry object).
// - registerDefaultAdapters: DateTimeWithTimezoneAdapter (18), DateTimeAdapter (16),
//   BigIntAdapter (17), DurationAdapter (20), in that order; the store object calls it when made.
// - createQormList: how the value reader makes a code-12 list; the store object overrides it to
//   return its resolving list. The base returns an UnresolvedQormList.
// Not thread-safe: filled once on the engine's thread before any box opens.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "qorm/binary/key.h"
#include "qorm/binary/qorm_list_value.h"
#include "qorm/binary/value.h"
#include "qorm/registry/type_adapter.h"

namespace qorm {

class TypeRegistryImpl {
 public:
  static constexpr int kMaxTypeId = 255;
  static constexpr int kMaxExtendedTypeId = 65535;
  static constexpr int kMaxExtendedExternalTypeId = kMaxExtendedTypeId - 96;  // 65,439
  static constexpr int kExtendedTypeIdEscape = 21;

  TypeRegistryImpl() = default;
  virtual ~TypeRegistryImpl() = default;
  TypeRegistryImpl(const TypeRegistryImpl&) = delete;
  TypeRegistryImpl& operator=(const TypeRegistryImpl&) = delete;

  template <class T>
  void registerAdapter(std::shared_ptr<const TypeAdapter<T>> adapter, bool internal = false) {
    auto resolvedFactory = [adapter](int storedId) {
      return std::make_shared<const ResolvedAdapterOf<T>>(adapter, storedId);
    };
    registerResolved(typeid(T), isCatchAll<T>(), *adapter, internal, resolvedFactory);
  }
  // registerAdapter(MyAdapter()) for an adapter class derived from TypeAdapter<T>.
  template <class A>
  requires std::is_base_of_v<TypeAdapterBase, std::decay_t<A>>
  void registerAdapter(A&& adapter, bool internal = false) {
    using Adapter = std::decay_t<A>;
    using T = typename Adapter::Type;
    registerAdapter<T>(std::shared_ptr<const TypeAdapter<T>>(
                           std::make_shared<const Adapter>(std::forward<A>(adapter))),
                       internal);
  }

  const ResolvedAdapter* findAdapterForValue(const Value& value) const;
  template <class T>
  const ResolvedAdapter* findAdapterForType() const {
    return findAdapterForTypeIndex(typeid(T));
  }
  const ResolvedAdapter* findAdapterForTypeIndex(std::type_index type) const;
  const ResolvedAdapter* findAdapterForTypeId(int storedTypeId) const;

  static int calculateTypeId(int typeId, bool internal);
  static bool isInternalTypeId(int storedTypeId);

  void registerDefaultAdapters();

  virtual QormListPtr createQormList(std::string boxName, std::vector<Key> keys) const;

 private:
  template <class T>
  static constexpr bool isCatchAll() {
    return std::is_same_v<T, Value> || std::is_same_v<T, Storable>;
  }
  template <class F>
  void registerResolved(std::type_index type, bool catchAll, const TypeAdapterBase& adapter,
                        bool internal, F&& makeResolved) {
    const int storedId = prepareRegistration(type, catchAll, adapter, internal);
    storeEntry(storedId, makeResolved(storedId));
  }
  // Runs the checks and messages of registration; returns the stored id.
  int prepareRegistration(std::type_index type, bool catchAll, const TypeAdapterBase& adapter,
                          bool internal);
  void storeEntry(int storedId, std::shared_ptr<const ResolvedAdapter> entry);

  std::vector<std::shared_ptr<const ResolvedAdapter>> _entries;  // registration order
  std::unordered_map<int, std::size_t> _byStoredId;              // stored id -> index
};

}  // namespace qorm
