/*
 * Gives stored values their equality, hash, text form and type name, and implements ValueMap,
 * which keeps entries in insertion order beside an index from hash to position. operator==,
 * hashValue and toString each visit the alternative a Value holds, and nested values lead back
 * into the same functions. ValueMap looks up by hash and then compares, so values that are equal
 * must hash alike: a change to operator== or sameItem needs the matching change in hashValue or
 * itemHash.
 */
#include "qorm/binary/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "qorm/util/type_name.h"

namespace qorm {

namespace detail {

bool sameItem(std::int64_t a, std::int64_t b) { return a == b; }
// NaN counts as equal to NaN, which plain == denies; otherwise a list holding one would differ
// from its own copy and a NaN key could not be found again. 0.0 and -0.0 are equal through ==.
bool sameItem(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool sameItem(const std::string& a, const std::string& b) { return a == b; }
bool sameItem(const Value& a, const Value& b) { return a == b; }

std::size_t itemHash(std::int64_t v) { return std::hash<std::int64_t>()(v); }
std::size_t itemHash(double v) {
  // NaNs come in many bit patterns, yet sameItem treats them as equal, so they share one fixed
  // hash.
  if (std::isnan(v)) return 0x7ff8;
  if (v == 0) return 0;  // 0.0 and -0.0 are equal
  return std::hash<double>()(v);
}
std::size_t itemHash(const std::string& v) { return std::hash<std::string>()(v); }
// Closes the recursion: hashValue of a List hashes its items through here.
std::size_t itemHash(const Value& v) { return hashValue(v); }

}  // namespace detail

namespace {

// Mixes one hash into a running seed. The result depends on the order of the calls, and overflow
// simply wraps, as the arithmetic is unsigned.
std::size_t combine(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Folds the items in order, so [1, 2] and [2, 1] take different paths through combine. An empty
// sequence leaves the seed as it is.
template <class Seq>
std::size_t hashSequence(std::size_t seed, const Seq& items) {
  for (const auto& item : items) seed = combine(seed, detail::itemHash(item));
  return seed;
}

// Order-independent, as set and map equality are.
template <class Seq>
std::size_t hashUnordered(std::size_t seed, const Seq& items) {
  // Addition gives the same total in whatever order the items come, and wraps on overflow. The
  // seed is mixed in once, after the sum, so that it does not disturb this.
  std::size_t sum = 0;
  for (const auto& item : items) sum += detail::itemHash(item);
  return combine(seed, sum);
}

// Compares position by position through sameItem, so that NaN items match. The size test comes
// first because the loop indexes b with a's positions.
template <class A>
bool sameSequence(const A& a, const A& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!detail::sameItem(a[i], b[i])) return false;
  }
  return true;
}

// Puts ", " before each item but the first, so an empty container gives just the brackets. Items
// are neither quoted nor escaped: the one text "a, b" and the two texts "a" and "b" both print as
// [a, b].
template <class Seq, class F>
std::string joinItems(const Seq& items, const char* open, const char* close, F&& render) {
  std::string out = open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += render(item);
  }
  out += close;
  return out;
}

}  // namespace

std::string Record::typeName() const { return readableTypeName(type()); }

// The index holds positions in _entries, not pointers into it, so memberwise copies stay
// consistent.
ValueMap::ValueMap() = default;
// Going through set keeps keys unique: {1: a, 2: b, 1: c} becomes {1: c, 2: b}, the repeated key
// keeping its first place and taking its last value.
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) set(e.first, e.second);
}
ValueMap::ValueMap(const ValueMap&) = default;
ValueMap::ValueMap(ValueMap&&) noexcept = default;
ValueMap& ValueMap::operator=(const ValueMap&) = default;
ValueMap& ValueMap::operator=(ValueMap&&) noexcept = default;
ValueMap::~ValueMap() = default;

// Replaces the value of an equal key where it stands, keeping the key object and position already
// there, or else appends. The hash is taken before the key is moved from.
void ValueMap::set(Value key, Value value) {
  const std::size_t h = hashValue(key);
  auto [first, last] = _index.equal_range(h);
  // Different keys can share a hash, so equality decides among the positions filed under it.
  for (auto it = first; it != last; ++it) {
    if (_entries[it->second].first == key) {
      _entries[it->second].second = std::move(value);
      return;
    }
  }
  // The size before the append is the position the new entry will get: with two entries held, the
  // third is filed as 2. Swapping these two lines would file it one too far.
  _index.emplace(h, _entries.size());
  _entries.emplace_back(std::move(key), std::move(value));
}

// Returns a pointer into the map's own entry, or nullptr when the key is absent; a key stored with
// a null value gives a non-null pointer to that null.
const Value* ValueMap::find(const Value& key) const {
  auto [first, last] = _index.equal_range(hashValue(key));
  for (auto it = first; it != last; ++it) {
    if (_entries[it->second].first == key) return &_entries[it->second].second;
  }
  return nullptr;
}

// Entry order does not count: {1: a, 2: b} equals {2: b, 1: a}. Keys are unique, so with equal
// sizes it is enough to look up this map's keys in the other.
bool ValueMap::operator==(const ValueMap& other) const {
  if (size() != other.size()) return false;
  for (const auto& [key, value] : _entries) {
    const Value* theirs = other.find(key);
    if (theirs == nullptr || !(*theirs == value)) return false;
  }
  return true;
}

bool operator==(const Value& a, const Value& b) {
  // Values of different alternatives are unequal even when their contents look alike: integer 1 is
  // not double 1.0. This test also makes the std::get below valid.
  if (a._v.index() != b._v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b._v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, double>) {
          return detail::sameItem(x, y);
        } else if constexpr (std::is_same_v<T, DoubleList> || std::is_same_v<T, List>) {
          return sameSequence(x, y);
        } else {
          // The remaining types use their own ==. For a QormListPtr that compares pointers, so two
          // separate lists with the same box and keys are unequal.
          return x == y;
        }
      },
      a._v);
}

std::size_t hashValue(const Value& value) {
  // The alternative's index goes into the seed, so integer 1 and double 1.0, or an empty IntList
  // and an empty StringList, start from different seeds, as operator== tells them apart.
  const std::size_t seed = std::hash<std::size_t>()(value.storage().index() + 1);
  return std::visit(
      [&](const auto& x) -> std::size_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return seed;
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                             std::is_same_v<T, std::string>) {
          return combine(seed, detail::itemHash(x));
        } else if constexpr (std::is_same_v<T, bool>) {
          return combine(seed, x ? 1231 : 1237);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          // Hashes the bytes by content through a view, without copying them.
          return combine(seed, std::hash<std::string_view>()(std::string_view(
                                   reinterpret_cast<const char*>(x.data()), x.size())));
        } else if constexpr (std::is_same_v<T, BoolList>) {
          return combine(seed, std::hash<BoolList>()(x));
        } else if constexpr (std::is_same_v<T, IntList> || std::is_same_v<T, DoubleList> ||
                             std::is_same_v<T, StringList> || std::is_same_v<T, List>) {
          return hashSequence(seed, x);
        } else if constexpr (std::is_same_v<T, IntSet> || std::is_same_v<T, DoubleSet> ||
                             std::is_same_v<T, StringSet> || std::is_same_v<T, ValueSet>) {
          return hashUnordered(seed, x);
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          // Key and value are combined in order within an entry, so {1: 2} and {2: 1} differ,
          // while the sum over entries ignores their order, as ValueMap's == does.
          std::size_t sum = 0;
          for (const auto& [k, v] : x) sum += combine(hashValue(k), hashValue(v));
          return combine(seed, sum);
        } else if constexpr (std::is_same_v<T, QormListPtr>) {
          // Hashes the pointer and not the contents, in line with equality by identity; the hash
          // therefore holds only within the running process.
          return combine(seed, std::hash<const void*>()(x.get()));
        } else if constexpr (std::is_same_v<T, DateTime> || std::is_same_v<T, DateTimeWithoutTZ>) {
          // isUtc takes part in the hash, so two times that differ only in it must also be unequal
          // under their own ==.
          return combine(combine(seed, std::hash<std::int64_t>()(x.microsecondsSinceEpoch)),
                         x.isUtc ? 1 : 0);
        } else if constexpr (std::is_same_v<T, BigInt>) {
          // Hashes the text form, which relies on equal BigInts printing the same text.
          return combine(seed, std::hash<std::string>()(x.toString()));
        } else if constexpr (std::is_same_v<T, Duration>) {
          return combine(seed, std::hash<std::int64_t>()(x.microseconds));
        } else {
          // Stops compilation when a new alternative gets no branch of its own above, instead of
          // hashing it as a Record.
          static_assert(std::is_same_v<T, Record>);
          return combine(seed, std::hash<const void*>()(x.address()));
        }
      },
      value.storage());
}

std::string doubleToString(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Zero is answered here, sign included; equality and hash do not distinguish the two zeros that
  // print differently.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits and decimal exponent, then laid out: positional (with ".0" when
  // the value is whole) for 1e-6 <= |x| < 1e21, else d.ddde+x / d.ddde-x.
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back to the same double, 17
  // at most, so the buffer has ample room.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  // Splits the scientific form: 1234.5 arrives as 1.2345e+03 and leaves exponent 3 and digits
  // "12345".
  const std::size_t ePos = sci.find('e');
  const int exponent = std::stoi(sci.substr(ePos + 1));
  std::string digits = sci.substr(0, ePos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  if (exponent >= 21 || exponent < -6) {
    std::string mantissa = digits.substr(0, 1);
    // A single digit gets no point: 1e21 gives "1e+21", 1.5e21 gives "1.5e+21".
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    return sign + mantissa + "e" + (exponent >= 0 ? "+" : "-") + std::to_string(std::abs(exponent));
  }
  std::string out;
  if (exponent < 0) {
    // 0.00125 has exponent -3 and digits "125", so two zeros go after the point.
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // All digits lie before the point, padded with zeros if need be: 1200 has digits "12" and
    // exponent 3, so two zeros are added, giving "1200.0".
    out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0') + ".0";
  } else {
    // The point falls inside the digits: "12345" with exponent 3 is cut after four, giving
    // "1234.5".
    out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
          digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return sign + out;
}

// Texts come out bare, at the top level and inside containers, so the text "1" and the integer 1
// look the same. Nested values return here through the lambda any.
std::string toString(const Value& value) {
  auto text = [](const std::string& s) { return s; };
  auto integer = [](std::int64_t i) { return std::to_string(i); };
  auto floating = [](double d) { return doubleToString(d); };
  auto any = [](const Value& v) { return toString(v); };
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          return doubleToString(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, Bytes>) {
          // std::to_string takes the byte as a number, so bytes 1 and 255 print as [1, 255] and
          // not as characters.
          return joinItems(x, "[", "]", [](std::uint8_t b) { return std::to_string(b); });
        } else if constexpr (std::is_same_v<T, IntList>) {
          return joinItems(x, "[", "]", integer);
        } else if constexpr (std::is_same_v<T, DoubleList>) {
          return joinItems(x, "[", "]", floating);
        } else if constexpr (std::is_same_v<T, BoolList>) {
          return joinItems(x, "[", "]", [](bool b) { return std::string(b ? "true" : "false"); });
        } else if constexpr (std::is_same_v<T, StringList>) {
          return joinItems(x, "[", "]", text);
        } else if constexpr (std::is_same_v<T, List>) {
          return joinItems(x, "[", "]", any);
        } else if constexpr (std::is_same_v<T, IntSet>) {
          return joinItems(x, "{", "}", integer);
        } else if constexpr (std::is_same_v<T, DoubleSet>) {
          return joinItems(x, "{", "}", floating);
        } else if constexpr (std::is_same_v<T, StringSet>) {
          return joinItems(x, "{", "}", text);
        } else if constexpr (std::is_same_v<T, ValueSet>) {
          return joinItems(x, "{", "}", any);
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          return joinItems(x, "{", "}", [](const ValueMap::Entry& e) {
            return toString(e.first) + ": " + toString(e.second);
          });
        } else if constexpr (std::is_same_v<T, QormListPtr>) {
          // Prints the box name alone and leaves keys() uncalled, which may throw for a resolved
          // list. The pointer is dereferenced, so it must not be null.
          return "QormList(" + x->boxName() + ")";
        } else if constexpr (std::is_same_v<T, DateTime> || std::is_same_v<T, DateTimeWithoutTZ>) {
          return x.toString();
        } else if constexpr (std::is_same_v<T, BigInt>) {
          return x.toString();
        } else if constexpr (std::is_same_v<T, Duration>) {
          return x.toString();
        } else {
          return "Instance of '" + x.typeName() + "'";
        }
      },
      value.storage());
}

// A Record answers with the type of the object it holds, not with Record itself; the others answer
// with the C++ type of the alternative.
std::type_index Value::runtimeType() const {
  if (const Record* r = std::get_if<Record>(&_v)) return r->type();
  return std::visit([](const auto& x) -> std::type_index { return typeid(x); }, _v);
}

std::string Value::runtimeTypeName() const {
  // Indexed by the variant's alternative, so the names must stand in the order of its declaration;
  // adding or moving an alternative needs the same change here.
  static constexpr const char* kNames[] = {"Null",
                                           "int",
                                           "double",
                                           "bool",
                                           "String",
                                           "Uint8List",
                                           "List<int>",
                                           "List<double>",
                                           "List<bool>",
                                           "List<String>",
                                           "List<dynamic>",
                                           "Map<dynamic, dynamic>",
                                           "QormList",
                                           "Set<int>",
                                           "Set<double>",
                                           "Set<String>",
                                           "Set<dynamic>",
                                           "DateTime",
                                           "DateTimeWithoutTZ",
                                           "BigInt",
                                           "Duration"};
  // Record has no name in the table, so it must be answered before the table is indexed.
  if (const Record* r = std::get_if<Record>(&_v)) return r->typeName();
  return kNames[_v.index()];
}

}  // namespace qorm
