// Built-in date-time adapters.
//
// Contract:
// - DateTimeWithTimezoneAdapter (internal id 18) handles every DateTime: milliseconds since the
//   epoch as an 8-byte double (writeInt), then one byte, 1 for UTC and 0 for local. Read: the
//   date-time at those milliseconds, UTC when the byte is non-zero.
// - DateTimeAdapter (internal id 16) handles DateTimeWithoutTZ: the milliseconds only; it reads
//   back as a local DateTimeWithoutTZ.
// - Sub-millisecond parts are lost (milliseconds are taken toward negative infinity). Milliseconds
//   outside +-8,640,000,000,000,000 throw RangeError, when written as when read.
#pragma once

#include "qorm/registry/type_adapter.h"

namespace qorm {

class DateTimeWithTimezoneAdapter : public TypeAdapter<DateTime> {
 public:
  int typeId() const override { return 18; }
  DateTime read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const DateTime& value) const override;
};

class DateTimeAdapter : public TypeAdapter<DateTimeWithoutTZ> {
 public:
  int typeId() const override { return 16; }
  DateTimeWithoutTZ read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const DateTimeWithoutTZ& value) const override;
};

}  // namespace qorm
