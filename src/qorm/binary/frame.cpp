#include "qorm/binary/frame.h"

#include <functional>

namespace qorm {
namespace {

std::string lengthText(const std::optional<std::int64_t>& length) {
  return length ? std::to_string(*length) : "null";
}

}  // namespace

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
  Frame frame(_key, Value());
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
  return "Frame(key: " + key + ", value: " + qorm::toString(_value) +
         ", length: " + lengthText(length()) + ", offset: " + std::to_string(_offset) + ")";
}

std::size_t Frame::hashCode() const {
  static const std::size_t kTypeHash = std::hash<std::string_view>()("Frame");
  const std::size_t lengthHash =
      _hasLength ? std::hash<std::int64_t>()(static_cast<std::int64_t>(_length)) : 0;
  return kTypeHash ^ keyHash(_key) ^ hashValue(_value) ^ lengthHash ^ (_deleted ? 1231 : 1237);
}

bool Frame::operator==(const Frame& other) const {
  return _key == other._key && _value == other._value && length() == other.length() &&
         _deleted == other._deleted;
}

}  // namespace qorm
