/*
 * Pins how JSON is read, written and checked for the app. The reader tests parse small bodies with
 * the library and ask the json helpers for typed values, where an empty optional stands for
 * "nothing usable". The writing tests fix the exact bytes of a dump and the bounds of a shortened
 * one. The parsing tests hold json::parse to the library's parser and to the nesting limit, and
 * the last test in turn holds json::isObjectText to json::parse, so a change in what json::parse
 * accepts moves that expectation too.
 */
#include "utils/json.h"
#include "utils/json_shape.h"

#include <gtest/gtest.h>

namespace {

// One body for readInt and what it must give; std::nullopt means that neither key held a usable
// number.
struct IntCase {
  const char* name;
  const char* body;
  std::optional<qint64> expected;
};

class ReadIntTest : public ::testing::TestWithParam<IntCase> {};

// The keys are tried in the order given, so "id" counts only when "nId" is absent, null or
// unreadable. Fractions are cut towards zero: -7.9 gives -7, not -8.
TEST_P(ReadIntTest, AcceptsTheServersForms) {
  const Json object = Json::parse(GetParam().body);
  EXPECT_EQ(json::readInt(object, {"nId", "id"}), GetParam().expected) << GetParam().body;
}

// The largest 64-bit value must come through exactly, which a detour over double would spoil, as a
// double cannot hold 9223372036854775807. Numbers beyond that range give nothing instead of
// wrapping. The lambda at the end names each test after its case, so the names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadIntTest,
    ::testing::Values(IntCase{"Integer", R"({"nId": 7})", 7},
                      IntCase{"NegativeDoubleIsCut", R"({"nId": -7.9})", -7},
                      IntCase{"Text", R"({"nId": "12"})", 12},
                      IntCase{"DecimalText", R"({"nId": " 12.7 "})", 12},
                      IntCase{"AlternativeKey", R"({"id": 3})", 3},
                      IntCase{"NullFallsThrough", R"({"nId": null, "id": 4})", 4},
                      IntCase{"UnreadableFallsThrough", R"({"nId": "x", "id": 5})", 5},
                      IntCase{"BooleanIsNoNumber", R"({"nId": true})", std::nullopt},
                      IntCase{"HugeDouble", R"({"nId": 1e300})", std::nullopt},
                      IntCase{"HugeUnsigned", R"({"nId": 18446744073709551615})", std::nullopt},
                      IntCase{"Int64Max", R"({"nId": 9223372036854775807})", 9223372036854775807LL},
                      IntCase{"NotAnObject", R"([1])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReaders, DoublesBoolsAndTexts) {
  const Json o =
      Json::parse(R"({"f": "2.5", "g": 3, "n": "NaN", "b1": 1, "b2": "false", "b3": "yes",
                                 "s": 12, "t": "ahoj", "u": true})");
  EXPECT_EQ(json::readDouble(o, {"f"}), 2.5);
  EXPECT_EQ(json::readDouble(o, {"g"}), 3.0);
  // The text "NaN" would convert to a double, but it is not accepted as a value.
  EXPECT_EQ(json::readDouble(o, {"n"}), std::nullopt);
  EXPECT_EQ(json::readBool(o, {"b1"}), true);
  EXPECT_EQ(json::readBool(o, {"b2"}), false);
  // Only some forms count as a boolean: the number 1 and the text "false" are read, "yes" gives
  // nothing instead of a guessed false.
  EXPECT_EQ(json::readBool(o, {"b3"}), std::nullopt);
  EXPECT_EQ(json::readString(o, {"s"}), QStringLiteral("12"));
  EXPECT_EQ(json::readString(o, {"t"}), QStringLiteral("ahoj"));
  EXPECT_EQ(json::readString(o, {"u"}), QStringLiteral("true"));
  EXPECT_EQ(json::readString(o, {"missing"}), std::nullopt);
}

TEST(JsonReaders, DateTimes) {
  const Json o = Json::parse(R"({"z": "2024-07-01T10:00:00.250Z", "local": "2024-07-01 10:00:00",
                                 "ms": 0, "bad": "tomorrow"})");
  const auto z = json::readDateTime(o, {"z"});
  ASSERT_TRUE(z);
  EXPECT_EQ(z->toMSecsSinceEpoch(),
            QDateTime(QDate(2024, 7, 1), QTime(10, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
  const auto local = json::readDateTime(o, {"local"});
  ASSERT_TRUE(local);
  // A text without a zone is taken as local time, whereas the "Z" above fixes the instant in UTC.
  EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(local->time(), QTime(10, 0));
  // A number counts as milliseconds since the epoch, and 0 is a real instant, not a missing value.
  EXPECT_EQ(json::readDateTime(o, {"ms"}), QDateTime::fromMSecsSinceEpoch(0));
  EXPECT_EQ(json::readDateTime(o, {"bad"}), std::nullopt);
}

TEST(JsonWriting, UtcIsoAndNumberForms) {
  const QDateTime t(QDate(2024, 7, 1), QTime(12, 30, 5, 7), Qt::OffsetFromUTC, 2 * 3600);
  // The two-hour offset is taken off, 12:30 becoming 10:30, and the milliseconds keep three
  // digits, 7 being written as 007.
  EXPECT_EQ(json::toUtcIso(t), QStringLiteral("2024-07-01T10:30:05.007Z"));
  // The wire keeps key order and writes doubles as doubles.
  Json body;
  body["sNote"] = "x";
  body["fPoints"] = 5.0;
  // Added last and expected last: sorted keys would put "fPoints" first.
  body["nId"] = 2;
  EXPECT_EQ(json::dump(body), QByteArray(R"({"sNote":"x","fPoints":5.0,"nId":2})"));
}

TEST(JsonWriting, InvalidUtf8DoesNotThrow) {
  Json body;
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xff escape. That lone byte is no valid UTF-8 and comes out as U+FFFD, the three bytes ef bf
  // bd.
  body["s"] = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(json::dump(body), QByteArray("{\"s\":\"a\xef\xbf\xbd"
                                         "b\"}"));
  EXPECT_EQ(json::parse("{not json"), std::nullopt);
}

// The start of a value's text, as a log line takes it: the whole text when it fits, else its start
// without the rest written (a little past the limit at most: the last scalar or cut text).
TEST(JsonWriting, TheStartOfADumpIsTheDumpsStart) {
  Json many = Json::array();
  for (int n = 0; n < 100000; ++n) many.push_back(Json{{"nId", n}, {"sName", "Tábor"}});
  const std::string longText(200000, 'x');
  // With `whole` set, the dump must fit within `max` bytes and come back complete. The limit is
  // inclusive: [12345] is 7 bytes long and fits a limit of 7.
  struct Row {
    const char* name;
    Json value;
    qsizetype max;
    bool whole;
  };
  const std::vector<Row> rows = {
      {"scalar", Json(2.5), 10, true},
      {"escapes and letters", Json{{"s\"\n", "č\u0001"}, {"a", Json::array({1, nullptr, true})}},
       100, true},
      {"empty containers", Json{{"o", Json::object()}, {"a", Json::array()}}, 100, true},
      {"exactly the limit", Json::array({12345}), 7, true},
      {"many rows", many, 1000, false},
      {"one long text", Json{{"s", longText}}, 1000, false},
      {"a long key", Json{{longText, 1}}, 1000, false},
      {"deep", Json::array({Json::array({Json::array({longText})})}), 50, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray full = json::dump(row.value);
    // Starts as the opposite of the expected answer, so the check fails if dumpStart leaves the
    // flag unwritten.
    bool whole = !row.whole;
    const QByteArray start = json::dumpStart(row.value, row.max, &whole);
    EXPECT_EQ(whole, row.whole);
    if (row.whole) {
      EXPECT_EQ(start, full);
      continue;
    }
    // Only the first `max` bytes are compared, as the result may run a little past the limit.
    EXPECT_TRUE(full.startsWith(start.left(row.max)));
    EXPECT_GE(start.size(), row.max);
    // The slack of 64 bytes shows that the work stops early: a text of 200000 letters must not be
    // written out whole.
    EXPECT_LE(start.size(), row.max + 64);
  }
}

TEST(JsonParsing, ValuesNestedBeyondTheLimitAreRefusedBeforeAnyIsBuilt) {
  // Arrays and objects alternate, so both kinds count towards the depth: a depth of 3 gives
  // [{"k":[1]}]. The closing loop runs backwards to mirror the opening one.
  const auto nested = [](int depth, const char* inner = "1") {
    QByteArray text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
    text += inner;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
    return text;
  };
  // Preset to the other error, so that the check below proves the parser wrote it.
  json::ParseError error = json::ParseError::invalid;
  // What a hostile server sends: the encoder, or any reader walking it, would exhaust the stack.
  EXPECT_EQ(json::parse(nested(100000), &error), std::nullopt);
  EXPECT_EQ(error, json::ParseError::tooDeep);
  // The limit itself is still accepted and one level more is refused; the value at the limit must
  // also survive being written and read again.
  EXPECT_EQ(json::parse(nested(json::kMaxDepth + 1)), std::nullopt);
  const std::optional<Json> deepest = json::parse(nested(json::kMaxDepth));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(json::parse(json::dump(*deepest)), deepest);

  // Brackets inside texts, escaped quotes among them, are no nesting.
  const QByteArray brackets = "[\"" + QByteArray(500, '[') + "\\\"{{{\"]";
  const std::optional<Json> text = json::parse(brackets);
  ASSERT_TRUE(text);
  // 500 brackets, one unescaped quote and three braces make 504.
  EXPECT_EQ((*text)[0].get<std::string>().size(), 504u);
  // Closing brackets inside a text must not lower the count either, even at the deepest level
  // allowed.
  EXPECT_TRUE(json::parse(nested(json::kMaxDepth, "\"]]]]}}}\"")));

  error = json::ParseError::tooDeep;
  EXPECT_EQ(json::parse("[1,", &error), std::nullopt);
  EXPECT_EQ(error, json::ParseError::invalid);
}

// The reader builds its values itself; each must be the value the library's own parser makes of
// the same text: the members in the text's order, a repeated key in its first place with its last
// value, numbers of every kind, and nothing for text that is not JSON.
TEST(JsonParsing, BuildsWhatTheLibraryBuilds) {
  const char* texts[] = {
      R"({"z": 1, "a": {"y": [1, 2.5, -3, 18446744073709551615, true, null, "x"], "b": {}}, "m": []})",
      R"({"k": 1, "j": 2, "k": {"again": [3]}})",
      R"([{"nId": 7, "persons": [{"nId": 1, "sName": "\u010cest"}, {"nId": 2}]}, [], [[]], ""])",
      R"("just a text")",
      "42",
      "-0.5e3",
      "null",
      " { } ",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<Json> ours = json::parse(QByteArray(text));
    ASSERT_TRUE(ours);
    const Json theirs = Json::parse(text);
    EXPECT_EQ(*ours, theirs);
    // Equal values may still be written differently, such as 1 and 1.0, so the written forms are
    // compared as well.
    EXPECT_EQ(json::dump(*ours), json::dump(theirs));
  }
  // Text after a complete value is an error, as in "[1] [2]", and so is a number too large for a
  // double, which must not turn into infinity.
  for (const char* broken : {"", "{\"a\": 1,}", "[1] [2]", "{\"a\" 1}", "[\"open", "1e99999"}) {
    SCOPED_TRACE(broken);
    json::ParseError error = json::ParseError::tooDeep;
    EXPECT_EQ(json::parse(QByteArray(broken), &error), std::nullopt);
    EXPECT_EQ(error, json::ParseError::invalid);
  }
}

}  // namespace

namespace json_shape_test {

// The answer check of a sent record reads a body without building it; it must say of each text
// what the full parser says of it: yes for a well-formed object (within the nesting limit) and no
// for anything else, however near to JSON the text comes.
TEST(JsonShape, ObjectTextAgreesWithTheParser) {
  // Uses objects alone, since the outermost value must be an object for the answer to be yes; the
  // limit and one level beyond it are both tried below.
  const auto nested = [](int depth) {
    QByteArray text;
    for (int i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  // No expected answer stands beside the texts, because the parser supplies it. The last one is
  // given its length, 8, so that the zero byte after the closing brace belongs to the text.
  const QByteArray texts[] = {
      R"({"nId": 12, "sNote": "Pomoc p\u0159i stavb\u011b", "fPoints": 1.5, "persons": [1, 2]})",
      "{\"sNote\": \"Pomoc při stavbě stanu\", \"emoji\": \"\xF0\x9F\x98\x80\"}",
      " \t\r\n{ } \n",
      R"({"a": {"b": [[], {}, [{"c": null}]]}, "t": true, "f": false})",
      R"({"n": [0, -0, 10, -12.25, 0.5, 18446744073709551615, 99999999999999999999999]})",
      R"({"e": [1e5, 1E-3, -2.5e+10]})",
      R"({"big": 1e400})",
      "{\"long\": 1" + QByteArray(400, '0') + "}",
      R"({"esc": "\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00"})",
      R"({"lone": "\uD800"})",
      R"({"low": "\uDC00x"})",
      R"({"bad": "\u12G4"})",
      R"({"bad": "\x"})",
      "{\"ctl\": \"a\x01\"}",
      "{\"del\": \"a\x7f\"}",
      "{\"overlong\": \"\xC0\x80\"}",
      "{\"surrogate\": \"\xED\xA0\x80\"}",
      "{\"beyond\": \"\xF4\x90\x80\x80\"}",
      "{\"cut\": \"\xE2\x82\"}",
      "{\"stray\": \"\x80\"}",
      "\xEF\xBB\xBF{\"bom\": 1}",
      R"({"a": 1,})",
      R"({"a" 1})",
      R"({a: 1})",
      R"({"a": 01})",
      R"({"a": 1.})",
      R"({"a": .5})",
      R"({"a": +1})",
      R"({"a": -})",
      R"({"a": 1e})",
      R"({"a": tru})",
      R"({"a": nul})",
      R"({"a": [1, 2,]})",
      R"({"a": 1} x)",
      R"({"a": 1}{})",
      "{\"a\": 1}\f",
      R"({"a": "open)",
      R"({"a": [1, 2})",
      "{",
      "",
      "   ",
      "[]",
      R"("text")",
      "42",
      "null",
      nested(json::kMaxDepth),
      nested(json::kMaxDepth + 1),
      QByteArray("{\"a\":1}\0", 8),
  };
  for (const QByteArray& text : texts) {
    const std::optional<Json> parsed = json::parse(text);
    // False covers both a refused text and a well-formed value of another kind, such as [] or 42.
    EXPECT_EQ(json::isObjectText(text), parsed && parsed->is_object()) << text.toStdString();
  }
}

}  // namespace json_shape_test
