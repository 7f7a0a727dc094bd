// Value encoding: the bytes of every type code, the integer-as-double rules, buffer growth and the
// decoder's errors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binary_test_util.h"
#include "qorm/binary/binary_reader_impl.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/util/qorm_error.h"
#include "qorm/util/utf8.h"

namespace {

using namespace qorm;
using qorm_test::decode;
using qorm_test::encode;
using qorm_test::hex;
using qorm_test::LogCapture;
using qorm_test::toHex;

// The eight bytes of a 64-bit float with the low byte first, so the sign and exponent stand at the
// end. No type code is included, so the same text serves in a typed item such as "01 " + kOne and
// as a bare item of an integer or double list.
const std::string kOne = "00 00 00 00 00 00 F0 3F";  // 1.0
const std::string kTwo = "00 00 00 00 00 00 00 40";  // 2.0

// One row serves both directions: the value must encode to these bytes and the bytes must decode
// to this value. The text is compared with toHex output as a string, so it needs uppercase digits
// and single spaces with none at the end.
struct EncodingCase {
  const char* name;
  Value value;
  std::string bytes;
};

// A row starts with the type code; variable-length values then have a four-byte count, low byte
// first. For the string list {"a"} that gives 09, count 01 00 00 00, then the item's own length 01
// 00 00 00 and 61. Typed lists leave out the type byte that general lists, sets and maps put
// before an item.
std::vector<EncodingCase> encodingCases() {
  // Gives 0C, the count 2, then the box name as a length byte 02 and 61 62. Key 1 follows as kind
  // 00 with four bytes, and key "x" as kind 01 with a length byte 01 and 78.
  auto qormList = std::make_shared<UnresolvedQormList>("ab", std::vector<Key>{1, "x"});
  return {
      {"null", Value(), "00"},
      {"integer 5", Value(5), "01 00 00 00 00 00 00 14 40"},
      {"negative integer", Value(-1), "01 00 00 00 00 00 00 F0 BF"},
      {"double", Value(1.5), "02 00 00 00 00 00 00 F8 3F"},
      {"true", Value(true), "03 01"},
      {"false", Value(false), "03 00"},
      {"empty text", Value(""), "04 00 00 00 00"},
      {"text counts UTF-8 bytes", Value("é"), "04 02 00 00 00 C3 A9"},
      {"bytes", Value(Bytes{1, 2}), "05 02 00 00 00 01 02"},
      {"int list", Value(IntList{1}), "06 01 00 00 00 " + kOne},
      {"double list", Value(DoubleList{0.5}), "07 01 00 00 00 00 00 00 00 00 00 E0 3F"},
      {"bool list", Value(BoolList{true, false}), "08 02 00 00 00 01 00"},
      {"string list", Value(StringList{"a"}), "09 01 00 00 00 01 00 00 00 61"},
      {"list of values", Value(List{1, "a"}), "0A 02 00 00 00 01 " + kOne + " 04 01 00 00 00 61"},
      {"map", Value(ValueMap{{1, "a"}}), "0B 01 00 00 00 01 " + kOne + " 04 01 00 00 00 61"},
      {"stored-object list", Value(QormListPtr(qormList)),
       "0C 02 00 00 00 02 61 62 00 01 00 00 00 01 01 78"},
      {"int set", Value(IntSet{2}), "0D 01 00 00 00 " + kTwo},
      {"double set", Value(DoubleSet{2.0}), "0E 01 00 00 00 " + kTwo},
      {"string set", Value(StringSet{"a"}), "0F 01 00 00 00 01 00 00 00 61"},
      {"set of booleans has no code of its own", Value(ValueSet{true, false}),
       "13 02 00 00 00 03 01 03 00"},
  };
}

TEST(BinaryValue, EveryTypeCodeHasItsBytes) {
  for (const auto& c : encodingCases()) {
    EXPECT_EQ(toHex(encode(c.value)), c.bytes) << c.name;
  }
}

TEST(BinaryValue, EveryTypeCodeReadsBackAsTheSameKind) {
  for (const auto& c : encodingCases()) {
    const Value back = decode(hex(c.bytes));
    EXPECT_EQ(back.kind(), c.value.kind()) << c.name;
    // The decoded list is a new object behind its own shared pointer, so the box name and the keys
    // are compared rather than the two values.
    if (c.value.kind() == ValueKind::QormList) {
      const auto& list = *back.as<QormListPtr>();
      EXPECT_EQ(list.boxName(), "ab");
      EXPECT_EQ(list.keys(), (std::vector<Key>{1, "x"}));
    } else {
      EXPECT_EQ(back, c.value) << c.name;
    }
  }
}

TEST(BinaryValue, TheContainerTypeDecidesTheCodeNotTheContents) {
  // Integers in a list for any values: code 10, a type byte before every item.
  EXPECT_EQ(toHex(encode(List{1, 2})), "0A 02 00 00 00 01 " + kOne + " 01 " + kTwo);
  EXPECT_EQ(decode(encode(List{1, 2})).kind(), ValueKind::List);
  EXPECT_EQ(decode(encode(IntList{1, 2})).as<IntList>(), (IntList{1, 2}));
}

// The integer key 1 and the double 1.0 have the same eight number bytes; the type byte before
// them, 01 or 02, is what keeps them apart as keys. The keys are written as 3, 1, "k", so a map
// that sorted them would fail here.
TEST(BinaryValue, MapKeepsIntegerKeysAndStoredOrder) {
  const Value back = decode(encode(ValueMap{{3, "c"}, {1, "a"}, {"k", 2}}));
  const auto& map = back.as<ValueMap>();
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.begin()[0].first, Value(3));
  EXPECT_EQ(map.begin()[1].first, Value(1));
  EXPECT_EQ(map.begin()[2].first, Value("k"));
  EXPECT_EQ(map.find(Value(1))->as<std::string>(), "a");
  EXPECT_EQ(map.find(Value(1.0)), nullptr);  // an integer key stays an integer
}

TEST(BinaryValue, DuplicatesInStoredSetsAndMapsCollapse) {
  // A general set stored as [1, 1, 2] and a map stored with key 1 twice.
  const Value set = decode(hex("13 03 00 00 00 01 " + kOne + " 01 " + kOne + " 01 " + kTwo));
  EXPECT_EQ(set, Value(ValueSet{1, 2}));
  // Key 1 comes first with false (03 00) and then with true (03 01). One entry remains and the
  // later value wins, although the stored count says 2.
  const Value map = decode(hex("0B 02 00 00 00 01 " + kOne + " 03 00 01 " + kOne + " 03 01"));
  ASSERT_EQ(map.as<ValueMap>().size(), 1u);
  EXPECT_EQ(*map.as<ValueMap>().find(Value(1)), Value(true));
}

TEST(BinaryValue, IntegersAboveTwoPow53WarnAndLosePrecision) {
  struct Case {
    std::int64_t value;
    bool warns;
  };
  // The warning starts at 2^53 itself, which a double still holds exactly, while 2^53 + 1 rounds
  // down to 2^53. A negative number as large as -2^60 prints nothing.
  const Case cases[] = {
      {(1LL << 53) - 1, false}, {1LL << 53, true}, {-(1LL << 60), false}, {(1LL << 53) + 1, true}};
  for (const auto& c : cases) {
    // The capture lives for one round: its destructor resets the global sink, and the next round
    // starts with no messages.
    LogCapture log;
    const Value back = decode(encode(c.value));
    ASSERT_EQ(log.messages.size(), c.warns ? 1u : 0u) << c.value;
    if (c.warns) {
      EXPECT_EQ(log.messages[0],
                "WARNING: integer above 2^53 written; the box stores numbers as 64-bit floats, so "
                "precision is lost. Store such values with the big-integer adapter.");
    }
    EXPECT_EQ(back.as<std::int64_t>(), static_cast<std::int64_t>(static_cast<double>(c.value)));
  }
  LogCapture log;
  encode(IntList{1LL << 60});
  EXPECT_TRUE(log.messages.empty()) << "lists of integers print no warning";
}

// The two signs together pin the rule: rounding to nearest would turn 2.9 into 3, and rounding
// down would turn -2.9 into -3.
TEST(BinaryValue, ReadIntTruncatesTowardZero) {
  EXPECT_EQ(decode(hex("01 33 33 33 33 33 33 07 40")).as<std::int64_t>(), 2);   // 2.9
  EXPECT_EQ(decode(hex("01 33 33 33 33 33 33 07 C0")).as<std::int64_t>(), -2);  // -2.9
}

TEST(BinaryValue, StoredNumbersNoIntegerCanHoldFailToReadAsIntegers) {
  // The finite limits are tight: 2^63 is the first double above the integer range, and
  // -9223372036854777856 is -2^63 - 2048, the next double below it. C++ leaves converting such a
  // number to an integer undefined, so the reader has to check before it casts.
  const double cases[] = {9223372036854775808.0,
                          1e300,
                          -9223372036854777856.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double d : cases) {
    // The frame is put together by hand because these doubles are no int64 values that could be
    // passed to encode as integers.
    BinaryWriterImpl writer(nullptr);
    writer.writeByte(1);
    writer.writeDouble(d);
    auto bytes = writer.toBytes();
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    EXPECT_THROW(decode(frame), ConversionError) << d;
    frame[0] = 6;  // the same number inside a list of integers
    // Code 6 needs a count before its items, so a 1 in four bytes goes in behind the code; the
    // eight number bytes stay as they were.
    frame.insert(frame.begin() + 1, {1, 0, 0, 0});
    EXPECT_THROW(decode(frame), ConversionError) << d;
  }
  // -2^63 itself is an integer.
  EXPECT_EQ(decode(encode(std::numeric_limits<std::int64_t>::min())).as<std::int64_t>(),
            std::numeric_limits<std::int64_t>::min());
}

TEST(BinaryValue, IntegersThatWouldReadBackAsTwoPow63AreRefused) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // Doubles just below 2^63 are 1024 apart. max - 511 is 2^63 - 512, halfway between two of them,
  // and the tie goes to 2^63, which no int64 can hold. max - 512 is one nearer to the lower
  // neighbour and rounds down.
  for (std::int64_t v : {max, max - 511}) {
    LogCapture log;
    EXPECT_THROW(encode(v), QormError) << v;
    EXPECT_THROW(encode(IntList{1, v}), QormError) << v;
  }
  // The largest integer below that rounds to 2^63 - 1024 and reads back.
  const std::int64_t below = max - 512;
  LogCapture log;
  EXPECT_EQ(decode(encode(below)).as<std::int64_t>(), 9223372036854774784LL);
}

TEST(BinaryValue, BufferGrowsToThePowerOfTwoAtLeastTwiceTheNeed) {
  BinaryWriterImpl writer(nullptr);
  EXPECT_EQ(writer.capacity(), 4096u);
  writer.writeString(std::string(4086, 'x'));  // 4 + 4086 = 4090 bytes
  EXPECT_EQ(writer.capacity(), 4096u);
  // The count takes 4 bytes and the data 6, so 4,100 are needed. Twice that is 8,200, and the next
  // power of two is 16,384. The bytes checked below, the last of the old text and the last new
  // one, show that growing kept the contents.
  writer.writeByteList(Bytes(6, 7));  // 10 more bytes
  EXPECT_EQ(writer.capacity(), 16384u);
  ASSERT_EQ(writer.toBytes().size(), 4100u);
  EXPECT_EQ(writer.toBytes()[4089], 'x');
  EXPECT_EQ(writer.toBytes()[4099], 7);

  BinaryWriterImpl small(nullptr, 4);
  small.writeString(std::string(1000, 'y'));
  // Room for the count first (4 -> 8), then for the 1,000 bytes: 2 * 1,004 -> 2,048.
  EXPECT_EQ(small.capacity(), 2048u);
}

TEST(BinaryValue, EveryTruncationFailsWithUnexpectedEndOfData) {
  const Value value =
      List{ValueMap{{"k", IntList{1, 2}}},
           StringList{"ab", "c"},
           BoolList{true},
           DoubleList{2.5},
           Bytes{9},
           IntSet{4},
           "text",
           7,
           ValueSet{"s"},
           QormListPtr(std::make_shared<UnresolvedQormList>("box", std::vector<Key>{1, "two"}))};
  const auto bytes = encode(value);
  // Cut 0 is the empty input. The full length is left out, since that decodes. An exception of
  // another type is not caught here and fails the test too.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
    try {
      decode(prefix);
      ADD_FAILURE() << "no error at cut " << cut;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), "Unexpected end of data.") << cut;
    }
  }
}

TEST(BinaryValue, FixedSizeListsCheckTheirWholePayloadBeforeAnyItem) {
  // A count of 10 with three items left; the first item is NaN, which would fail differently if
  // it were decoded.
  const std::string nan = "00 00 00 00 00 00 F8 7F";
  // Ten doubles need 80 bytes and 24 are there; the ten booleans below need 10 bytes and have 3.
  const auto bytes = hex("06 0A 00 00 00 " + nan + " " + kOne + " " + kOne);
  EXPECT_THROW(decode(bytes), RangeError);
  EXPECT_THROW(decode(hex("08 0A 00 00 00 01 01 01")), RangeError);
}

TEST(BinaryValue, HugeCountsFailWithoutHugeAllocations) {
  for (const char* code : {"05", "06", "07", "08", "09", "0A", "0B", "0D", "13"}) {
    // The count reads as 4,294,967,295 with a single byte behind it. For 8-byte items, room
    // reserved from the count alone would be about 34 GB, so what is left in the data has to bound
    // it.
    EXPECT_THROW(decode(hex(std::string(code) + " FF FF FF FF 00")), RangeError) << code;
  }
  // Behind the count stand an empty box name and one whole integer key, 1, so the data run out
  // only after a readable start.
  EXPECT_THROW(decode(hex("0C FF FF FF FF 00 00 01 00 00 00")), RangeError);
}

TEST(BinaryValue, TypeIdWithoutAdapterFailsWithTheRepairAdvice) {
  // 16 is the id 22 in one byte. 15 is the escape for a two-byte id, low byte first: 2C 01 is
  // 0x012C, or 300.
  for (const char* bytes : {"16", "15 2C 01"}) {  // id 22 and id 300
    try {
      decode(hex(bytes));
      ADD_FAILURE() << bytes;
    } catch (const QormError& e) {
      const std::string id = std::string(bytes) == "16" ? "22" : "300";
      const std::string m = e.message();
      EXPECT_EQ(
          m.rfind("Cannot read value: no adapter is registered for type id " + id + ".\n\n", 0), 0u)
          << m;
      EXPECT_NE(m.find("\n\nA type id that was never used by this application means the box "
                       "file is damaged.\nSuch a record cannot be repaired automatically."),
                std::string::npos)
          << m;
    }
  }
}

TEST(BinaryValue, ExtendedEscapeOfABuiltInCodeDecodesDirectly) {
  // The escape 15 carries the id 3 as 03 00, then the boolean's payload 01, so this equals the
  // short form 03 01.
  EXPECT_EQ(decode(hex("15 03 00 01")), Value(true));
}

TEST(BinaryValue, ValueWithoutAdapterCannotBeWritten) {
  struct Unregistered {};
  try {
    encode(DateTime::utc(0));
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "Cannot write value: no adapter is registered for type DateTime.");
    EXPECT_STREQ(e.what(),
                 "QormError: Cannot write value: no adapter is registered for type DateTime.");
  }
  try {
    encode(Value(std::make_shared<Unregistered>()));
    ADD_FAILURE();
  } catch (const QormError& e) {
    // Only the type's name is looked for here, not the whole message.
    EXPECT_NE(e.message().find("Unregistered"), std::string::npos) << e.message();
  }
}

TEST(BinaryValue, MalformedUtf8IsAnErrorInEveryTextAndIsNeverWritten) {
  const char* cases[] = {"04 01 00 00 00 FF",                 // text
                         "04 02 00 00 00 C0 AF",              // overlong '/'
                         "04 03 00 00 00 ED A0 80",           // encoded surrogate
                         "09 01 00 00 00 01 00 00 00 80",     // text list
                         "0F 01 00 00 00 02 00 00 00 C3 28",  // text set
                         "0C 01 00 00 00 01 61 01 01 FE"};    // text key of a stored-object list
  // The lengths in these frames are right, so the error comes from the text itself and not from
  // data that end early.
  for (const char* c : cases) EXPECT_THROW(decode(hex(c)), FormatError) << c;
  EXPECT_THROW(encode(std::string("\xFF")), FormatError);
  EXPECT_THROW(encode(StringList{"ok", "\xC3"}), FormatError);
}

// The first byte that is not UTF-8 is found wherever it lies, also among the last few bytes of a
// text, which are read in one piece when they are ASCII, and in every lane of the steps that skip
// 64 and 16 ASCII bytes at once.
TEST(BinaryValue, TheFirstMalformedByteIsFoundAtAnyPosition) {
  // 160 is two steps of 64 and two of 16, so the bad byte passes through both kinds of step and
  // the tails between them.
  for (std::size_t size = 1; size <= 160; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, 'a');
      text[at] = '\xFF';
      ASSERT_EQ(findInvalidUtf8(text), at) << size << " at " << at;
      // A two-byte character cut off by the end of the text.
      std::string cut(size, 'a');
      cut[size - 1] = '\xC3';
      ASSERT_EQ(findInvalidUtf8(cut), size - 1) << size;
    }
    EXPECT_EQ(findInvalidUtf8(std::string(size, 'a')), std::string_view::npos) << size;
    // The two-byte character starts at offset size; with size 63 its first byte ends one block of
    // 64 and its second begins the next.
    EXPECT_EQ(findInvalidUtf8(std::string(size, 'a') + "\xC3\xA9"), std::string_view::npos) << size;
  }
}

TEST(BinaryValue, StoredObjectListRulesForKeysAndBoxNames) {
  try {
    // Box name "a", then a key of kind 02; integer keys are kind 00 and text keys kind 01.
    decode(hex("0C 01 00 00 00 01 61 02 00"));
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "Unsupported key type. Frame might be corrupted.");
  }
  // Box names are Latin-1: "é" is one byte, read back as the same character.
  auto latin = std::make_shared<UnresolvedQormList>("é", std::vector<Key>{});
  EXPECT_EQ(toHex(encode(QormListPtr(latin))), "0C 00 00 00 00 01 E9");
  EXPECT_EQ(decode(encode(QormListPtr(latin))).as<QormListPtr>()->boxName(), "é");
  // What a length byte of Latin-1 characters cannot hold is refused.
  for (const std::string& name : {std::string(256, 'a'), std::string("\xC4\x8D")}) {  // "č"
    auto list = std::make_shared<UnresolvedQormList>(name, std::vector<Key>{});
    EXPECT_THROW(encode(QormListPtr(list)), QormError) << name;
  }
  auto longest = std::make_shared<UnresolvedQormList>(std::string(255, 'a'), std::vector<Key>{});
  EXPECT_EQ(decode(encode(QormListPtr(longest))).as<QormListPtr>()->boxName().size(), 255u);
}

TEST(BinaryValue, NestingIsBoundedOnBothSides) {
  Value deep;
  for (int i = 0; i < kMaxValueDepth; ++i) deep = List{deep};
  // kMaxValueDepth lists around a null: one level too deep.
  EXPECT_THROW(encode(deep), QormError);
  Value fits;
  // The null inside counts as a level, so one list fewer is the deepest value that passes.
  for (int i = 0; i < kMaxValueDepth - 1; ++i) fits = List{fits};
  EXPECT_EQ(decode(encode(fits)), fits);

  std::string bytes;
  // Each piece is a list of one item, so the depth costs only five bytes a level. The reader has
  // to stop at its bound, not at the end of the stack.
  for (int i = 0; i < 100000; ++i) bytes += "0A 01 00 00 00 ";
  bytes += "00";
  EXPECT_THROW(decode(hex(bytes)), QormError);
}

TEST(BinaryValue, ReaderLimitBoundsEveryRead) {
  const auto bytes = hex("01 02 03 04 05");
  BinaryReaderImpl reader(bytes, nullptr);
  reader.limitAvailableBytes(2);
  EXPECT_EQ(reader.availableBytes(), 2u);
  // A failed read consumes nothing: the word after it still starts at the first byte, 01 02,
  // giving 0x0201. The skip that fails further down leaves the position alone in the same way.
  EXPECT_THROW(reader.readUint32(), RangeError);
  EXPECT_EQ(reader.readWord(), 0x0201);
  EXPECT_TRUE(reader.isExhausted());
  EXPECT_THROW(reader.readByte(), RangeError);
  // The limit of 2 is used up, so even one byte is too many, although three more lie in the buffer
  // until resetLimit.
  EXPECT_THROW(reader.limitAvailableBytes(1), RangeError);
  reader.resetLimit();
  EXPECT_EQ(reader.readByte(), 3);
  EXPECT_THROW(reader.skip(3), RangeError);
  EXPECT_EQ(reader.readWord(), 0x0504);
}

TEST(BinaryValue, RawWritersLayOutTheirBytes) {
  BinaryWriterImpl writer(nullptr);
  // Values too wide for the field keep their low bits: 0x1FF becomes FF and 0x12345 becomes 45 23.
  // The text written with false has no count, so the reader below must be told its length, 2.
  writer.writeByte(0x1FF);
  writer.writeWord(0x12345);
  writer.writeUint32(0xA1B2C3D4u);
  writer.writeInt32(-2);
  writer.writeString("ab", false);
  EXPECT_EQ(toHex(writer.toBytes()), "FF 45 23 D4 C3 B2 A1 FE FF FF FF 61 62");
  BinaryReaderImpl reader(writer.toBytes(), nullptr);
  EXPECT_EQ(reader.readByte(), 0xFF);
  EXPECT_EQ(reader.readWord(), 0x2345);
  EXPECT_EQ(reader.readUint32(), 0xA1B2C3D4u);
  EXPECT_EQ(reader.readInt32(), -2);
  EXPECT_EQ(reader.readString(2), "ab");
}

// A whole double keeps ".0", which tells 5.0 from the integer 5, and text prints without quotes.
// utc(1000) shows as .001 seconds, so its argument counts microseconds.
TEST(BinaryValue, ToStringShowsValuesAsFramesPrintThem) {
  EXPECT_EQ(toString(Value()), "null");
  EXPECT_EQ(toString(Value(5)), "5");
  EXPECT_EQ(toString(Value(5.0)), "5.0");
  EXPECT_EQ(toString(Value(0.1)), "0.1");
  EXPECT_EQ(toString(Value(1e21)), "1e+21");
  EXPECT_EQ(toString(Value(123456789.0)), "123456789.0");
  EXPECT_EQ(toString(Value(1e-7)), "1e-7");
  EXPECT_EQ(toString(Value(List{1, "a", true, ValueMap{{"k", 1.5}}})), "[1, a, true, {k: 1.5}]");
  EXPECT_EQ(toString(Value(IntSet{1, 2})), "{1, 2}");
  EXPECT_EQ(toString(Value(DateTime::utc(1000))), "1970-01-01 00:00:00.001Z");
}

}  // namespace
