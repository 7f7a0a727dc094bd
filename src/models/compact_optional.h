#pragma once
// An optional value held behind one pointer: what std::optional<T> gives, in 8 bytes instead of
// sizeof(T) + 8. For members that are mostly missing, empty or the same in many records (a list of
// comments most events lack, a person's name that thousands of events repeat): none is a null
// pointer, and records holding an equal value may hold one block between them (copies share it;
// every empty list is one block).
//
// The held value is read through const access only (a read never copies a shared block): a change
// is an assignment of a new value or goes through edit(), either of which leaves the other records
// holding the old block as they were. Copies share the block (an atomic count), so a copy
// is cheap and safe across threads as a QString is.

#include <QList>
#include <QSharedData>
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
class CompactOptional {
 public:
  using value_type = T;
  using Optional = std::optional<T>;

  CompactOptional() = default;
  CompactOptional(std::nullopt_t) {}
  CompactOptional(const T& value) : _block(blockOf(T(value))) {}
  CompactOptional(T&& value) : _block(blockOf(std::move(value))) {}
  CompactOptional(const std::optional<T>& value) {
    if (value) _block = blockOf(T(*value));
  }
  CompactOptional(std::optional<T>&& value) {
    if (value) _block = blockOf(std::move(*value));
  }
  CompactOptional(const char* text) requires std::is_same_v<T, QString>
      : CompactOptional(QString::fromUtf8(text)) {}

  CompactOptional& operator=(std::nullopt_t) {
    _block.reset();
    return *this;
  }
  CompactOptional& operator=(const T& value) { return *this = CompactOptional(value); }
  CompactOptional& operator=(T&& value) { return *this = CompactOptional(std::move(value)); }
  CompactOptional& operator=(const std::optional<T>& value) {
    return *this = CompactOptional(value);
  }
  CompactOptional& operator=(std::optional<T>&& value) {
    return *this = CompactOptional(std::move(value));
  }
  CompactOptional& operator=(const char* text) requires std::is_same_v<T, QString> {
    return *this = CompactOptional(text);
  }

  bool has_value() const { return static_cast<bool>(_block); }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return _block->value; }
  const T* operator->() const { return &_block->value; }
  const T& value() const {
    if (!_block) throw std::bad_optional_access();
    return _block->value;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return _block ? _block->value : static_cast<T>(std::forward<U>(fallback));
  }
  void reset() { _block.reset(); }

  // The value to change in place: this holder's own copy (made when the block is shared, and a
  // default value when there is none), so no other holder sees the change.
  T& edit() {
    if (!_block) {
      _block = Pointer(new Block(T()));
    } else if (_block->ref.loadRelaxed() != 1) {
      _block = Pointer(new Block(T(_block->value)));
    }
    return _block->value;
  }

  std::optional<T> toOptional() const {
    return _block ? std::optional<T>(_block->value) : std::nullopt;
  }
  operator std::optional<T>() const { return toOptional(); }

  // True when both hold the same block (not merely equal values).
  bool sharesWith(const CompactOptional& other) const { return _block == other._block; }

  friend bool operator==(const CompactOptional& a, const CompactOptional& b) {
    if (a._block == b._block) return true;
    if (!a._block || !b._block) return false;
    return a._block->value == b._block->value;
  }
  friend bool operator==(const CompactOptional& a, const std::optional<T>& b) {
    if (!a._block || !b) return !a._block && !b;
    return a._block->value == *b;
  }
  friend bool operator==(const CompactOptional& a, std::nullopt_t) { return !a._block; }
  friend bool operator==(const CompactOptional& a, const T& b) {
    return a._block && a._block->value == b;
  }
  friend bool operator==(const CompactOptional& a,
                         const char* b) requires std::is_same_v<T, QString> {
    return a._block && a._block->value == QString::fromUtf8(b);
  }

 private:
  struct Block : QSharedData {
    explicit Block(T&& v) : value(std::move(v)) {}
    T value;
  };
  using Pointer = QExplicitlySharedDataPointer<Block>;

  template <class U>
  struct IsList : std::false_type {};
  template <class U>
  struct IsList<QList<U>> : std::true_type {};

  // Every empty list is one block: most records hold an empty or no list.
  static Pointer blockOf(T&& value) {
    if constexpr (IsList<T>::value) {
      if (value.isEmpty()) {
        static const Pointer empty(new Block(T()));
        return empty;
      }
    }
    return Pointer(new Block(std::move(value)));
  }

  Pointer _block;
};
