// RawObjectWriter: the value encoding for the inspector. Built-in kinds are encoded as in box
// files; a value written through an adapter carries its stored type id and, unless that id is
// internal, a flag byte (1 for an enumeration, always 0 here) and the 32-bit length of its
// encoding, so that an inspector can skip records of types it does not know. Nested values go
// through the same rules.
#pragma once

#include "qorm/binary/binary_writer_impl.h"

namespace qorm {

class RawObjectWriter : public BinaryWriterImpl {
 public:
  explicit RawObjectWriter(const TypeRegistryImpl* registry)
      : BinaryWriterImpl(registry, kInitialBufferSize) {}

  void write(const Value& value, bool withTypeId = true) override;
};

}  // namespace qorm
