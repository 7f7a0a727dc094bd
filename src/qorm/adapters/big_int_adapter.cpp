#include "qorm/adapters/big_int_adapter.h"

#include <string>

#include "qorm/util/qorm_error.h"

namespace qorm {

BigInt BigIntAdapter::read(BinaryReader& reader) const {
  const std::size_t length = reader.readByte();
  return BigInt::parse(reader.readString(length));
}

void BigIntAdapter::write(BinaryWriter& writer, const BigInt& value) const {
  const std::string& text = value.toString();
  // The length byte cannot describe a longer text; the record would misparse on reading.
  if (text.size() > 255) {
    throw QormError("Cannot write BigInt: its decimal text has " + std::to_string(text.size()) +
                    " characters, but at most 255 can be stored.");
  }
  writer.writeByte(static_cast<int>(text.size()));
  writer.writeString(text, false);
}

}  // namespace qorm
