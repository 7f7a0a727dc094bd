// Built-in duration adapter (internal id 20).
//
// Contract: whole milliseconds (truncated toward zero) as an 8-byte double. Read: a duration of
// that many milliseconds; RangeError when they do not fit a 64-bit count of microseconds. A write
// whose stored number could not be read back that way is refused with RangeError.
#pragma once

#include "qorm/registry/type_adapter.h"

namespace qorm {

class DurationAdapter : public TypeAdapter<Duration> {
 public:
  int typeId() const override { return 20; }
  Duration read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Duration& value) const override;
};

}  // namespace qorm
