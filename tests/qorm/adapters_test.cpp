// Built-in adapters: date-times with and without zone, big integers and durations.

#include <gtest/gtest.h>

#include "binary_test_util.h"
#include "qorm/util/qorm_error.h"

namespace {

using namespace qorm;
using qorm_test::DefaultRegistry;
using qorm_test::hex;
using qorm_test::LogCapture;
using qorm_test::toHex;

// Pins the stored form of the values that the default registry's adapters handle, then the limits
// at which they refuse. A value is written as one type id byte followed by its payload, and
// reading picks the kind from that id. Times are stored in whole milliseconds although the types
// count microseconds, so a round trip can come back changed.
const DefaultRegistry kRegistry;

std::vector<std::uint8_t> encode(const Value& v) { return qorm_test::encode(v, &kRegistry); }
Value decode(const std::vector<std::uint8_t>& b) { return qorm_test::decode(b, &kRegistry); }

TEST(Adapters, KnownEncodings) {
  struct Case {
    const char* name;
    Value value;
    std::string bytes;
  };
  // 1000 us is stored as the double 1.0, and the last byte tells UTC (01) from local (00). A big
  // integer is a length byte and decimal text, so -123 takes 04 and four characters. The 1.5 ms
  // duration is stored as 1.0 because the fraction is cut on writing.
  const Case cases[] = {
      {"UTC date-time at 1 ms", DateTime::utc(1000), "12 00 00 00 00 00 00 F0 3F 01"},
      {"local date-time", DateTime::local(1000), "12 00 00 00 00 00 00 F0 3F 00"},
      {"date-time without zone", DateTimeWithoutTZ(2000), "10 00 00 00 00 00 00 00 40"},
      {"big integer -123", BigInt::parse("-123"), "11 04 2D 31 32 33"},
      {"big integer 0", BigInt(), "11 01 30"},
      {"duration of 1.5 ms", Duration{1500}, "14 00 00 00 00 00 00 F0 3F"},
  };
  for (const auto& c : cases) EXPECT_EQ(toHex(encode(c.value)), c.bytes) << c.name;
}

TEST(Adapters, RoundTripsKeepKindAndLoseSubMilliseconds) {
  struct Case {
    Value written;
    Value read;
  };
  const Case cases[] = {
      {DateTime::utc(1000), DateTime::utc(1000)},
      {DateTime::local(-1), DateTime::local(-1000)},  // -1 us is -1 ms, toward -infinity
      {DateTime::utc(1999), DateTime::utc(1000)},
      {DateTimeWithoutTZ(5500), DateTimeWithoutTZ(5000)},
      {BigInt::parse("123456789012345678901234567890"),
       BigInt::parse("123456789012345678901234567890")},
      {Duration{1500}, Duration{1000}},
      {Duration{-1999}, Duration{-1000}},  // truncated toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(encode(c.written)), c.read) << toString(c.written);
  }
}

TEST(Adapters, ADateTimeReadFromIdSixteenIsWrittenAsSixteenAgain) {
  // Id 16 is read into a type of its own, so that writing can choose 16 again.
  const Value back = decode(hex("10 00 00 00 00 00 00 F0 3F"));
  ASSERT_TRUE(back.is<DateTimeWithoutTZ>());
  EXPECT_FALSE(back.as<DateTimeWithoutTZ>().isUtc);
  EXPECT_EQ(encode(back)[0], 16);
  EXPECT_EQ(encode(DateTime::local(0))[0], 18) << "any other date-time is written as 18";
}

TEST(Adapters, DateTimesOutsideTheRepresentableRange) {
  const std::int64_t maxMs = kMaxDateTimeMilliseconds;
  // Both ends belong to the range.
  for (std::int64_t ms : {maxMs, -maxMs}) {
    EXPECT_EQ(decode(encode(DateTime::utc(ms * 1000))), Value(DateTime::utc(ms * 1000)));
  }
  for (std::int64_t ms : {maxMs + 1, -maxMs - 1}) {
    // Written by hand (the adapter refuses to write it).
    qorm::BinaryWriterImpl writer(nullptr);
    writer.writeByte(18);
    writer.writeInt(ms);
    writer.writeByte(1);
    EXPECT_THROW(decode({writer.toBytes().begin(), writer.toBytes().end()}), RangeError);
    // Writing checks the range too, so a date-time that could not be read back is not stored.
    EXPECT_THROW(encode(DateTime::utc(ms * 1000)), RangeError);
    EXPECT_THROW(encode(DateTimeWithoutTZ(ms * 1000)), RangeError);
  }
}

TEST(Adapters, BigIntegersLongerThanTheirLengthByteAreRefused) {
  const std::string digits255(255, '9');
  EXPECT_EQ(decode(encode(BigInt::parse(digits255))), Value(BigInt::parse(digits255)));
  // Both texts have 256 characters, because the minus sign counts toward the 255.
  for (const std::string& text : {std::string(256, '9'), "-" + digits255}) {
    try {
      encode(BigInt::parse(text));
      ADD_FAILURE() << text.size();
    } catch (const QormError& e) {
      EXPECT_EQ(e.message(),
                "Cannot write BigInt: its decimal text has 256 characters, but at most 255 can be "
                "stored.");
    }
  }
}

TEST(Adapters, BigIntegerTexts) {
  // Parsing normalises: zero loses its sign, and a leading plus and leading zeros are dropped.
  EXPECT_EQ(BigInt::parse("-000").toString(), "0");
  EXPECT_EQ(BigInt::parse("+0042").toString(), "42");
  EXPECT_EQ(BigInt(-9).toString(), "-9");
  for (const char* bad : {"", "-", "12a", "1 2", "0x10"}) {
    EXPECT_THROW(BigInt::parse(bad), FormatError) << bad;
  }
  EXPECT_THROW(decode(hex("11 02 31 78")), FormatError);  // stored "1x"
}

TEST(Adapters, DurationsThatCannotBeReadBackAreRefused) {
  // 2^60 ms would overflow a count of microseconds.
  qorm::BinaryWriterImpl writer(nullptr);
  writer.writeByte(20);
  writer.writeDouble(1152921504606846976.0);
  // 2^60 ms is about 1.15e21 us, while a signed 64-bit count ends near 9.22e18.
  EXPECT_THROW(decode({writer.toBytes().begin(), writer.toBytes().end()}), RangeError);

  LogCapture log;
  // The largest count is 9223372036854775 whole ms, which a double rounds to 9223372036854776;
  // times 1000 that no longer fits 64 bits. The smallest fails the same way below zero.
  EXPECT_THROW(encode(Duration{std::numeric_limits<std::int64_t>::max()}), RangeError);
  EXPECT_THROW(encode(Duration{std::numeric_limits<std::int64_t>::min()}), RangeError);
  const Duration large{(std::int64_t{1} << 53) * 1000};  // 2^53 ms: warns, reads back
  EXPECT_EQ(decode(encode(large)), Value(large));
  // The capture also covers the two refused writes, so they log nothing and the one message
  // belongs to 2^53 ms.
  EXPECT_EQ(log.messages.size(), 1u);
}

TEST(Adapters, TextForms) {
  EXPECT_EQ(DateTime::utc(1000).toString(), "1970-01-01 00:00:00.001Z");
  // The fraction grows from three digits to six when there are microseconds to show.
  EXPECT_EQ(DateTime::utc(951782400000002).toString(), "2000-02-29 00:00:00.000002Z");
  EXPECT_EQ(DateTime::utc(-1000).toString(), "1969-12-31 23:59:59.999Z");
  EXPECT_EQ(Duration{1500}.toString(), "0:00:00.001500");
  // 5400000000 us is an hour and a half; the sign stands once, in front.
  EXPECT_EQ(Duration{-5400000000}.toString(), "-1:30:00.000000");
}

}  // namespace
