// Value: the dynamic value that every stored value, record field and map entry is.
//
// Contract:
// - A Value holds exactly one of the kinds of ValueKind. The kind decides the type code the writer
//   uses; collections carry their declared element type in their C++ type:
//     Null, Int (int64), Double, Bool, String (UTF-8), Bytes (code 5),
//     IntList 6, DoubleList 7, BoolList 8, StringList 9, List 10 (any values), Map 11,
//     QormList 12 (shared QormListValue), IntSet 13, DoubleSet 14, StringSet 15, Set 19 (any
//     values), DateTime (written by adapter 18), DateTimeWithoutTZ (16), BigInt (17), Duration
//     (20), Record (anything else: an object held by shared pointer, written by its registered
//     adapter).
//   A List of Values that happen to be integers is still code 10: the container type decides.
// - Sets and maps keep insertion order; inserting an equal element again keeps the first position
//   (a map replaces the value in place).
// - Equality: deep for everything but Record and QormList, which compare by identity (the same
//   object). Doubles compare with == except that NaN equals NaN; Int 1 and Double 1.0 differ.
//   Set and map equality ignore order. hashValue is consistent with ==.
// - Record keeps the object's exact run-time type (typeid of the most derived object for
//   polymorphic classes) and can hand the object out as its static type, or as any base or
//   sibling class when the object derives from Storable (which gives subtype tests a common
//   polymorphic root). Stored objects should derive from Storable.
// - toString renders values the way frames and messages show them: null, 5, 5.0, true, text,
//   [1, 2], {a: 1}, {1, 2}, 1970-01-01 00:00:00.001Z, Instance of 'Camper'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "qorm/binary/builtin_types.h"
#include "qorm/binary/key.h"
#include "qorm/binary/qorm_list_value.h"

namespace qorm {

class Value;

// Common polymorphic root of stored records: lets a Record answer "is this object a T?" for every
// class T, which findAdapterForValue needs for adapters registered for a base class.
class Storable {
 public:
  virtual ~Storable() = default;
};

// A stored object: the shared pointer and one pointer to what its static type knows (kept out of
// line, so that a Record, and with it every Value, stays small).
class Record {
 public:
  template <class T>
  explicit Record(std::shared_ptr<T> object) : _object(std::move(object)), _ops(&opsFor<T>()) {}

  // Exact run-time type of the object.
  std::type_index type() const { return _ops->type(_object.get()); }
  std::string typeName() const;
  // Identity of the object (its most derived address).
  const void* address() const { return _ops->address(_object.get()); }

  // The object as a T, or nullptr when it is not one.
  template <class T>
  std::shared_ptr<T> as() const {
    if (*_ops->staticType == typeid(T)) return std::static_pointer_cast<T>(_object);
    if constexpr (std::is_class_v<T>) {
      if (Storable* root = _ops->root(_object.get())) {
        if (auto* p = dynamic_cast<T*>(root)) return std::shared_ptr<T>(_object, p);
      }
    }
    return nullptr;
  }
  template <class T>
  bool is() const {
    return as<T>() != nullptr;
  }

  bool operator==(const Record& other) const { return address() == other.address(); }

 private:
  // What the static type T of the stored pointer knows, given the object as a void pointer to T.
  struct Ops {
    const std::type_info* staticType;
    std::type_index (*type)(const void* object);
    const void* (*address)(const void* object);
    Storable* (*root)(const void* object);  // null when the object derives from no Storable
  };

  template <class T>
  static const Ops& opsFor() {
    static const Ops ops{&typeid(T),
                         [](const void* object) -> std::type_index {
                           if constexpr (std::is_polymorphic_v<T>) {
                             return typeid(*static_cast<const T*>(object));
                           } else {
                             return typeid(T);
                           }
                         },
                         [](const void* object) -> const void* {
                           if constexpr (std::is_polymorphic_v<T>) {
                             return dynamic_cast<const void*>(static_cast<const T*>(object));
                           } else {
                             return object;
                           }
                         },
                         [](const void* object) -> Storable* {
                           if constexpr (std::is_base_of_v<Storable, T>) {
                             return const_cast<Storable*>(
                                 static_cast<const Storable*>(static_cast<const T*>(object)));
                           } else if constexpr (std::is_polymorphic_v<T>) {
                             return const_cast<Storable*>(
                                 dynamic_cast<const Storable*>(static_cast<const T*>(object)));
                           } else {
                             return nullptr;
                           }
                         }};
    return ops;
  }

  std::shared_ptr<void> _object;  // points at the object as its static type
  const Ops* _ops;
};

namespace detail {
// 2^63 as a double: the first double that no 64-bit integer holds.
inline constexpr double kTwoPow63 = 9223372036854775808.0;

bool sameItem(std::int64_t a, std::int64_t b);
bool sameItem(double a, double b);
bool sameItem(const std::string& a, const std::string& b);
bool sameItem(const Value& a, const Value& b);
std::size_t itemHash(std::int64_t v);
std::size_t itemHash(double v);
std::size_t itemHash(const std::string& v);
std::size_t itemHash(const Value& v);

// The hash index of a set or a map (hash -> position), kept out of line so that every Value stays
// small: most stored values are no sets or maps. Made by the first entry; copies are deep.
class HashIndex {
 public:
  using Map = std::unordered_multimap<std::size_t, std::size_t>;
  HashIndex() = default;
  HashIndex(const HashIndex& other) : _map(copyOf(other)) {}
  HashIndex(HashIndex&&) noexcept = default;
  HashIndex& operator=(const HashIndex& other) {
    if (this != &other) _map = copyOf(other);
    return *this;
  }
  HashIndex& operator=(HashIndex&&) noexcept = default;
  ~HashIndex() = default;

  // The positions stored under a hash; an empty range (two value-initialised iterators, which
  // compare equal) while the index is empty.
  std::pair<Map::const_iterator, Map::const_iterator> equal_range(std::size_t hash) const {
    if (!_map) return {};
    return std::as_const(*_map).equal_range(hash);
  }
  void emplace(std::size_t hash, std::size_t position) {
    if (!_map) _map = std::make_unique<Map>();
    _map->emplace(hash, position);
  }

 private:
  static std::unique_ptr<Map> copyOf(const HashIndex& other) {
    return other._map ? std::make_unique<Map>(*other._map) : nullptr;
  }
  std::unique_ptr<Map> _map;
};

}  // namespace detail

// Insertion-ordered set with hashed lookups.
template <class T>
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> items) {
    for (const auto& item : items) insert(item);
  }

  // Adds the item unless an equal one is present; true when it was added.
  bool insert(T item) {
    const std::size_t h = detail::itemHash(item);
    auto [first, last] = _index.equal_range(h);
    for (auto it = first; it != last; ++it) {
      if (detail::sameItem(_items[it->second], item)) return false;
    }
    _index.emplace(h, _items.size());
    _items.push_back(std::move(item));
    return true;
  }
  bool contains(const T& item) const {
    auto [first, last] = _index.equal_range(detail::itemHash(item));
    for (auto it = first; it != last; ++it) {
      if (detail::sameItem(_items[it->second], item)) return true;
    }
    return false;
  }
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  // Items in insertion order, contiguous.
  const T* begin() const { return _items.data(); }
  const T* end() const { return _items.data() + _items.size(); }
  const T& operator[](std::size_t i) const { return _items[i]; }
  const std::vector<T>& items() const { return _items; }

  bool operator==(const OrderedSet& other) const {
    if (size() != other.size()) return false;
    for (const auto& item : _items) {
      if (!other.contains(item)) return false;
    }
    return true;
  }

 private:
  std::vector<T> _items;
  detail::HashIndex _index;
};

// Insertion-ordered map from Value to Value with hashed lookups.
class ValueMap {
 public:
  using Entry = std::pair<Value, Value>;

  ValueMap();
  ValueMap(std::initializer_list<Entry> entries);
  ValueMap(const ValueMap&);
  ValueMap(ValueMap&&) noexcept;
  ValueMap& operator=(const ValueMap&);
  ValueMap& operator=(ValueMap&&) noexcept;
  ~ValueMap();

  // Sets key to value: replaces the value in place when the key is present, else appends.
  void set(Value key, Value value);
  // The value for key, or nullptr.
  const Value* find(const Value& key) const;
  std::size_t size() const;
  bool empty() const;
  // Entries in insertion order, contiguous.
  const Entry* begin() const;
  const Entry* end() const;

  bool operator==(const ValueMap& other) const;

 private:
  std::vector<Entry> _entries;
  detail::HashIndex _index;
};

using Bytes = std::vector<std::uint8_t>;
using IntList = std::vector<std::int64_t>;
using DoubleList = std::vector<double>;
using BoolList = std::vector<bool>;
using StringList = std::vector<std::string>;
using List = std::vector<Value>;
using IntSet = OrderedSet<std::int64_t>;
using DoubleSet = OrderedSet<double>;
using StringSet = OrderedSet<std::string>;
using ValueSet = OrderedSet<Value>;

// In the order of Value::Storage's alternatives.
enum class ValueKind : std::uint8_t {
  Null,
  Int,
  Double,
  Bool,
  String,
  Bytes,
  IntList,
  DoubleList,
  BoolList,
  StringList,
  List,
  Map,
  QormList,
  IntSet,
  DoubleSet,
  StringSet,
  Set,
  DateTime,
  DateTimeWithoutTZ,
  BigInt,
  Duration,
  Record,
};

class Value {
 public:
  using Storage =
      std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, IntList,
                   DoubleList, BoolList, StringList, List, ValueMap, QormListPtr, IntSet, DoubleSet,
                   StringSet, ValueSet, DateTime, DateTimeWithoutTZ, BigInt, Duration, Record>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : _v(v) {}
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I v)
      : _v(static_cast<std::int64_t>(v)) {}
  template <class F>
  requires std::is_floating_point_v<F> Value(F v) : _v(static_cast<double>(v)) {}
  Value(const char* v) : _v(std::string(v)) {}
  Value(std::string_view v) : _v(std::string(v)) {}
  Value(std::string v) : _v(std::move(v)) {}
  Value(Bytes v) : _v(std::move(v)) {}
  Value(IntList v) : _v(std::move(v)) {}
  Value(DoubleList v) : _v(std::move(v)) {}
  Value(BoolList v) : _v(std::move(v)) {}
  Value(StringList v) : _v(std::move(v)) {}
  Value(List v) : _v(std::move(v)) {}
  Value(ValueMap v) : _v(std::move(v)) {}
  Value(QormListPtr v) {
    if (v) _v = std::move(v);
  }
  Value(IntSet v) : _v(std::move(v)) {}
  Value(DoubleSet v) : _v(std::move(v)) {}
  Value(StringSet v) : _v(std::move(v)) {}
  Value(ValueSet v) : _v(std::move(v)) {}
  Value(DateTime v) : _v(v) {}
  Value(DateTimeWithoutTZ v) : _v(v) {}
  Value(BigInt v) : _v(std::move(v)) {}
  Value(Duration v) : _v(v) {}
  Value(Record v) : _v(std::move(v)) {}
  // A record; a null pointer gives a null value.
  template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, QormListValue> &&
           !std::is_base_of_v<QormListValue, T>) Value(std::shared_ptr<T> object) {
    if (object) _v = Record(std::move(object));
  }
  template <class T>
  requires std::is_base_of_v<QormListValue, T> Value(std::shared_ptr<T> list) {
    if (list) _v = QormListPtr(std::move(list));
  }

  ValueKind kind() const { return static_cast<ValueKind>(_v.index()); }
  bool isNull() const { return kind() == ValueKind::Null; }
  // Kinds written through an adapter of the registry (date-times, big integers, durations and
  // records).
  bool isAdapterKind() const { return kind() >= ValueKind::DateTime; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(_v);
  }
  // Throws std::bad_variant_access when the value is of another kind.
  template <class T>
  const T& as() const {
    return std::get<T>(_v);
  }
  template <class T>
  T& as() {
    return std::get<T>(_v);
  }
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&_v);
  }
  template <class T>
  T* getIf() {
    return std::get_if<T>(&_v);
  }

  // The record held, as a T; nullptr when the value is no record or the record is no T.
  template <class T>
  std::shared_ptr<T> recordAs() const {
    const Record* r = std::get_if<Record>(&_v);
    return r != nullptr ? r->as<T>() : nullptr;
  }

  const Storage& storage() const { return _v; }

  // Exact run-time type: typeid of the held alternative, or the record's own type.
  std::type_index runtimeType() const;
  // Readable run-time type name for messages ("int", "DateTime", "Camper").
  std::string runtimeTypeName() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage _v;
};

inline std::size_t ValueMap::size() const { return _entries.size(); }
inline bool ValueMap::empty() const { return _entries.empty(); }
inline const ValueMap::Entry* ValueMap::begin() const { return _entries.data(); }
inline const ValueMap::Entry* ValueMap::end() const { return _entries.data() + _entries.size(); }

std::size_t hashValue(const Value& value);
std::string toString(const Value& value);
// The text of a double: the fewest significant digits that read back as the same double. Written
// positionally, always with a fractional part, when 1e-6 <= |x| < 1e21 (5.0, 0.1, -0.0, 1e20 as
// 100000000000000000000.0); otherwise as one digit, the remaining digits after a point when there
// are any, "e", the exponent's sign and its digits (1e+21, 1.5e-7). NaN, Infinity, -Infinity.
std::string doubleToString(double value);

}  // namespace qorm
