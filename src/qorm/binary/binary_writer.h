// BinaryWriter: what type adapters use to encode a record's payload.
//
// Contract (all numbers little-endian; every call first makes room in the buffer):
// - writeByte / writeWord / writeUint32 / writeInt32: the low 8 / 16 / 32 bits, or a 4-byte two's
//   complement integer.
// - writeInt: the integer as an 8-byte double. Above 2^53-1 it logs the precision warning and
//   stores the nearest double; an integer whose nearest double is 2^63 or more (or below -2^63)
//   could never be read back as an integer and is refused with QormError.
// - writeDouble: 8-byte double. writeBool: 1 or 0.
// - writeString: UTF-8 bytes, preceded by a u32 byte count unless writeByteCount is false. Text
//   that is not well-formed UTF-8 is refused (FormatError): the reader would reject it later.
// - writeByteList / writeIntList / writeDoubleList / writeBoolList / writeStringList / writeList:
//   u32 count, then the items as type codes 5 to 10 lay them out. writeMap: u32 count, then key
//   and value of each entry as complete values.
// - write: one complete value, type byte (or 21 and a u16 id) then payload. Values that need an
//   adapter and have none fail with QormError "Cannot write value: no adapter is registered for
//   type <type>."; values nested deeper than kMaxValueDepth fail with QormError.
// A failed call may leave partial bytes in the buffer; callers discard the writer on failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qorm/binary/value.h"

namespace qorm {

// Deepest nesting of lists, sets, maps and records that the writer writes and the reader reads.
inline constexpr int kMaxValueDepth = 256;

class BinaryWriter {
 public:
  virtual ~BinaryWriter() = default;

  virtual void writeByte(int byte) = 0;
  virtual void writeBool(bool value) = 0;
  virtual void writeWord(int value) = 0;
  virtual void writeInt32(std::int32_t value) = 0;
  virtual void writeUint32(std::uint32_t value) = 0;
  virtual void writeInt(std::int64_t value) = 0;
  virtual void writeDouble(double value) = 0;
  virtual void writeString(std::string_view value, bool writeByteCount = true) = 0;
  virtual void writeByteList(std::span<const std::uint8_t> bytes) = 0;
  virtual void writeIntList(std::span<const std::int64_t> list) = 0;
  virtual void writeDoubleList(std::span<const double> list) = 0;
  virtual void writeBoolList(const BoolList& list) = 0;
  virtual void writeStringList(std::span<const std::string> list) = 0;
  virtual void writeList(std::span<const Value> list) = 0;
  virtual void writeMap(const ValueMap& map) = 0;
  // The type byte is always written; withTypeId exists for adapters written against the
  // traditional signature and is ignored.
  virtual void write(const Value& value, bool withTypeId = true) = 0;
};

}  // namespace qorm
