/*
 * Stores date-times as epoch milliseconds, with a UTC flag for the type that carries a zone. Both
 * writers pass the same range check first, so a refused value throws before any of its bytes are
 * written.
 */
#include "qorm/adapters/date_time_adapter.h"

#include <string>

#include "qorm/util/qorm_error.h"

namespace qorm {
namespace {

// A date-time the reader would refuse must not reach the file: it would make the box unreadable.
std::int64_t checkedMilliseconds(const DateTime& value) {
  const std::int64_t ms = value.millisecondsSinceEpoch();
  // Both limits are themselves allowed: 8640000000000000 passes and 8640000000000001 throws. Every
  // whole number in this range is exact in the double that writeInt stores.
  if (ms < -kMaxDateTimeMilliseconds || ms > kMaxDateTimeMilliseconds) {
    throw RangeError("Cannot write DateTime: " + std::to_string(ms) +
                     " ms since the epoch is outside the range "
                     "-8640000000000000..8640000000000000.");
  }
  return ms;
}

}  // namespace

DateTime DateTimeWithTimezoneAdapter::read(BinaryReader& reader) const {
  const std::int64_t ms = reader.readInt();
  // Must follow the milliseconds, in the order the writer put them.
  const bool isUtc = reader.readByte() != 0;
  return DateTime::fromMillisecondsSinceEpoch(ms, isUtc);
}

void DateTimeWithTimezoneAdapter::write(BinaryWriter& writer, const DateTime& value) const {
  writer.writeInt(checkedMilliseconds(value));
  writer.writeBool(value.isUtc);
}

DateTimeWithoutTZ DateTimeAdapter::read(BinaryReader& reader) const {
  const DateTime at = DateTime::fromMillisecondsSinceEpoch(reader.readInt(), false);
  // Rebuilt from microseconds: a stored 1500 becomes 1500000 here.
  return DateTimeWithoutTZ(at.microsecondsSinceEpoch);
}

void DateTimeAdapter::write(BinaryWriter& writer, const DateTimeWithoutTZ& value) const {
  writer.writeInt(checkedMilliseconds(value));
}

}  // namespace qorm
