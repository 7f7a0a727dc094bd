// Built-in big-integer adapter (internal id 17).
//
// Contract: one byte n with the length of the decimal text, then its n characters (digits and an
// optional leading minus). A text longer than 255 characters does not fit the length byte and is
// refused with QormError when written. Read: FormatError when the text is no decimal integer.
#pragma once

#include "qorm/registry/type_adapter.h"

namespace qorm {

class BigIntAdapter : public TypeAdapter<BigInt> {
 public:
  int typeId() const override { return 17; }
  BigInt read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const BigInt& value) const override;
};

}  // namespace qorm
