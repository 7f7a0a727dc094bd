// The equipment readers on any JSON: each either gives a record or fails with RecordTypeError, and
// a record read back from what its writer wrote is the same record. Any other exception, a crash
// or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "models/equipment/equipment_api_results.h"
#include "models/equipment/equipment_records.h"

namespace {

template <class Record>
void readAndRoundTrip(const Json& json) {
  Record record;
  try {
    record = Record::fromJson(json);
  } catch (const RecordTypeError&) {
    return;
  }
  const Json written = record.toJson();
  if (Record::fromJson(written).toJson() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  readAndRoundTrip<EquipmentItem>(json);
  readAndRoundTrip<EquipmentGroup>(json);
  readAndRoundTrip<EquipmentLocation>(json);
  readAndRoundTrip<EquipmentLoan>(json);
  readAndRoundTrip<EquipmentServiceRecord>(json);
  readAndRoundTrip<EquipmentAttachment>(json);
  try {
    LocationPathItem::fromJson(json);
  } catch (const RecordTypeError&) {
  }
  return 0;
}
