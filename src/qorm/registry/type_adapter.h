// TypeAdapter<T>: reads and writes the payload of one stored type; ResolvedAdapter: a registry
// entry that applies an adapter to dynamic Values.
//
// Contract:
// - typeId(): the adapter's own id. Application adapters use 0 .. 65,439; the built-in adapters
//   the internal ids 16, 17, 18, 20.
// - T is either one of the kinds a Value holds directly (DateTime, DateTimeWithoutTZ, BigInt,
//   Duration, or Value itself for a catch-all adapter), then read() returns a T; or a record
//   class, then read() returns std::shared_ptr<T> and the Value holds it as a Record.
//   TypeAdapter<T>::Held names that return type.
// - read() decodes one payload (the type byte is already consumed); write() encodes one payload
//   (the type byte is already written).
// - Record adapters follow the field contract: write writeByte(field count), then per field
//   writeByte(index) and write(value); read collects index -> value and builds the record,
//   taking defaults for absent fields and ignoring unknown indexes.
// - Two adapters are equal when they are of the same class and have the same typeId; the hash is
//   the hash of the typeId.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>

#include "qorm/binary/binary_reader.h"
#include "qorm/binary/binary_writer.h"
#include "qorm/binary/value.h"

namespace qorm {

namespace detail {
template <class T, class Variant>
struct IsAlternative;
template <class T, class... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};
}  // namespace detail

// True for the C++ types a Value holds directly (and for Value itself).
template <class T>
inline constexpr bool kIsValueKind =
    std::is_same_v<T, Value> || detail::IsAlternative<T, Value::Storage>::value;

// What an adapter for T returns from read().
template <class T>
using HeldType = std::conditional_t<kIsValueKind<T>, T, std::shared_ptr<T>>;

class TypeAdapterBase {
 public:
  virtual ~TypeAdapterBase() = default;
  virtual int typeId() const = 0;
  // Readable class name of the adapter, for messages.
  std::string adapterName() const;

  bool operator==(const TypeAdapterBase& other) const {
    return typeid(*this) == typeid(other) && typeId() == other.typeId();
  }
  std::size_t hashCode() const { return std::hash<int>()(typeId()); }
};

template <class T>
class TypeAdapter : public TypeAdapterBase {
 public:
  using Type = T;
  using Held = HeldType<T>;

  virtual Held read(BinaryReader& reader) const = 0;
  virtual void write(BinaryWriter& writer, const T& value) const = 0;
};

class ResolvedAdapter {
 public:
  ResolvedAdapter(std::type_index type, int storedTypeId)
      : _type(type), _storedTypeId(storedTypeId) {}
  virtual ~ResolvedAdapter() = default;

  std::type_index type() const { return _type; }
  int storedTypeId() const { return _storedTypeId; }
  virtual const TypeAdapterBase& adapter() const = 0;
  int typeId() const { return adapter().typeId(); }

  // The value's run-time type is exactly the handled type.
  virtual bool matchesExactly(const Value& value) const = 0;
  // The value is an instance of the handled type (exactly or as a subtype).
  virtual bool accepts(const Value& value) const = 0;
  // Decodes one payload into a Value.
  virtual Value read(BinaryReader& reader) const = 0;
  // Encodes the payload of a value this entry accepts.
  virtual void write(BinaryWriter& writer, const Value& value) const = 0;

 private:
  std::type_index _type;
  int _storedTypeId;
};

template <class T>
class ResolvedAdapterOf final : public ResolvedAdapter {
 public:
  ResolvedAdapterOf(std::shared_ptr<const TypeAdapter<T>> adapter, int storedTypeId)
      : ResolvedAdapter(typeid(T), storedTypeId), _adapter(std::move(adapter)) {}

  const TypeAdapterBase& adapter() const override { return *_adapter; }
  const TypeAdapter<T>& typedAdapter() const { return *_adapter; }

  bool matchesExactly(const Value& value) const override {
    if constexpr (std::is_same_v<T, Value>) {
      return false;  // a catch-all type is never a value's exact type
    } else if constexpr (kIsValueKind<T>) {
      return value.is<T>();
    } else {
      const Record* record = value.getIf<Record>();
      return record != nullptr && record->type() == std::type_index(typeid(T));
    }
  }

  bool accepts(const Value& value) const override {
    if constexpr (std::is_same_v<T, Value>) {
      return true;
    } else if constexpr (kIsValueKind<T>) {
      return std::visit(
          [](const auto& held) {
            using U = std::decay_t<decltype(held)>;
            if constexpr (std::is_class_v<U>) {
              return std::is_base_of_v<T, U>;
            } else {
              return std::is_same_v<T, U>;
            }
          },
          value.storage());
    } else {
      const Record* record = value.getIf<Record>();
      return record != nullptr && record->is<T>();
    }
  }

  Value read(BinaryReader& reader) const override { return Value(_adapter->read(reader)); }

  void write(BinaryWriter& writer, const Value& value) const override {
    if constexpr (std::is_same_v<T, Value>) {
      _adapter->write(writer, value);
    } else if constexpr (kIsValueKind<T>) {
      std::visit(
          [&](const auto& held) {
            using U = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, U> || (std::is_class_v<U> && std::is_base_of_v<T, U>)) {
              _adapter->write(writer, static_cast<const T&>(held));
            } else {
              throw std::bad_variant_access();
            }
          },
          value.storage());
    } else {
      std::shared_ptr<T> object = value.recordAs<T>();
      if (!object) throw std::bad_variant_access();
      _adapter->write(writer, *object);
    }
  }

 private:
  std::shared_ptr<const TypeAdapter<T>> _adapter;
};

}  // namespace qorm
