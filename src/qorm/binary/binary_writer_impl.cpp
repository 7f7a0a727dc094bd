/*
 * Encodes values and whole frames into one growing buffer, appending at _offset. write puts out a
 * type code and passes the payload to the matching method; lists and maps call write again for
 * their items, and kinds without a code here go to a registered adapter. writeFrame wraps a key
 * and value between a length, filled in afterwards, and a CRC-32, and drops the partial frame if
 * anything throws. Room must be reserved before bytes are stored, since putDouble and putUint32At
 * do not check it. The layouts must stay in step with what BinaryReaderImpl decodes.
 */
#include "qorm/binary/binary_writer_impl.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "qorm/crypto/crc32.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"
#include "qorm/util/utf8.h"

namespace qorm {
namespace {

// Used by both write and writeFrame, which must agree; the reader decodes code 4 as text.
constexpr std::uint8_t kStringTypeId = 4;
// Up to here each integer has its own exact double; beyond it neighbours merge, as 2^53 + 1 is
// stored as 2^53.
constexpr std::int64_t kMaxSafeInteger = 9007199254740991LL;  // 2^53 - 1
using detail::kTwoPow63;

constexpr const char* kPrecisionWarning =
    "WARNING: integer above 2^53 written; the box stores numbers as 64-bit floats, so precision is "
    "lost. Store such values with the big-integer adapter.";

// The double an integer is stored as. Integers from 2^63 - 512 up round to 2^63, which no 64-bit
// integer can hold, so reading them back would fail and take the whole box down with it.
double storedDouble(std::int64_t value) {
  const double d = static_cast<double>(value);
  // Doubles just below 2^63 are 1024 apart: 2^63 - 513 rounds down to 2^63 - 1024 and passes, 2^63
  // - 512 rounds up and is refused. The negative side needs no test because the lowest integer,
  // -2^63, is itself a double.
  if (d >= kTwoPow63) {
    throw QormError("Cannot write integer " + std::to_string(value) +
                    ": stored as a 64-bit float it becomes 2^63, which cannot be read back as a "
                    "64-bit integer. Store such values with the big-integer adapter.");
  }
  return d;
}

// Length fields are u32: a longer collection would be stored with a wrapped count.
std::uint32_t checkedCount(std::size_t count, const char* what) {
  // Without this test 4294967296 items would be stored with a count of 0 and read back as an empty
  // collection.
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw QormError(std::string("Cannot write ") + what + " of " + std::to_string(count) +
                    " items: at most 4294967295 can be stored.");
  }
  return static_cast<std::uint32_t>(count);
}

// A box name as one byte per character (Latin-1); refuses what cannot be stored that way.
std::string latin1BoxName(const std::string& name) {
  // Must come before the loop, which reads s[i + 1] after a two-byte lead without testing that it
  // exists.
  if (!isValidUtf8(name)) {
    throw QormError("Cannot write QormList: its box name is not valid UTF-8.");
  }
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t i = 0; i < name.size();) {
    std::uint32_t cp;
    if (s[i] < 0x80) {
      cp = s[i++];
    } else if ((s[i] & 0xE0) == 0xC0) {
      // For example C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is stored as that one byte.
      cp = (std::uint32_t(s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F);
      i += 2;
    } else {
      // Only has to exceed 0xFF. The index is not advanced because the test below throws.
      cp = 0x10000;  // three or four bytes: above U+00FF in any case
    }
    if (cp > 0xFF) {
      throw QormError("Cannot write QormList: the box name \"" + name +
                      "\" has a character above U+00FF, which a box name cannot hold.");
    }
    out.push_back(static_cast<char>(cp));
  }
  // Counts characters after conversion, because the length goes into a single byte: 200 two-byte
  // characters take 400 bytes in UTF-8 and still pass.
  if (out.size() > 255) {
    throw QormError("Cannot write QormList: the box name has " + std::to_string(out.size()) +
                    " characters, but at most 255 can be stored.");
  }
  return out;
}

}  // namespace

BinaryWriterImpl::DepthGuard::DepthGuard(BinaryWriterImpl& writer) : _writer(writer) {
  // The increment is undone before throwing because the destructor does not run when the
  // constructor fails; otherwise the writer would stay one level too deep.
  if (++_writer._depth > kMaxValueDepth) {
    --_writer._depth;
    throw QormError("Cannot write value: it is nested deeper than " +
                    std::to_string(kMaxValueDepth) + " levels.");
  }
}

// With an initial size of 0 no buffer exists until the first write reserves room.
BinaryWriterImpl::BinaryWriterImpl(const TypeRegistryImpl* registry, std::size_t initialBufferSize)
    : _registry(registry),
      _buffer(initialBufferSize > 0 ? new std::uint8_t[initialBufferSize] : nullptr),
      _capacity(initialBufferSize) {}

BinaryWriterImpl::~BinaryWriterImpl() = default;

// May move the buffer, so positions are kept as offsets and not as pointers across writes. If the
// new allocation fails, the old buffer and its contents are untouched.
void BinaryWriterImpl::reserveBytes(std::size_t needed) {
  if (_capacity - _offset >= needed) return;
  // Keeps _offset + needed within a quarter of the size range, so that neither the doubling nor
  // the rounding up to a power of two below can overflow.
  if (needed > std::numeric_limits<std::size_t>::max() / 4 - _offset) throw std::bad_alloc();
  // With 100 bytes used and 30 needed this gives bit_ceil(260) = 512. Capacity at least doubles
  // each time, which keeps the copying cheap over many small writes.
  const std::size_t newCapacity = std::bit_ceil(2 * (_offset + needed));
  std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[newCapacity]);
  // Only the bytes before _offset are carried over. The test also avoids a memcpy from a null
  // buffer.
  if (_offset > 0) std::memcpy(grown.get(), _buffer.get(), _offset);
  _buffer = std::move(grown);
  _capacity = newCapacity;
}

void BinaryWriterImpl::writeByte(int byte) {
  reserveBytes(1);
  _buffer[_offset++] = static_cast<std::uint8_t>(byte);
}

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

// Low byte first, bits above 16 dropped: 0x1234 is stored as 34 12.
void BinaryWriterImpl::writeWord(int value) {
  reserveBytes(2);
  _buffer[_offset++] = static_cast<std::uint8_t>(value);
  _buffer[_offset++] = static_cast<std::uint8_t>(value >> 8);
}

void BinaryWriterImpl::writeInt32(std::int32_t value) {
  writeUint32(static_cast<std::uint32_t>(value));
}

// Writes at a given position and leaves _offset alone, so writeFrame can also use it to fill in
// the length later. The four bytes must already be reserved.
void BinaryWriterImpl::putUint32At(std::size_t position, std::uint32_t value) {
  _buffer[position] = static_cast<std::uint8_t>(value);
  _buffer[position + 1] = static_cast<std::uint8_t>(value >> 8);
  _buffer[position + 2] = static_cast<std::uint8_t>(value >> 16);
  _buffer[position + 3] = static_cast<std::uint8_t>(value >> 24);
}

void BinaryWriterImpl::writeUint32(std::uint32_t value) {
  reserveBytes(4);
  putUint32At(_offset, value);
  _offset += 4;
}

// Needs eight reserved bytes. Lowest byte first: 1.0 becomes six zero bytes, then F0 3F.
void BinaryWriterImpl::putDouble(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) _buffer[_offset++] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void BinaryWriterImpl::writeInt(std::int64_t value) {
  // Converted before room is made, so a refused integer adds no payload bytes.
  const double d = storedDouble(value);
  if (value > kMaxSafeInteger) Logger::i(kPrecisionWarning);
  reserveBytes(8);
  putDouble(d);
}

void BinaryWriterImpl::writeDouble(double value) {
  reserveBytes(8);
  putDouble(value);
}

void BinaryWriterImpl::writeString(std::string_view value, bool writeByteCount) {
  // Checked before the count goes out, so refused text leaves the buffer as it was.
  const std::size_t bad = findInvalidUtf8(value);
  if (bad != std::string_view::npos) {
    throw FormatError("Cannot write text: it is not valid UTF-8 (at offset " + std::to_string(bad) +
                      ")");
  }
  // The count is in bytes, not characters. A caller that turns it off must store the length
  // itself, as writeKey does in one byte.
  if (writeByteCount) writeUint32(checkedCount(value.size(), "a text"));
  reserveBytes(value.size());
  // An empty view may have a null data pointer, which memcpy must not be given.
  if (!value.empty()) std::memcpy(_buffer.get() + _offset, value.data(), value.size());
  _offset += value.size();
}

void BinaryWriterImpl::writeByteList(std::span<const std::uint8_t> bytes) {
  writeUint32(checkedCount(bytes.size(), "a byte list"));
  reserveBytes(bytes.size());
  if (!bytes.empty()) std::memcpy(_buffer.get() + _offset, bytes.data(), bytes.size());
  _offset += bytes.size();
}

void BinaryWriterImpl::writeIntList(std::span<const std::int64_t> list) {
  const std::uint32_t count = checkedCount(list.size(), "a list");
  for (std::int64_t item : list) storedDouble(item);  // refuse before writing anything
  writeUint32(count);
  // One reservation covers all items; putDouble relies on it.
  reserveBytes(list.size() * 8);
  for (std::int64_t item : list) putDouble(static_cast<double>(item));
}

void BinaryWriterImpl::writeDoubleList(std::span<const double> list) {
  writeUint32(checkedCount(list.size(), "a list"));
  reserveBytes(list.size() * 8);
  for (double item : list) putDouble(item);
}

void BinaryWriterImpl::writeBoolList(const BoolList& list) {
  writeUint32(checkedCount(list.size(), "a list"));
  reserveBytes(list.size());
  for (bool item : list) _buffer[_offset++] = item ? 1 : 0;
}

void BinaryWriterImpl::writeStringList(std::span<const std::string> list) {
  writeUint32(checkedCount(list.size(), "a list"));
  // Each text brings its own u32 byte count, so an empty one still takes four bytes.
  for (const auto& item : list) writeString(item);
}

void BinaryWriterImpl::writeList(std::span<const Value> list) {
  writeUint32(checkedCount(list.size(), "a list"));
  // Items are complete values with their own type codes, so kinds can be mixed, and each nested
  // list counts towards the depth limit.
  for (const auto& item : list) write(item);
}

void BinaryWriterImpl::writeMap(const ValueMap& map) {
  writeUint32(checkedCount(map.size(), "a map"));
  for (const auto& [key, value] : map) {
    // Key before value, the order in which readMap takes them.
    write(key);
    write(value);
  }
}

void BinaryWriterImpl::writeQormList(const QormListValue& list) {
  // Taken once, so that the stored count and the keys written below come from the same vector.
  const std::vector<Key> keys = list.keys();
  // Converted before the first write, so a refused name leaves no partial payload. Its length is
  // at most 255 and fits the single byte written below.
  const std::string name = latin1BoxName(list.boxName());
  writeUint32(checkedCount(keys.size(), "a QormList"));
  writeByte(static_cast<int>(name.size()));
  reserveBytes(name.size());
  std::memcpy(_buffer.get() + _offset, name.data(), name.size());
  _offset += name.size();
  for (const auto& key : keys) writeKey(key);
}

void BinaryWriterImpl::writeKey(const Key& key) {
  // Runs before any byte goes out, as the casts below narrow the integer to 32 bits and the text
  // length to 8 without tests of their own.
  checkKey(key);
  if (const auto* i = std::get_if<std::int64_t>(&key)) {
    writeByte(0);
    writeUint32(static_cast<std::uint32_t>(*i));
  } else {
    const auto& text = std::get<std::string>(key);
    writeByte(1);
    // The text "ab" is stored as 1, 2, 'a', 'b': kind, byte length, bytes without a u32 count.
    writeByte(static_cast<int>(text.size()));
    writeString(text, false);
  }
}

void BinaryWriterImpl::writeTypeId(int storedTypeId) {
  if (storedTypeId <= TypeRegistryImpl::kMaxTypeId) {
    writeByte(storedTypeId);
  } else {
    // Larger ids take three bytes: 300 becomes 21, 2C, 01.
    writeByte(TypeRegistryImpl::kExtendedTypeIdEscape);
    writeWord(storedTypeId);
  }
}

void BinaryWriterImpl::writeWithAdapter(const Value& value) {
  const ResolvedAdapter* resolved =
      _registry != nullptr ? _registry->findAdapterForValue(value) : nullptr;
  if (resolved == nullptr) {
    throw QormError("Cannot write value: no adapter is registered for type " +
                    value.runtimeTypeName() + ".");
  }
  writeTypeId(resolved->storedTypeId());
  // The adapter writes into this same writer, so values it passes to write are counted as nested
  // in this one.
  resolved->write(*this, value);
}

void BinaryWriterImpl::write(const Value& value, bool /*withTypeId*/) {
  // Held for the whole call, adapters included, so the depth falls again on each return and on a
  // throw.
  DepthGuard guard(*this);
  switch (value.kind()) {
    case ValueKind::Null:
      writeByte(0);
      return;
    case ValueKind::Int:
      writeByte(1);
      writeInt(value.as<std::int64_t>());
      return;
    case ValueKind::Double:
      writeByte(2);
      writeDouble(value.as<double>());
      return;
    case ValueKind::Bool:
      writeByte(3);
      writeBool(value.as<bool>());
      return;
    case ValueKind::String:
      // The text "hi" becomes 4, then 2 0 0 0, then its two bytes.
      writeByte(kStringTypeId);
      writeString(value.as<std::string>());
      return;
    case ValueKind::QormList:
      writeByte(12);
      writeQormList(*value.as<QormListPtr>());
      return;
    case ValueKind::Bytes:
      writeByte(5);
      writeByteList(value.as<Bytes>());
      return;
    case ValueKind::IntList:
      writeByte(6);
      writeIntList(value.as<IntList>());
      return;
    case ValueKind::DoubleList:
      writeByte(7);
      writeDoubleList(value.as<DoubleList>());
      return;
    case ValueKind::BoolList:
      writeByte(8);
      writeBoolList(value.as<BoolList>());
      return;
    case ValueKind::StringList:
      writeByte(9);
      writeStringList(value.as<StringList>());
      return;
    case ValueKind::List:
      writeByte(10);
      writeList(value.as<List>());
      return;
    case ValueKind::IntSet:
      writeByte(13);
      // Sets are laid out like the matching list; only the type code tells the reader to build a
      // set.
      writeIntList(value.as<IntSet>().items());
      return;
    case ValueKind::DoubleSet:
      writeByte(14);
      writeDoubleList(value.as<DoubleSet>().items());
      return;
    case ValueKind::StringSet:
      writeByte(15);
      writeStringList(value.as<StringSet>().items());
      return;
    case ValueKind::Set:
      writeByte(19);
      writeList(value.as<ValueSet>().items());
      return;
    case ValueKind::Map:
      writeByte(11);
      writeMap(value.as<ValueMap>());
      return;
    default:
      writeWithAdapter(value);
      return;
  }
}

std::int64_t BinaryWriterImpl::writeFrame(const Frame& frame) {
  const std::size_t start = _offset;
  try {
    reserveBytes(4);
    // Leaves a gap for the length, which is known only after key and value are written.
    _offset += 4;
    // An integer key outside the range takes the other branch, where writeKey passes it to
    // checkKey.
    if (!frame.hasTextKey() && frame.intKey() >= 0 && frame.intKey() <= kMaxIntKey) {
      writeByte(0);  // an integer key in range, written without making a Key of it
      writeUint32(static_cast<std::uint32_t>(frame.intKey()));
    } else {
      writeKey(frame.key());
    }
    if (const auto text = frame.heldText()) {
      // A text held in a block is written as the text value it stands for, without making it;
      // a value held in place likewise.
      writeByte(kStringTypeId);
      writeString(std::string_view(text->data, text->size));
    } else if (!frame.isDeleted()) {
      // A deleted frame gets no value bytes at all, which is how the reader recognises it; a null
      // value still writes its type byte.
      const auto scalar = frame.heldScalar();
      write(scalar ? *scalar : frame.value());
    }
    // The extra 4 is the checksum still to come. A deleted frame with an integer key has 4 + 5
    // bytes so far and a length of 13.
    const std::size_t length = (_offset - start) + 4;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
      throw QormError("Cannot write frame of " + std::to_string(length) +
                      " bytes: a frame can hold at most 4294967295 bytes.");
    }
    // Must be filled in before the checksum is computed, because the checksum covers the length
    // field too.
    putUint32At(start, static_cast<std::uint32_t>(length));
    const std::uint32_t crc = Crc32::update(0, _buffer.get() + start, _offset - start);
    writeUint32(crc);
    return static_cast<std::int64_t>(length);
  } catch (...) {
    // Leave the buffer holding exactly the frames written before this one.
    _offset = start;
    throw;
  }
}

}  // namespace qorm
