// Frame: the in-memory record of one frame of a box file.
//
// Contract:
// - Three forms: Frame(key, value) a value frame; Frame::deleted(key) a deletion frame (no value);
//   Frame::lazy(key, length, offset) a frame whose value stays in the file (no value).
// - length: the frame's total size in the file (length field and checksum included), empty until
//   it has been written or read. offset: position of its first byte in the box file, -1 while it
//   is not in the file. Both are set by the writer's caller / the reader and later by compaction.
// - Frames are shared (FramePtr, made by makeFrame) between the keystore and the batch being
//   written, so the backend's updates of length and offset are seen by the keystore. A FramePtr
//   counts its references in the frame itself (one thread at a time: the box's), and a frame made
//   by makeFrame carries the links of the keystore's skip list after it (linkSlots of them), so
//   that one allocation per record holds the frame, its sharing and its index node. The first link
//   is the next frame alone (its span is always 1), the further ones a FrameLink each: a frame of
//   one link takes 40 bytes.
// - Offsets are held in 48 bits: up to 256 TiB, beyond any box file that fits in memory.
// - The key is held compactly: an integer in place, a text in a small block of its own. key()
//   makes a Key of it; intKey, textKey and keyEquals read it without making one.
// - A frame may hold its text value as a TextRef into a block (pendingText: a block of the load,
//   or of the box's puts) instead of a string, and a null, integer, double or bool value in
//   place: value() makes the Value the first time it is asked for, so that a box of many such
//   records costs no Value per record until they are read (a Value of its own is what any other
//   value is held as). valueKind() tells the kind without making it, heldText() gives the text
//   itself and heldScalar() the value in place.
// - Equality: keys, values, lengths and deleted flags equal; offset and lazy take no part.
//   hashCode is consistent with it.
// - toString: "Frame.deleted(key: k, length: l)", "Frame.lazy(key: k, length: l, offset: o)",
//   "Frame(key: k, value: v, length: l, offset: o)"; an empty length prints as null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qorm/binary/key.h"
#include "qorm/binary/value.h"
#include "qorm/util/chunk_memory.h"
#include "qorm/util/text_block.h"

namespace qorm {

class Frame;
class FramePtr;

namespace detail {
// The bytes of a frame before its links: a box holds one frame per live record.
inline constexpr std::size_t kFrameBytes = 32;
}  // namespace detail

// A frame's text in its block, as heldText gives it: used like a pointer to a TextRef.
class HeldText {
 public:
  HeldText() = default;
  explicit HeldText(TextRef text) : _text(text), _held(true) {}
  explicit operator bool() const { return _held; }
  const TextRef* operator->() const { return &_text; }
  const TextRef& operator*() const { return _text; }
  bool operator==(std::nullptr_t) const { return !_held; }

 private:
  TextRef _text{};
  bool _held = false;
};

// One level above the first of a frame in the keystore's skip list: the next frame on that level
// and the span to it (see indexable_skip_list.h).
struct FrameLink {
  Frame* next = nullptr;
  std::size_t span = 0;
};

// Where a frame read from the file lies there: its length and offset.
struct FramePlace {
  std::uint32_t length = 0;
  std::int64_t offset = 0;
};

class Frame {
 public:
  Frame(const Key& key, Value value) {
    keyed(key, [&] { holdValue(std::move(value)); });
  }
  Frame(const Frame& other);
  Frame(Frame&& other) noexcept;
  Frame& operator=(const Frame& other);
  Frame& operator=(Frame&& other) noexcept;
  ~Frame() {
    dropPayload();
    dropKey();
  }

  static Frame deleted(const Key& key);
  static Frame lazy(const Key& key, std::int64_t length, std::int64_t offset);
  // A value frame whose value is the text at `text` (valid UTF-8); takes a reference to the block.
  static Frame pendingText(const Key& key, TextRef text);

  Key key() const;
  bool hasTextKey() const { return _textKey; }
  // Only for an integer key / a text key.
  std::int64_t intKey() const { return _key.integer; }
  std::string_view textKey() const {
    return {_key.text + sizeof(std::uint32_t), loadTextKeySize()};
  }
  bool keyEquals(const Key& key) const;

  const Value& value() const {
    if (held() != Held::value) makeValue();
    return *_payload.value;
  }
  ValueKind valueKind() const;
  // The text this frame holds in a block instead of a value, or none.
  HeldText heldText() const;
  // Moves the text this frame holds in a block to the end of `to`, so that its old block can go
  // without the text becoming a string: false, and nothing changed, when the frame holds no such
  // text or `to` has no room left for it.
  bool moveText(TextBlock& to) const noexcept;
  // The null, integer, double or bool value this frame holds in place, or none: a Value of it
  // costs no allocation, and leaves the frame as it is.
  std::optional<Value> heldScalar() const;
  bool isDeleted() const { return _deleted; }
  bool isLazy() const { return _lazy; }

  std::optional<std::int64_t> length() const {
    return _hasLength ? std::optional<std::int64_t>(_length) : std::nullopt;
  }
  // A frame's length fits its 32-bit length field (the writer refuses longer frames).
  void setLength(std::optional<std::int64_t> length) {
    _hasLength = length.has_value();
    _length = length ? static_cast<std::uint32_t>(*length) : 0;
  }
  std::int64_t offset() const { return static_cast<std::int64_t>(_place) - 1; }
  void setOffset(std::int64_t offset) { _place = static_cast<std::uint64_t>(offset + 1); }

  // A deletion frame returns itself; any other a lazy frame with the same key, length and offset.
  Frame toLazy() const;
  std::string toString() const;
  std::size_t hashCode() const;
  bool operator==(const Frame& other) const;

  // The skip-list links after a frame made by makeFrame: linkSlots() of them, the first
  // linkLevels() in use while the frame is in an index. The first is the next frame on level 0;
  // upperLinks() are those of levels 1 and up (upperLinks()[0] is level 1).
  Frame*& firstNext() {
    return *std::launder(reinterpret_cast<Frame**>(reinterpret_cast<char*>(this) + kLinkOffset));
  }
  FrameLink* upperLinks() {
    return std::launder(
        reinterpret_cast<FrameLink*>(reinterpret_cast<char*>(this) + kLinkOffset + sizeof(Frame*)));
  }
  // The keystore's mark on the frames of the batch it is applying (see beginTransaction).
  bool inBatch() const { return _inBatch; }
  void setInBatch(bool inBatch) { _inBatch = inBatch; }

  int linkSlots() const { return static_cast<int>(_slots); }
  int linkLevels() const { return static_cast<int>(_levels); }
  void setLinkLevels(int levels) { _levels = static_cast<std::uint64_t>(levels); }

 private:
  friend class FramePtr;
  template <class... Args>
  friend FramePtr makeFrame(Args&&... args);
  static constexpr std::size_t kLinkOffset = detail::kFrameBytes;

  // How the value is held: a Value of its own, or in place until it is asked for.
  enum class Held : std::uint8_t { value, text, null, integer, real, boolean };
  union Payload {
    Value* value;      // never null while held so
    const char* text;  // a text of a block: TextBlock::blockOf and sizeOf tell its block and size
    std::int64_t integer;
    double real;
    bool boolean;
  };
  // An integer key in place; a text key as its byte count (u32) and bytes in a block of its own.
  union KeyBits {
    std::int64_t integer;
    char* text;
  };

  Frame(const Key& key, TextRef text) {
    keyed(key, [&] { holdText(text); });
  }
  // A frame read from the file. Its place is set first, while the word that the offset shares
  // with the flags holds only their initial values: set after the flags' one-byte writes, as
  // setOffset does, the offset's read of that word would wait for those writes to reach the
  // cache, a wait for the memory in a load, whose frames go to fresh lines one after the other.
  Frame(FramePlace place, const Key& key, TextRef text) {
    setPlace(place);
    keyed(key, [&] { holdText(text); });
  }
  Frame(FramePlace place, const Key& key, Value value) {
    setPlace(place);
    keyed(key, [&] { holdValue(std::move(value)); });
  }
  void setPlace(FramePlace place) {
    _length = place.length;
    _place = static_cast<std::uint64_t>(place.offset + 1);
    _hasLength = true;
  }
  void holdValue(Value&& value);
  void holdText(const TextRef& text);
  void setKey(const Key& key);
  void copyKey(const Frame& other);
  void dropKey() noexcept;
  // Sets the key, then the payload through `hold`; a payload that cannot be held leaves no key
  // behind.
  template <class Hold>
  void keyed(const Key& key, Hold&& hold) {
    setKey(key);
    try {
      hold();
    } catch (...) {
      dropKey();
      throw;
    }
  }
  std::size_t loadTextKeySize() const {
    std::uint32_t n;
    std::memcpy(&n, _key.text, sizeof n);
    return n;
  }
  void makeValue() const;
  void dropPayload() noexcept;
  // Copies (or moves) the other frame's payload into this one, whose payload is gone.
  void takePayload(const Frame& other);
  void takePayload(Frame&& other) noexcept;
  void copyFields(const Frame& other) noexcept;
  static void destroy(Frame* frame) noexcept;

  Held held() const { return static_cast<Held>(_held); }
  void setHeld(Held held) const { _held = static_cast<std::uint8_t>(held); }

  // Packed into 32 bytes: a box holds one frame per live record.
  mutable Payload _payload{};
  KeyBits _key{};
  std::uint32_t _length = 0;
  // References of FramePtrs; not copied with the frame.
  std::uint32_t _refs = 0;
  std::uint64_t _place : 48 = 0;  // the offset + 1: 0 while the frame is not in the file
  std::uint64_t _slots : 4 = 0;
  std::uint64_t _levels : 4 = 0;
  std::uint64_t _textKey : 1 = false;
  std::uint64_t _hasLength : 1 = false;
  std::uint64_t _deleted : 1 = false;
  std::uint64_t _lazy : 1 = false;
  std::uint64_t _inBatch : 1 = false;  // not copied with the frame
  mutable std::uint64_t _held : 3 = static_cast<std::uint8_t>(Held::null);
};

// A shared frame: counts its references in the frame; the last one destroys it and gives its
// memory (with its links) back to the frame pools.
class FramePtr {
 public:
  FramePtr() = default;
  FramePtr(std::nullptr_t) {}
  FramePtr(const FramePtr& other) noexcept : _frame(other._frame) {
    if (_frame) ++_frame->_refs;
  }
  FramePtr(FramePtr&& other) noexcept : _frame(other._frame) { other._frame = nullptr; }
  FramePtr& operator=(FramePtr other) noexcept {
    std::swap(_frame, other._frame);
    return *this;
  }
  // The check in line: most FramePtrs that end were moved from (a load hands each frame on).
  ~FramePtr() {
    if (_frame) reset();
  }

  // Shares a frame made by makeFrame (the keystore's index holds its frames so).
  static FramePtr share(Frame* frame) noexcept {
    FramePtr ptr;
    ptr._frame = frame;
    ++frame->_refs;
    return ptr;
  }
  // Gives up this reference without dropping it: the caller now holds it.
  Frame* release() noexcept { return std::exchange(_frame, nullptr); }
  // Takes over a reference given up by release().
  static FramePtr adopt(Frame* frame) noexcept {
    FramePtr ptr;
    ptr._frame = frame;
    return ptr;
  }

  void reset() noexcept {
    if (_frame && --_frame->_refs == 0) Frame::destroy(_frame);
    _frame = nullptr;
  }
  Frame* get() const { return _frame; }
  Frame* operator->() const { return _frame; }
  Frame& operator*() const { return *_frame; }
  explicit operator bool() const { return _frame != nullptr; }
  bool operator==(const FramePtr& other) const { return _frame == other._frame; }
  bool operator==(std::nullptr_t) const { return _frame == nullptr; }
  std::uint32_t useCount() const { return _frame ? _frame->_refs : 0; }

 private:
  Frame* _frame = nullptr;
};

namespace detail {
// Memory for a frame with `linkSlots` links after it, from the frame pool of that size.
void* takeFrameMemory(int linkSlots);
void giveFrameMemory(void* memory, int linkSlots) noexcept;
// After a load: the frame pool's memory that no frame has reached yet goes back to the system.
void releaseUnusedFrameMemory() noexcept;
// While one lives on a thread (a load), the frames that thread makes and frees take and give their
// memory without the pool's lock for each: from runs of the pool taken in one piece, and from the
// slots its own freed frames left. Its end hands what is left back to the pool. A scope inside
// another does nothing.
class FrameRunScope {
 public:
  FrameRunScope() noexcept;
  ~FrameRunScope();
  FrameRunScope(const FrameRunScope&) = delete;
  FrameRunScope& operator=(const FrameRunScope&) = delete;

 private:
  bool _owner = false;
};
// Link slots for a new frame: 1, 2, ... with each further one at a quarter of the chance, so
// that the skip list's levels come out as if drawn when it links the frame.
int drawFrameSlots() noexcept;
}  // namespace detail

// A shared frame in one allocation with its links (none for a deletion frame, which is never
// linked into an index), built in place from the arguments of a Frame constructor: a Frame, a
// key and a value, or a key and the TextRef of a loaded text (which takes a reference to its
// block, as pendingText does).
template <class... Args>
FramePtr makeFrame(Args&&... args) {
  int linkSlots = detail::drawFrameSlots();
  if constexpr (sizeof...(Args) == 1) {
    if ((args.isDeleted() && ...)) linkSlots = 0;
  }
  void* memory = detail::takeFrameMemory(linkSlots);
  Frame* frame;
  try {
    frame = new (memory) Frame(std::forward<Args>(args)...);
  } catch (...) {
    detail::giveFrameMemory(memory, linkSlots);
    throw;
  }
  frame->_slots = static_cast<std::uint64_t>(linkSlots);
  frame->_refs = 1;
  return FramePtr::adopt(frame);
}

}  // namespace qorm
