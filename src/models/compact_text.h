#pragma once
// An optional text kept as UTF-8 in one block behind one pointer: what std::optional<QString>
// gives, in 8 bytes plus about one byte a character instead of 32 bytes plus two bytes a character
// and a block header. For a text that each of a hundred thousand records holds a copy of its own
// (an event's note, its time stamp's date). Reading it makes a QString: value_or, operator* and
// toOptional return one by value, operator-> a holder of one.
//
// Lossless: a text that UTF-8 cannot carry as it is (a lone surrogate) is kept in UTF-16. The text
// is read only: an assignment replaces the block, copies share it (an atomic count).

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

class CompactText {
 public:
  using Optional = std::optional<QString>;

  CompactText() = default;
  CompactText(std::nullopt_t) {}
  CompactText(const QString& text) : _block(Block::make(text)) {}
  CompactText(const std::optional<QString>& text) : _block(text ? Block::make(*text) : nullptr) {}
  CompactText(const char* text) : CompactText(QString::fromUtf8(text)) {}
  CompactText(const CompactText& other) : _block(other._block) { retain(); }
  CompactText(CompactText&& other) noexcept : _block(std::exchange(other._block, nullptr)) {}
  ~CompactText() { release(); }

  CompactText& operator=(const CompactText& other) {
    CompactText copy(other);
    std::swap(_block, copy._block);
    return *this;
  }
  CompactText& operator=(CompactText&& other) noexcept {
    std::swap(_block, other._block);
    return *this;
  }
  CompactText& operator=(std::nullopt_t) { return *this = CompactText(); }
  CompactText& operator=(const QString& text) { return *this = CompactText(text); }
  CompactText& operator=(const std::optional<QString>& text) { return *this = CompactText(text); }
  CompactText& operator=(const char* text) { return *this = CompactText(text); }

  bool has_value() const { return _block != nullptr; }
  explicit operator bool() const { return has_value(); }
  void reset() { *this = CompactText(); }

  // The text; none reads as an empty text here, as a caller that tested has_value never sees.
  QString operator*() const { return _block ? _block->text() : QString(); }
  QString value() const {
    if (!_block) throw std::bad_optional_access();
    return _block->text();
  }
  template <class U>
  QString value_or(U&& fallback) const {
    return _block ? _block->text() : QString(std::forward<U>(fallback));
  }

  // What operator-> hands out: the text, alive for the whole expression.
  struct Arrow {
    QString text;
    const QString* operator->() const { return &text; }
  };
  Arrow operator->() const { return Arrow{**this}; }

  std::optional<QString> toOptional() const {
    return _block ? std::optional<QString>(_block->text()) : std::nullopt;
  }
  operator std::optional<QString>() const { return toOptional(); }

  friend bool operator==(const CompactText& a, const CompactText& b) {
    if (a._block == b._block) return true;
    if (!a._block || !b._block) return false;
    return a._block->text() == b._block->text();
  }
  friend bool operator==(const CompactText& a, const std::optional<QString>& b) {
    if (!a._block || !b) return !a._block && !b;
    return a._block->text() == *b;
  }
  friend bool operator==(const CompactText& a, std::nullopt_t) { return !a._block; }
  friend bool operator==(const CompactText& a, const QString& b) {
    return a._block && a._block->text() == b;
  }
  friend bool operator==(const CompactText& a, const char* b) {
    return a._block && a._block->text() == QString::fromUtf8(b);
  }

 private:
  struct Block {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size : 31;  // bytes of `bytes`
    std::uint32_t utf16 : 1;  // `bytes` are UTF-16 code units, not UTF-8
    char bytes[1];

    static Block* make(const QString& text);
    QString text() const;
  };

  void retain() const {
    if (_block) _block->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release();

  Block* _block = nullptr;
};
