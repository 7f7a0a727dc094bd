// Box<E>: an open box whose values are of type E.
//
// E is either Value (an untyped box: get gives std::optional<Value>) or a record type T, held by
// shared pointer (get gives std::shared_ptr<T>, null when absent; the box and every reader share
// one instance, so a change saved through QormObject::save is seen by every holder). A stored
// value that is not an E makes get and values throw QormError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "qorm/box/box_base_impl.h"
#include "qorm/util/qorm_error.h"
#include "qorm/util/type_name.h"

namespace qorm {

template <class E>
struct BoxValueTraits {
  using Stored = std::shared_ptr<E>;
  using Result = std::shared_ptr<E>;
  static std::string typeName() { return readableTypeName(typeid(E)); }
  static Value toValue(Stored value) { return Value(std::move(value)); }
  static Result fromValue(const Value& value, const Key& key) {
    if (value.isNull()) return nullptr;
    if (auto record = value.recordAs<E>()) return record;
    throw QormError("The value of key \"" + keyToString(key) + "\" is a " +
                    value.runtimeTypeName() + ", not a " + typeName() + ".");
  }
  static Result absent() { return nullptr; }
};

template <>
struct BoxValueTraits<Value> {
  using Stored = Value;
  using Result = std::optional<Value>;
  static std::string typeName() { return "dynamic"; }
  static Value toValue(Stored value) { return value; }
  static Result fromValue(const Value& value, const Key&) { return value; }
  static Result absent() { return std::nullopt; }
};

template <class E>
class Box : public BoxBaseImpl {
 public:
  using Traits = BoxValueTraits<E>;
  using Stored = typename Traits::Stored;
  using Result = typename Traits::Result;

  Box(QormImpl& store, std::string name, std::unique_ptr<StorageBackend> backend)
      : BoxBaseImpl(store, std::move(name), std::move(backend), typeid(E), Traits::typeName()) {}

  static std::string valueTypeName() { return Traits::typeName(); }

  Result get(const Key& key) const {
    checkOpen();
    const Value* value = getValue(key);
    return value ? Traits::fromValue(*value, key) : Traits::absent();
  }

  // Every value in key order: integer keys ascending, then text keys.
  std::vector<Result> values() const {
    checkOpen();
    std::vector<Result> out;
    out.reserve(keystore().length());
    for (const auto& node : keystore().frames()) {
      out.push_back(Traits::fromValue(node.value()->value(), node.key()));
    }
    return out;
  }

  void put(const Key& key, Stored value) { putValue(key, Traits::toValue(std::move(value))); }

  // One batch, written in the given order.
  void putAll(std::vector<std::pair<Key, Stored>> entries) {
    std::vector<std::pair<Key, Value>> values;
    values.reserve(entries.size());
    for (auto& [key, value] : entries) values.emplace_back(key, Traits::toValue(std::move(value)));
    putAllValues(values);
  }

  // One batch that deletes `deletes` (those present), then stores `puts`.
  void deleteAndPut(const std::vector<Key>& deletes, std::vector<std::pair<Key, Stored>> puts) {
    std::vector<std::pair<Key, Value>> values;
    values.reserve(puts.size());
    for (auto& [key, value] : puts) values.emplace_back(key, Traits::toValue(std::move(value)));
    deleteAndPutValues(deletes, values);
  }

  // Stores the value under the next automatic key and returns the key.
  std::int64_t add(Stored value) { return addValue(Traits::toValue(std::move(value))); }
};

}  // namespace qorm
