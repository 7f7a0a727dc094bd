/*
 * Decodes values and whole frames from a byte span, with one read position and one limit that the
 * decoders share. read takes a type id and hands over to the matching payload decoder; list and
 * map payloads come back to read for their items, while ReadDepth counts the levels. readFrame
 * puts the length and checksum tests around this: it narrows the limit to key and value, decodes
 * them, then restores the limit and steps over the checksum. Room is tested before bytes are
 * touched, so code that indexes the span directly relies on a test made earlier.
 */
#include "qorm/binary/binary_reader_impl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "qorm/crypto/crc32.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/qorm_error.h"
#include "qorm/util/utf8.h"

namespace qorm {
namespace {

using detail::kTwoPow63;

// Little-endian, whatever the host's byte order: 0D 00 00 00 gives 13. The caller must have
// checked that four bytes are there.
std::uint32_t loadUint32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would not fit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::string noAdapterMessage(int typeId) {
  const std::string id = std::to_string(typeId);
  return "Cannot read value: no adapter is registered for type id " + id +
         ".\n\n"
         "Register the adapter for type id " +
         id +
         " (Qorm.registerAdapter) before the box that holds such values is opened.\n\n"
         "A type id that was never used by this application means the box file is damaged.\n"
         "Such a record cannot be repaired automatically. Open boxes from one worker only: "
         "several workers that open the same boxes each keep their own copy of the box and "
         "overwrite each other's changes, for example when\n"
         "- a background task opens the boxes that the application already has open,\n"
         "- a second thread or worker initialises the store on its own,\n"
         "- a plug-in opens boxes of the application in its own worker.";
}

// Decoding recursion guard: nested lists and records in damaged or hostile bytes must end in an
// error, not in a stack overflow.
class ReadDepth {
 public:
  explicit ReadDepth(int& depth) : _depth(depth) {
    // Level 256 is still decoded, level 257 throws. The count is taken back by hand because the
    // destructor does not run for an object whose constructor throws.
    if (++_depth > kMaxValueDepth) {
      --_depth;
      throw QormError("Cannot read value: it is nested deeper than " +
                      std::to_string(kMaxValueDepth) + " levels. Frame might be corrupted.");
    }
  }
  ~ReadDepth() { --_depth; }

 private:
  int& _depth;
};

}  // namespace

BinaryReaderImpl::BinaryReaderImpl(std::span<const std::uint8_t> bytes,
                                   const TypeRegistryImpl* registry)
    : _bytes(bytes), _registry(registry), _limit(bytes.size()) {}

// Relies on _offset never passing _limit, so the subtraction cannot wrap, whereas _offset + bytes
// could for a huge count. With offset 10 and limit 12, a request for 3 finds 2 < 3 and throws.
void BinaryReaderImpl::require(std::size_t bytes) const {
  if (_limit - _offset < bytes) throw RangeError(kUnexpectedEndOfData);
}

void BinaryReaderImpl::skip(std::size_t bytes) {
  require(bytes);
  _offset += bytes;
}

// Used by readFrame to keep the key and value decoders from running on into the checksum or the
// next frame.
void BinaryReaderImpl::limitAvailableBytes(std::size_t bytes) {
  require(bytes);
  _limit = _offset + bytes;
}

std::uint8_t BinaryReaderImpl::readByte() {
  require(1);
  return _bytes[_offset++];
}

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

std::uint16_t BinaryReaderImpl::readWord() {
  require(2);
  const auto value = static_cast<std::uint16_t>(_bytes[_offset] | (_bytes[_offset + 1] << 8));
  _offset += 2;
  return value;
}

// Reinterprets the unsigned bits as two's complement: FF FF FF FF gives -1.
std::int32_t BinaryReaderImpl::readInt32() { return static_cast<std::int32_t>(readUint32()); }

std::uint32_t BinaryReaderImpl::readUint32() {
  require(4);
  const std::uint32_t value = loadUint32(_bytes.data() + _offset);
  _offset += 4;
  return value;
}

// Does not check room or move the position; readDouble does both. The bytes are gathered from the
// highest down, which makes the result independent of the host's byte order.
double BinaryReaderImpl::peekDouble() const {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | _bytes[_offset + static_cast<std::size_t>(i)];
  return std::bit_cast<double>(bits);
}

double BinaryReaderImpl::readDouble() {
  require(8);
  const double value = peekDouble();
  _offset += 8;
  return value;
}

namespace {

// Truncation toward zero, defined for every stored number: what no 64-bit integer can hold is an
// error rather than undefined behaviour.
std::int64_t toInteger(double value) {
  if (!std::isfinite(value)) throw ConversionError("Unsupported operation: Infinity or NaN toInt");
  // The upper bound is exclusive because 2^63 is one more than the largest 64-bit integer, while
  // -2^63 itself fits.
  if (!(value >= -kTwoPow63 && value < kTwoPow63)) {
    throw ConversionError("Unsupported operation: " + std::to_string(value) +
                          " is not a valid 64-bit integer");
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The eight bytes are already consumed when the conversion throws.
std::int64_t BinaryReaderImpl::readInt() { return toInteger(readDouble()); }

std::string BinaryReaderImpl::readString() { return readString(readUint32()); }

// byteCount counts bytes, not characters. The position moves only after the UTF-8 check, so
// malformed text leaves it at the first text byte.
std::string BinaryReaderImpl::readString(std::size_t byteCount) {
  require(byteCount);
  std::string_view view(reinterpret_cast<const char*>(_bytes.data() + _offset), byteCount);
  checkUtf8(view);
  _offset += byteCount;
  return std::string(view);
}

Bytes BinaryReaderImpl::readByteList() {
  const std::size_t count = readUint32();
  require(count);
  Bytes bytes(_bytes.begin() + static_cast<std::ptrdiff_t>(_offset),
              _bytes.begin() + static_cast<std::ptrdiff_t>(_offset + count));
  _offset += count;
  return bytes;
}

IntList BinaryReaderImpl::readIntList() {
  const std::size_t count = readUint32();
  // Tested before reserve, so a damaged count ends in RangeError and not in a huge allocation. A
  // count of 3 needs 24 bytes.
  require(count * 8);
  IntList list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(toInteger(readDouble()));
  return list;
}

DoubleList BinaryReaderImpl::readDoubleList() {
  const std::size_t count = readUint32();
  require(count * 8);
  DoubleList list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(readDouble());
  return list;
}

BoolList BinaryReaderImpl::readBoolList() {
  const std::size_t count = readUint32();
  require(count);
  BoolList list;
  list.reserve(count);
  // Unchecked indexing, covered by the require above. Any non-zero byte counts as true.
  for (std::size_t i = 0; i < count; ++i) list.push_back(_bytes[_offset++] != 0);
  return list;
}

StringList BinaryReaderImpl::readStringList() {
  const std::size_t count = readUint32();
  StringList list;
  // The stored count alone must not size the allocation: with 40 bytes left at most 10 entries are
  // reserved, even if the count claims millions. The loop then throws at the first missing item.
  list.reserve(std::min(count, availableBytes() / 4));  // each item has at least its count
  for (std::size_t i = 0; i < count; ++i) list.push_back(readString());
  return list;
}

List BinaryReaderImpl::readList() {
  const std::size_t count = readUint32();
  List list;
  list.reserve(std::min(count, availableBytes()));  // each item has at least its type byte
  for (std::size_t i = 0; i < count; ++i) list.push_back(read());
  return list;
}

ValueMap BinaryReaderImpl::readMap() {
  const std::size_t count = readUint32();
  ValueMap map;
  for (std::size_t i = 0; i < count; ++i) {
    // Key and value are read in separate statements because the order in which function arguments
    // are evaluated is not fixed, and the key comes first in the bytes.
    Value key = read();
    Value value = read();
    map.set(std::move(key), std::move(value));
  }
  return map;
}

QormListPtr BinaryReaderImpl::readQormList() {
  const std::size_t count = readUint32();
  const std::size_t nameLength = readByte();
  require(nameLength);
  // One byte per character (Latin-1), held here as UTF-8.
  std::string name;
  for (std::size_t i = 0; i < nameLength; ++i) {
    const std::uint8_t c = _bytes[_offset++];
    if (c < 0x80) {
      name.push_back(static_cast<char>(c));
    } else {
      // Characters from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
      // 0x29 = 0xA9.
      name.push_back(static_cast<char>(0xC0 | (c >> 6)));
      name.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  std::vector<Key> keys;
  keys.reserve(std::min(count, availableBytes() / 2));  // the shortest key takes two bytes
  for (std::size_t i = 0; i < count; ++i) keys.push_back(readKey());
  // Without a registry the name and keys are still decoded and kept in an unresolved list, so the
  // payload is consumed either way.
  if (_registry != nullptr) return _registry->createQormList(std::move(name), std::move(keys));
  return std::make_shared<UnresolvedQormList>(std::move(name), std::move(keys));
}

Key BinaryReaderImpl::readKey() {
  const std::uint8_t kind = readByte();
  // Widened from unsigned, so FF FF FF FF becomes 4294967295 and not -1.
  if (kind == 0) return static_cast<std::int64_t>(readUint32());
  if (kind == 1) {
    const std::size_t length = readByte();
    return readString(length);
  }
  throw QormError("Unsupported key type. Frame might be corrupted.");
}

// Each nested value passes through here again, which is what makes the depth count work. Ids
// without a case below, such as 16 to 18, go to the registry.
Value BinaryReaderImpl::read() {
  ReadDepth depth(_depth);
  int typeId = readByte();
  // An escaped id replaces the first byte and runs through the same switch as a one-byte id.
  if (typeId == TypeRegistryImpl::kExtendedTypeIdEscape) typeId = readWord();
  switch (typeId) {
    case 0:
      return Value();
    case 1:
      return Value(readInt());
    case 2:
      return Value(readDouble());
    case 3:
      return Value(readBool());
    case 4:
      return Value(readString());
    case 5:
      return Value(readByteList());
    case 6:
      return Value(readIntList());
    case 7:
      return Value(readDoubleList());
    case 8:
      return Value(readBoolList());
    case 9:
      return Value(readStringList());
    case 10:
      return Value(readList());
    case 11:
      return Value(readMap());
    case 12:
      return Value(readQormList());
    case 13: {
      IntSet set;
      // Sets have the payload of the matching list and differ only in their type id. The temporary
      // list lives until the loop ends.
      for (std::int64_t item : readIntList()) set.insert(item);
      return Value(std::move(set));
    }
    case 14: {
      DoubleSet set;
      for (double item : readDoubleList()) set.insert(item);
      return Value(std::move(set));
    }
    case 15: {
      StringSet set;
      for (auto& item : readStringList()) set.insert(std::move(item));
      return Value(std::move(set));
    }
    case 19: {
      ValueSet set;
      for (auto& item : readList()) set.insert(std::move(item));
      return Value(std::move(set));
    }
    default:
      break;
  }
  const ResolvedAdapter* resolved =
      _registry != nullptr ? _registry->findAdapterForTypeId(typeId) : nullptr;
  if (resolved == nullptr) throw QormError(noAdapterMessage(typeId));
  // The adapter gets this same reader, so position, limit and depth carry on through the values it
  // reads.
  return resolved->read(*this);
}

const char* BinaryReaderImpl::keepText(TextBlock& texts) {
  // Only a text that is the whole value and too long for a string's own room: a shorter one costs
  // no allocation anyway, and anything else decodes as usual.
  static const std::size_t inlineChars = std::string().capacity();
  constexpr std::size_t kTextHeader = 5;  // type byte and length
  if (availableBytes() <= kTextHeader || _bytes[_offset] != kTextTypeId) return nullptr;
  const std::size_t size = loadUint32(_bytes.data() + _offset + 1);
  // The text must fill the rest of the frame exactly: with 45 bytes available only a size of 40
  // qualifies. Otherwise nothing is consumed and read decodes the value from its type byte.
  if (size <= inlineChars || size != availableBytes() - kTextHeader) return nullptr;
  const std::string_view view(reinterpret_cast<const char*>(_bytes.data() + _offset + kTextHeader),
                              size);
  checkUtf8(view);
  const char* kept = texts.append(view);
  if (kept) _offset += kTextHeader;  // the text itself is what is left of the frame
  return kept;
}

// frameOffset is only recorded in the frame; decoding starts at the current read position.
FramePtr BinaryReaderImpl::readFrame(std::size_t frameOffset, TextCredit* texts,
                                     bool checksumMatched) {
  const std::size_t start = _offset;
  if (availableBytes() < 4) return nullptr;
  const std::size_t length = loadUint32(_bytes.data() + start);
  // The length counts itself and the checksum, four bytes each, so 8 is the least, and length - 8
  // below cannot wrap.
  if (length < 8 || availableBytes() - 4 < length - 4) return nullptr;
  if (!checksumMatched) {
    // The checksum covers the length field, key and value, that is, all but the frame's last four
    // bytes.
    const std::uint32_t crc = Crc32::update(0, _bytes.data() + start, length - 4);
    if (crc != loadUint32(_bytes.data() + start + length - 4)) return nullptr;
  }

  _offset = start + 4;
  limitAvailableBytes(length - 8);
  Key key = readKey();
  FramePtr frame;
  const FramePlace place{static_cast<std::uint32_t>(length),
                         static_cast<std::int64_t>(frameOffset)};
  // Nothing after the key marks a deletion. With an integer key such a frame has 4 + 5 + 4 = 13
  // bytes; a stored null would add its type byte.
  if (availableBytes() == 0) {
    frame = makeFrame(Frame::deleted(std::move(key)));
    frame->setLength(static_cast<std::int64_t>(length));
    frame->setOffset(static_cast<std::int64_t>(frameOffset));
  } else if (const char* text = texts ? keepText(*texts->block()) : nullptr) {
    // keepText leaves the position at the first text byte, so the bytes still available are the
    // text's size.
    frame = makeFrame(place, key, texts->ref(text, availableBytes()));
  } else {
    frame = makeFrame(place, key, read());
  }
  // Jumps over a kept text, which was not consumed, and over bytes the value's decoder left
  // unread. The limit must be reset as well: with the position past it, _limit - _offset would
  // wrap.
  _offset = _limit;
  resetLimit();
  _offset += 4;  // checksum
  return frame;
}

}  // namespace qorm
