#include "qorm/binary/frame.h"

#include <functional>

namespace qorm {

static_assert(std::is_nothrow_move_constructible_v<Value>, "a frame's move must not throw");

namespace {

std::string lengthText(const std::optional<std::int64_t>& length) {
  return length ? std::to_string(*length) : "null";
}

}  // namespace

Frame::Frame(const Frame& other) : _key(other._key) {
  takePayload(other);
  copyFields(other);
}

Frame::Frame(Frame&& other) noexcept : _key(std::move(other._key)) {
  takePayload(std::move(other));
  copyFields(other);
}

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
    _key = std::move(other._key);
    takePayload(std::move(other));
    copyFields(other);
  }
  return *this;
}

void Frame::copyFields(const Frame& other) noexcept {
  _offset = other._offset;
  _length = other._length;
  _hasLength = other._hasLength;
  _deleted = other._deleted;
  _lazy = other._lazy;
}

void Frame::takePayload(const Frame& other) {
  if (other._pending) {
    other._payload.text.block->addRef();
    _payload.text = other._payload.text;
    _pending = true;
  } else {
    new (&_payload.value) Value(other._payload.value);
    _pending = false;
  }
}

void Frame::takePayload(Frame&& other) noexcept {
  if (other._pending) {
    // The other frame keeps its own reference: it stays a whole frame.
    other._payload.text.block->addRef();
    _payload.text = other._payload.text;
    _pending = true;
  } else {
    new (&_payload.value) Value(std::move(other._payload.value));
    _pending = false;
  }
}

void Frame::dropPayload() noexcept {
  if (_pending) {
    _payload.text.block->release();
  } else {
    _payload.value.~Value();
  }
}

Frame Frame::pendingText(Key key, TextRef text) {
  text.block->addRef();
  return Frame(std::move(key), text);
}

void Frame::makeText() const {
  // The string first: should it fail, the frame still holds its text.
  const TextRef held = _payload.text;
  std::string made(held.data, held.size);
  new (&_payload.value) Value(std::move(made));
  _pending = false;
  held.block->release();
}

Frame Frame::deleted(Key key) {
  Frame frame(std::move(key), Value());
  frame._deleted = true;
  return frame;
}

Frame Frame::lazy(Key key, std::int64_t length, std::int64_t offset) {
  Frame frame(std::move(key), Value());
  frame._lazy = true;
  frame.setLength(length);
  frame._offset = offset;
  return frame;
}

Frame Frame::toLazy() const {
  if (_deleted) return *this;
  Frame frame(_key, Value());  // a lazy frame holds no value, so its text is not made
  frame._lazy = true;
  frame._length = _length;
  frame._hasLength = _hasLength;
  frame._offset = _offset;
  return frame;
}

std::string Frame::toString() const {
  const std::string key = keyToString(_key);
  if (_deleted) return "Frame.deleted(key: " + key + ", length: " + lengthText(length()) + ")";
  if (_lazy) {
    return "Frame.lazy(key: " + key + ", length: " + lengthText(length()) +
           ", offset: " + std::to_string(_offset) + ")";
  }
  return "Frame(key: " + key + ", value: " + qorm::toString(value()) +
         ", length: " + lengthText(length()) + ", offset: " + std::to_string(_offset) + ")";
}

std::size_t Frame::hashCode() const {
  static const std::size_t kTypeHash = std::hash<std::string_view>()("Frame");
  const std::size_t lengthHash =
      _hasLength ? std::hash<std::int64_t>()(static_cast<std::int64_t>(_length)) : 0;
  return kTypeHash ^ keyHash(_key) ^ hashValue(value()) ^ lengthHash ^ (_deleted ? 1231 : 1237);
}

bool Frame::operator==(const Frame& other) const {
  return _key == other._key && value() == other.value() && length() == other.length() &&
         _deleted == other._deleted;
}

}  // namespace qorm
