// What the games read back from a stored result's metadata for their rows: each kind of value a
// row may hold (from this version, an older one or another device) under each reader.

#include <gtest/gtest.h>

#include <optional>

#include "screens/games/result_metadata.h"

namespace {

// Runs a table of metadata values through five readers, asking each for the key "n", and compares
// what comes back. A row holds the metadata and one expected answer per reader, with nullopt where
// the reader must find nothing; integerOrDash gives a dash there instead. The rows cover wrong
// types, a missing key and metadata that is not an object.
struct StoredValueRow {
  const char* what;
  Json metadata;
  std::optional<qint64> integer;
  std::optional<double> number;
  std::optional<qint64> rounded;
  std::optional<QString> text;
  const char* integerOrDash;
};

// The readers do not convert between types freely: an integer reads as text, but the text "12"
// does not read as a number, and true is not 1. Rounding goes half away from zero, 2.5 to 3 and
// -2.5 to -3, and gives nothing for 1e300, which no qint64 can hold.
TEST(StoredResult, EveryKindOfValueReadsAsEachReaderSays) {
  const StoredValueRow rows[] = {
      {"an integer", Json{{"n", 7}}, 7, 7.0, 7, QStringLiteral("7"), "7"},
      {"a negative integer", Json{{"n", -3}}, -3, -3.0, -3, QStringLiteral("-3"), "-3"},
      {"a fraction", Json{{"n", 2.5}}, std::nullopt, 2.5, 3, std::nullopt, "—"},
      {"a negative fraction", Json{{"n", -2.5}}, std::nullopt, -2.5, -3, std::nullopt, "—"},
      {"a number too large to round", Json{{"n", 1e300}}, std::nullopt, 1e300, std::nullopt,
       std::nullopt, "—"},
      {"a text", Json{{"n", "tank"}}, std::nullopt, std::nullopt, std::nullopt,
       QStringLiteral("tank"), "—"},
      {"a number written as text", Json{{"n", "12"}}, std::nullopt, std::nullopt, std::nullopt,
       QStringLiteral("12"), "—"},
      {"a boolean", Json{{"n", true}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "—"},
      {"a list", Json{{"n", Json::array({1, 2})}}, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "—"},
      {"null", Json{{"n", nullptr}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "—"},
      {"another key", Json{{"m", 7}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "—"},
      {"metadata that is no object", Json::array({7}), std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "—"},
  };
  for (const StoredValueRow& row : rows) {
    // Names the row in a failure, as all rows share the same checks.
    SCOPED_TRACE(row.what);
    EXPECT_EQ(stored_result::integer(row.metadata, "n"), row.integer);
    EXPECT_EQ(stored_result::number(row.metadata, "n"), row.number);
    EXPECT_EQ(stored_result::rounded(row.metadata, "n"), row.rounded);
    EXPECT_EQ(stored_result::text(row.metadata, "n"), row.text);
    EXPECT_EQ(stored_result::integerOrDash(row.metadata, "n"),
              QString::fromUtf8(row.integerOrDash));
  }
}

}  // namespace
