// BinaryReader: what type adapters use to decode a record's payload.
//
// Contract:
// - Every read that would pass the reader's limit throws RangeError "Unexpected end of data.".
// - readInt reads an 8-byte double and truncates it toward zero; NaN, infinities and values
//   outside -2^63 .. 2^63-1 throw ConversionError.
// - readString decodes strict UTF-8 (FormatError on malformed input); without an argument it
//   first reads a u32 byte count.
// - The list readers take a u32 count; lists of ints, doubles and bools check their whole payload
//   before decoding an item, lists of texts and values and maps fail at the first item that does
//   not fit. readMap keeps insertion order; a repeated key replaces the value in place.
// - read: one complete value (type byte or 21 + u16 id, then payload); ids without an adapter
//   throw QormError "Cannot read value: no adapter is registered for type id <id>. ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qorm/binary/value.h"

namespace qorm {

class BinaryReader {
 public:
  virtual ~BinaryReader() = default;

  // Bytes left before the limit.
  virtual std::size_t availableBytes() const = 0;
  // The read position.
  virtual std::size_t usedBytes() const = 0;
  // Moves the read position forward; RangeError past the limit.
  virtual void skip(std::size_t bytes) = 0;

  virtual std::uint8_t readByte() = 0;
  virtual bool readBool() = 0;
  virtual std::uint16_t readWord() = 0;
  virtual std::int32_t readInt32() = 0;
  virtual std::uint32_t readUint32() = 0;
  virtual std::int64_t readInt() = 0;
  virtual double readDouble() = 0;
  virtual std::string readString() = 0;
  virtual std::string readString(std::size_t byteCount) = 0;
  virtual Bytes readByteList() = 0;
  virtual IntList readIntList() = 0;
  virtual DoubleList readDoubleList() = 0;
  virtual BoolList readBoolList() = 0;
  virtual StringList readStringList() = 0;
  virtual List readList() = 0;
  virtual ValueMap readMap() = 0;
  virtual Value read() = 0;
};

}  // namespace qorm
