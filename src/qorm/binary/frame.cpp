#include "qorm/binary/frame.h"

#include <bit>
#include <functional>
#include <random>

namespace qorm {

static_assert(std::is_nothrow_move_constructible_v<Value>, "a frame's move must not throw");
static_assert(sizeof(Frame) <= detail::kFrameBytes && alignof(Frame) <= alignof(FrameLink) &&
                  alignof(Frame) <= alignof(Frame*),
              "the links follow the frame");

namespace {

std::string lengthText(const std::optional<std::int64_t>& length) {
  return length ? std::to_string(*length) : "null";
}

// The Values that frames hold outside themselves (anything but a null, integer, double, bool or
// loaded text, and those once read), from a pool of their own: slots of exactly their size, with
// none of the allocator's bookkeeping beside each. Never destroyed, like the frame pool.
// A held Value sits in a slot of the pool's own alignment: one that needed more would be misplaced.
static_assert(alignof(Value) <= SlotPool::kSlotAlignment &&
              sizeof(Value) % SlotPool::kSlotAlignment == 0);

SlotPool& valuePool() {
  static SlotPool* pool = new SlotPool;
  return *pool;
}

template <class... Args>
Value* newHeldValue(Args&&... args) {
  void* memory = valuePool().take(sizeof(Value), 0);
  try {
    return new (memory) Value(std::forward<Args>(args)...);
  } catch (...) {
    valuePool().give(memory, sizeof(Value), 0);
    throw;
  }
}

void deleteHeldValue(Value* value) noexcept {
  value->~Value();
  valuePool().give(value, sizeof(Value), 0);
}

}  // namespace

Frame::Frame(const Frame& other) {
  copyKey(other);
  try {
    takePayload(other);
  } catch (...) {
    dropKey();
    throw;
  }
  copyFields(other);
}

Frame::Frame(Frame&& other) noexcept : _key(other._key), _textKey(other._textKey) {
  other._textKey = false;  // the text block is this frame's now
  takePayload(std::move(other));
  copyFields(other);
}

void Frame::setKey(const Key& key) {
  if (const auto* integer = std::get_if<std::int64_t>(&key)) {
    _key.integer = *integer;
    _textKey = false;
    return;
  }
  const auto& text = std::get<std::string>(key);
  const auto size = static_cast<std::uint32_t>(text.size());
  _key.text = new char[sizeof size + text.size()];
  std::memcpy(_key.text, &size, sizeof size);
  std::memcpy(_key.text + sizeof size, text.data(), text.size());
  _textKey = true;
}

void Frame::copyKey(const Frame& other) {
  if (!other._textKey) {
    _key = other._key;
    _textKey = false;
    return;
  }
  const std::size_t bytes = sizeof(std::uint32_t) + other.loadTextKeySize();
  _key.text = new char[bytes];
  std::memcpy(_key.text, other._key.text, bytes);
  _textKey = true;
}

void Frame::dropKey() noexcept {
  if (_textKey) delete[] _key.text;
  _textKey = false;
}

Key Frame::key() const {
  if (_textKey) return Key(std::string(textKey()));
  return Key(_key.integer);
}

bool Frame::keyEquals(const Key& key) const {
  if (const auto* integer = std::get_if<std::int64_t>(&key)) {
    return !_textKey && _key.integer == *integer;
  }
  return _textKey && textKey() == std::get<std::string>(key);
}

void Frame::destroy(Frame* frame) noexcept {
  const int slots = frame->_slots;
  frame->~Frame();
  detail::giveFrameMemory(frame, slots);
}

namespace detail {

namespace {

// The first link is the next frame alone; each further one a FrameLink.
constexpr std::size_t frameBytes(int slots) {
  return slots == 0 ? kFrameBytes
                    : kFrameBytes + sizeof(Frame*) +
                          static_cast<std::size_t>(slots - 1) * sizeof(FrameLink);
}

// Frames of every size (by their link slots) from one pool, never destroyed: frames freed by
// static destructors at exit still find it.
SlotPool& framePool() {
  static SlotPool* pool = new SlotPool;
  return *pool;
}

}  // namespace

static_assert(frameBytes(0) % SlotPool::kSlotAlignment == 0 &&
              sizeof(Frame*) % SlotPool::kSlotAlignment == 0 &&
              sizeof(FrameLink) % SlotPool::kSlotAlignment == 0 && 13 <= SlotPool::kSizeClasses);
// The small records' frames: 32 bytes of frame and, for three in four of them, one link of 8.
static_assert(sizeof(Frame) == kFrameBytes && frameBytes(1) == 40);

namespace {

constexpr int kSlotCounts = 13;  // frames of 0 to 12 links
constexpr std::size_t kRunBytes = std::size_t{64} << 10;

// A load's frame memory on its thread (FrameRunScope): the rest of the run taken from the pool,
// and per size the slots its frames freed, chained through their first word.
struct FrameRun {
  bool active = false;
  char* cursor = nullptr;
  std::size_t left = 0;
  void* freeFirst[kSlotCounts] = {};
  void* freeLast[kSlotCounts] = {};
};
thread_local FrameRun tlsRun;

void returnRun(FrameRun& run) noexcept {
  if (run.left > 0) framePool().giveRun(run.cursor, run.left, frameBytes(1), 1, frameBytes(0), 0);
  run.cursor = nullptr;
  run.left = 0;
}

}  // namespace

void* takeFrameMemory(int slots) {
#ifndef QORM_POOLS_OFF
  FrameRun& run = tlsRun;
  if (run.active) {
    if (void* slot = run.freeFirst[slots]) {
      run.freeFirst[slots] = *static_cast<void**>(slot);
      if (!run.freeFirst[slots]) run.freeLast[slots] = nullptr;
      return slot;
    }
    const std::size_t bytes = frameBytes(slots);
    if (run.left < bytes) {
      returnRun(run);
      const auto [memory, size] = framePool().takeRun(kRunBytes, bytes);
      run.cursor = memory;
      run.left = size;
    }
    void* memory = run.cursor;
    run.cursor += bytes;
    run.left -= bytes;
    return memory;
  }
#endif
  return framePool().take(frameBytes(slots), slots);
}

void giveFrameMemory(void* memory, int slots) noexcept {
#ifndef QORM_POOLS_OFF
  FrameRun& run = tlsRun;
  if (run.active) {
    *static_cast<void**>(memory) = run.freeFirst[slots];
    if (!run.freeFirst[slots]) run.freeLast[slots] = memory;
    run.freeFirst[slots] = memory;
    return;
  }
#endif
  framePool().give(memory, frameBytes(slots), slots);
}

FrameRunScope::FrameRunScope() noexcept {
  if (tlsRun.active) return;
  tlsRun.active = true;
  _owner = true;
}

FrameRunScope::~FrameRunScope() {
  if (!_owner) return;
  FrameRun& run = tlsRun;
  returnRun(run);
  for (int slots = 0; slots < kSlotCounts; ++slots) {
    if (run.freeFirst[slots])
      framePool().giveChain(run.freeFirst[slots], run.freeLast[slots], slots);
    run.freeFirst[slots] = nullptr;
    run.freeLast[slots] = nullptr;
  }
  run.active = false;
}

void releaseUnusedFrameMemory() noexcept {
  framePool().releaseUnused();
  valuePool().releaseUnused();
}

int drawFrameSlots() noexcept {
  // xorshift64*, seeded once per thread; each further level with probability one quarter.
  thread_local std::uint64_t state = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32 | device()) | 1;
  }();
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const std::uint64_t bits = (state * 0x2545F4914F6CDD1DULL) >> 32;
  return std::countr_zero(bits | (std::uint64_t{1} << 22)) / 2 + 1;
}

}  // namespace detail

Frame& Frame::operator=(const Frame& other) {
  if (this != &other) {
    Frame copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Frame& Frame::operator=(Frame&& other) noexcept {
  if (this != &other) {
    dropPayload();
    dropKey();
    _key = other._key;
    _textKey = other._textKey;
    other._textKey = false;
    takePayload(std::move(other));
    copyFields(other);
  }
  return *this;
}

void Frame::copyFields(const Frame& other) noexcept {
  _place = other._place;
  _length = other._length;
  _hasLength = other._hasLength;
  _deleted = other._deleted;
  _lazy = other._lazy;
}

void Frame::holdValue(Value&& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      setHeld(Held::null);
      return;
    case ValueKind::Int:
      _payload.integer = value.as<std::int64_t>();
      setHeld(Held::integer);
      return;
    case ValueKind::Double:
      _payload.real = value.as<double>();
      setHeld(Held::real);
      return;
    case ValueKind::Bool:
      _payload.boolean = value.as<bool>();
      setHeld(Held::boolean);
      return;
    default:
      _payload.value = newHeldValue(std::move(value));
      setHeld(Held::value);
  }
}

void Frame::holdText(const TextRef& text) {
  // The text is where the block's append put it: its entry tells the block and the size.
  _payload.text = text.data;
  setHeld(Held::text);
  if (text.credit) {
    text.credit->hold(text.size);
  } else {
    text.block->hold(text.size);
  }
}

HeldText Frame::heldText() const {
  if (held() != Held::text) return {};
  const char* text = _payload.text;
  return HeldText(TextRef{TextBlock::blockOf(text), text, TextBlock::sizeOf(text)});
}

bool Frame::moveText(TextBlock& to) const noexcept {
  if (held() != Held::text) return false;
  const char* old = _payload.text;
  const std::size_t size = TextBlock::sizeOf(old);
  const char* moved = to.append(std::string_view(old, size));
  if (!moved) return false;
  to.hold(size);
  _payload.text = moved;
  TextBlock::blockOf(old)->drop(size);  // last: the old block may go with it
  return true;
}

std::optional<Value> Frame::heldScalar() const {
  switch (held()) {
    case Held::null:
      return Value();
    case Held::integer:
      return Value(_payload.integer);
    case Held::real:
      return Value(_payload.real);
    case Held::boolean:
      return Value(_payload.boolean);
    case Held::value:
    case Held::text:
      break;
  }
  return std::nullopt;
}

ValueKind Frame::valueKind() const {
  switch (held()) {
    case Held::value:
      return _payload.value->kind();
    case Held::text:
      return ValueKind::String;
    case Held::null:
      return ValueKind::Null;
    case Held::integer:
      return ValueKind::Int;
    case Held::real:
      return ValueKind::Double;
    case Held::boolean:
      return ValueKind::Bool;
  }
  return ValueKind::Null;
}

void Frame::takePayload(const Frame& other) {
  switch (other.held()) {
    case Held::value:
      _payload.value = newHeldValue(*other._payload.value);
      break;
    case Held::text:
      TextBlock::blockOf(other._payload.text)->hold(TextBlock::sizeOf(other._payload.text));
      _payload.text = other._payload.text;
      break;
    default:
      _payload = other._payload;
  }
  _held = other._held;
}

void Frame::takePayload(Frame&& other) noexcept {
  switch (other.held()) {
    case Held::value:
      // Taken over: the other frame is left with a null value.
      _payload.value = other._payload.value;
      other.setHeld(Held::null);
      setHeld(Held::value);
      return;
    case Held::text:
      // The other frame keeps its own reference: it stays a whole frame.
      TextBlock::blockOf(other._payload.text)->hold(TextBlock::sizeOf(other._payload.text));
      break;
    default:
      break;
  }
  _payload = other._payload;
  _held = other._held;
}

void Frame::dropPayload() noexcept {
  if (held() == Held::value) {
    deleteHeldValue(_payload.value);
  } else if (held() == Held::text) {
    TextBlock::blockOf(_payload.text)->drop(TextBlock::sizeOf(_payload.text));
  }
  setHeld(Held::null);
}

Frame Frame::pendingText(const Key& key, TextRef text) { return Frame(key, text); }

void Frame::makeValue() const {
  // The Value first: should it fail, the frame still holds what it held.
  Value* made = nullptr;
  if (const auto text = heldText()) {
    made = newHeldValue(std::string(text->data, text->size));
  } else {
    made = newHeldValue(*heldScalar());
  }
  if (held() == Held::text)
    TextBlock::blockOf(_payload.text)->drop(TextBlock::sizeOf(_payload.text));
  _payload.value = made;
  setHeld(Held::value);
}

Frame Frame::deleted(const Key& key) {
  Frame frame(key, Value());
  frame._deleted = true;
  return frame;
}

Frame Frame::lazy(const Key& key, std::int64_t length, std::int64_t offset) {
  Frame frame(key, Value());
  frame._lazy = true;
  frame.setLength(length);
  frame.setOffset(offset);
  return frame;
}

Frame Frame::toLazy() const {
  if (_deleted) return *this;
  Frame frame(key(), Value());  // a lazy frame holds no value, so its text is not made
  frame._lazy = true;
  frame._length = _length;
  frame._hasLength = _hasLength;
  frame._place = _place;
  return frame;
}

std::string Frame::toString() const {
  const std::string key = keyToString(this->key());
  if (_deleted) return "Frame.deleted(key: " + key + ", length: " + lengthText(length()) + ")";
  if (_lazy) {
    return "Frame.lazy(key: " + key + ", length: " + lengthText(length()) +
           ", offset: " + std::to_string(offset()) + ")";
  }
  return "Frame(key: " + key + ", value: " + qorm::toString(value()) +
         ", length: " + lengthText(length()) + ", offset: " + std::to_string(offset()) + ")";
}

std::size_t Frame::hashCode() const {
  static const std::size_t kTypeHash = std::hash<std::string_view>()("Frame");
  const std::size_t lengthHash =
      _hasLength ? std::hash<std::int64_t>()(static_cast<std::int64_t>(_length)) : 0;
  return kTypeHash ^ keyHash(key()) ^ hashValue(value()) ^ lengthHash ^ (_deleted ? 1231 : 1237);
}

bool Frame::operator==(const Frame& other) const {
  return key() == other.key() && value() == other.value() && length() == other.length() &&
         _deleted == other._deleted;
}

}  // namespace qorm
