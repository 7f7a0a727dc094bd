#pragma once
// The readers' fuzzers read each record of their family from the same input: a record either reads
// or fails with RecordTypeError, anything else escapes to libFuzzer as a finding.

#include "models/record_fields.h"

namespace fuzz_support {

template <class Record>
void readRecord(const Json& json) {
  try {
    (void)Record::fromJson(json);
  } catch (const RecordTypeError&) {
  }
}

}  // namespace fuzz_support
