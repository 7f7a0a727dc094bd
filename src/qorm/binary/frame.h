// Frame: the in-memory record of one frame of a box file.
//
// Contract:
// - Three forms: Frame(key, value) a value frame; Frame::deleted(key) a deletion frame (no value);
//   Frame::lazy(key, length, offset) a frame whose value stays in the file (no value).
// - length: the frame's total size in the file (length field and checksum included), empty until
//   it has been written or read. offset: position of its first byte in the box file, -1 while it
//   is not in the file. Both are set by the writer's caller / the reader and later by compaction.
// - Frames are shared (FramePtr, made by makeFrame) between the keystore and the batch being
// written, so the backend's
//   updates of length and offset are seen by the keystore.
// - A loaded frame may hold its text value as a TextRef into a block of the load (pendingText)
//   instead of a string: value() makes the string the first time it is asked for, so that a box
//   of many text records costs no string per record until they are read. valueKind() tells the
//   kind without making it.
// - Equality: keys, values, lengths and deleted flags equal; offset and lazy take no part.
//   hashCode is consistent with it.
// - toString: "Frame.deleted(key: k, length: l)", "Frame.lazy(key: k, length: l, offset: o)",
//   "Frame(key: k, value: v, length: l, offset: o)"; an empty length prints as null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "qorm/binary/key.h"
#include "qorm/binary/value.h"
#include "qorm/util/chunk_memory.h"
#include "qorm/util/text_block.h"

namespace qorm {

class Frame {
 public:
  Frame(Key key, Value value) : _key(std::move(key)) {
    new (&_payload.value) Value(std::move(value));
  }
  Frame(const Frame& other);
  Frame(Frame&& other) noexcept;
  Frame& operator=(const Frame& other);
  Frame& operator=(Frame&& other) noexcept;
  ~Frame() { dropPayload(); }

  static Frame deleted(Key key);
  static Frame lazy(Key key, std::int64_t length, std::int64_t offset);
  // A value frame whose value is the text at `text` (valid UTF-8); takes a reference to the block.
  static Frame pendingText(Key key, TextRef text);

  const Key& key() const { return _key; }
  const Value& value() const {
    if (_pending) makeText();
    return _payload.value;
  }
  ValueKind valueKind() const { return _pending ? ValueKind::String : _payload.value.kind(); }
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
  std::int64_t offset() const { return _offset; }
  void setOffset(std::int64_t offset) { _offset = offset; }

  // A deletion frame returns itself; any other a lazy frame with the same key, length and offset.
  Frame toLazy() const;
  std::string toString() const;
  std::size_t hashCode() const;
  bool operator==(const Frame& other) const;

 private:
  // The value, or while _pending the text it will be made of: a loaded text costs no more room.
  union Payload {
    Payload() {}
    ~Payload() {}
    Value value;
    TextRef text;
  };

  Frame(Key key, TextRef text) : _key(std::move(key)), _pending(true) { _payload.text = text; }
  void makeText() const;
  void dropPayload() noexcept;
  // Copies (or moves) the other frame's payload into this one, whose payload is gone.
  void takePayload(const Frame& other);
  void takePayload(Frame&& other) noexcept;
  void copyFields(const Frame& other) noexcept;

  // Packed: a box holds one frame per live record.
  Key _key;
  mutable Payload _payload;
  std::int64_t _offset = -1;
  std::uint32_t _length = 0;
  bool _hasLength = false;
  bool _deleted = false;
  bool _lazy = false;
  mutable bool _pending = false;
};

using FramePtr = std::shared_ptr<Frame>;

// A shared frame whose object and control block take one slot of the frame pool: a box of many
// records then costs no allocator call and no allocator header per frame.
template <class... Args>
FramePtr makeFrame(Args&&... args) {
  return std::allocate_shared<Frame>(PoolAllocator<Frame>(), std::forward<Args>(args)...);
}

}  // namespace qorm
