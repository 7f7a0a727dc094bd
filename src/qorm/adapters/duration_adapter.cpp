#include "qorm/adapters/duration_adapter.h"

#include <limits>
#include <string>

#include "qorm/util/qorm_error.h"

namespace qorm {

Duration DurationAdapter::read(BinaryReader& reader) const {
  return Duration::fromMilliseconds(reader.readInt());
}

void DurationAdapter::write(BinaryWriter& writer, const Duration& value) const {
  const std::int64_t ms = value.inMilliseconds();
  // Near the ends of the range the stored double rounds outward, past what a duration can hold
  // on reading; refuse those instead of writing a record that cannot be read.
  const auto back = static_cast<std::int64_t>(static_cast<double>(ms));
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1000;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / 1000;
  if (back > kMax || back < kMin) {
    throw RangeError("Cannot write Duration of " + std::to_string(ms) +
                     " milliseconds: it cannot be stored without overflowing on reading.");
  }
  writer.writeInt(ms);
}

}  // namespace qorm
