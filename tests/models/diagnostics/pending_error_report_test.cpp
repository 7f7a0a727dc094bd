// The queued error report: its box form (round trip, the fatal default, damaged bytes) and the
// body the server receives.

#include "models/diagnostics/pending_error_report.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "models/qorm_for_qt.h"
#include "qorm/binary/binary_reader_impl.h"
#include "qorm/binary/binary_writer_impl.h"
#include "qorm/registry/type_registry_impl.h"

namespace {

// Writers and readers in this file share this registry, so a report is decoded by the same adapter
// that encoded it. The report adapter is added on top of the defaults, which serve the plain
// values inside it.
class Registry : public qorm::TypeRegistryImpl {
 public:
  Registry() {
    registerDefaultAdapters();
    registerAdapter(PendingErrorReportAdapter());
  }
};

// Built once on the first call and kept for the whole run, because writers and readers take its
// address and must not outlive it.
const Registry& registry() {
  static const Registry instance;
  return instance;
}

// Works on a heap copy of the report, so the caller's object stays as it was for the comparison
// after decoding.
std::vector<std::uint8_t> encode(const PendingErrorReport& report) {
  qorm::BinaryWriterImpl writer(&registry());
  writer.write(qorm::Value(std::make_shared<PendingErrorReport>(report)));
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

// Reads a single value from the start of the bytes. Exceptions from the reader or the adapter pass
// straight through, which the damage tests depend on.
std::shared_ptr<PendingErrorReport> decode(const std::vector<std::uint8_t>& bytes) {
  qorm::BinaryReaderImpl reader(bytes, &registry());
  return reader.read().recordAs<PendingErrorReport>();
}

struct ReportPair {
  int index;
  qorm::Value value;
};

// The type byte, a field count and the pairs as given.
std::vector<std::uint8_t> handMade(const std::vector<ReportPair>& pairs, int count) {
  qorm::BinaryWriterImpl writer(&registry());
  writer.writeByte(
      qorm::TypeRegistryImpl::calculateTypeId(PendingErrorReportAdapter::kTypeId, false));
  // Written as given and never checked against the number of pairs, so a caller can announce 11
  // fields and supply only 6.
  writer.writeByte(count);
  for (const ReportPair& pair : pairs) {
    writer.writeByte(pair.index);
    writer.write(pair.value);
  }
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

// Every optional is set and fatal is true, so a field lost on the way differs from its default.
// The 123 ms and the dash in the message would show a loss of precision or of UTF-8.
PendingErrorReport fullReport() {
  PendingErrorReport r;
  r.localId = QStringLiteral("1720000000000000-beef");
  r.createdAt = QDateTime(QDate(2024, 7, 15), QTime(10, 30, 5, 123));
  r.kind = QStringLiteral("caught");
  r.message = QStringLiteral("HTTP 500 GET /x — Internal");
  r.stackTrace = QStringLiteral("trace");
  r.context = QStringLiteral("api GET /x");
  r.userMessage = QStringLiteral("Nejde to");
  r.deviceInfo = QStringLiteral("Orvik/1.0.0+1 (Linux)");
  r.appVersion = QStringLiteral("1.0.0+1");
  r.userId = QStringLiteral("42");
  r.fatal = true;
  return r;
}

// The smallest record that still reads. Indexes 4, 5, 6, 9 and 10 are left out, and decoding
// accepts that.
std::vector<ReportPair> requiredPairs() {
  return {{0, qorm::Value(std::string("id"))},
          {1, qorm::Value(qorm::DateTime::fromMillisecondsSinceEpoch(1'720'000'000'000, true))},
          {2, qorm::Value(std::string("crash"))},
          {3, qorm::Value(std::string("boom"))},
          {7, qorm::Value(std::string("UA"))},
          {8, qorm::Value(std::string("unknown"))}};
}

}  // namespace

TEST(PendingErrorReport, BoxFormKeepsEveryFieldAndNulls) {
  const PendingErrorReport full = fullReport();
  PendingErrorReport sparse = full;
  sparse.stackTrace.reset();
  sparse.context.reset();
  sparse.userMessage.reset();
  sparse.userId.reset();
  sparse.fatal = false;
  for (const PendingErrorReport& original : {full, sparse}) {
    const auto back = decode(encode(original));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->localId, original.localId);
    EXPECT_EQ(back->createdAt, original.createdAt);
    EXPECT_EQ(back->kind, original.kind);
    EXPECT_EQ(back->message, original.message);
    EXPECT_EQ(back->stackTrace, original.stackTrace);
    EXPECT_EQ(back->context, original.context);
    EXPECT_EQ(back->userMessage, original.userMessage);
    EXPECT_EQ(back->deviceInfo, original.deviceInfo);
    EXPECT_EQ(back->appVersion, original.appVersion);
    EXPECT_EQ(back->userId, original.userId);
    EXPECT_EQ(back->fatal, original.fatal);
  }
  // The count byte announces all eleven fields, nulls included.
  const auto bytes = encode(sparse);
  // Byte 0 is the type byte, so the count sits at index 1, in the same layout that handMade
  // builds.
  EXPECT_EQ(bytes.at(1), 11);
}

TEST(PendingErrorReport, ReadingTakesFatalAsFalseAndFailsOnDamage) {
  std::vector<ReportPair> pairs = requiredPairs();
  auto withoutFatal = decode(handMade(pairs, static_cast<int>(pairs.size())));
  ASSERT_TRUE(withoutFatal);
  EXPECT_FALSE(withoutFatal->fatal);
  // An explicit null at index 10 must read like an absent one: fatal is false in both cases.
  pairs.push_back({10, qorm::Value()});
  EXPECT_FALSE(decode(handMade(pairs, static_cast<int>(pairs.size())))->fatal);

  // A required field missing.
  std::vector<ReportPair> noMessage = requiredPairs();
  // Position 3 holds index 3, the message. The announced count shrinks with the list to 5, so the
  // failure comes from the missing field and not from running out of bytes.
  noMessage.erase(noMessage.begin() + 3);
  EXPECT_THROW(decode(handMade(noMessage, static_cast<int>(noMessage.size()))), RecordTypeError);

  // More fields announced than the bytes hold.
  const std::vector<ReportPair> some = requiredPairs();
  // Caught by hand instead of with EXPECT_THROW because the text of the error is checked too. Six
  // pairs are present, so the reader runs dry looking for the seventh.
  try {
    decode(handMade(some, 11));
    FAIL() << "a short record was read";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Unexpected end of data.");
  }
}

TEST(PendingErrorReport, ServerFormInOrderWithoutAbsentMembers) {
  PendingErrorReport full = fullReport();
  // The same instant held in local time: the writer has to convert back to UTC to give
  // 10:30:05.123Z, whatever zone the machine uses.
  full.createdAt = QDateTime(QDate(2024, 7, 15), QTime(10, 30, 5, 123), Qt::UTC).toLocalTime();
  const std::string expected =
      R"x({"sType":"caught","sMessage":"HTTP 500 GET /x — Internal","sStackTrace":"trace",)x"
      R"x("sContext":"api GET /x","sUserMessage":"Nejde to",)x"
      R"x("dtCreatedAt":"2024-07-15T10:30:05.123Z","sDeviceInfo":"Orvik/1.0.0+1 (Linux)",)x"
      R"x("sAppVersion":"1.0.0+1","nUserId":"42","bFatal":true})x";
  EXPECT_EQ(full.toApiJson().dump(), expected);

  PendingErrorReport sparse = full;
  sparse.stackTrace.reset();
  sparse.context.reset();
  sparse.userMessage.reset();
  sparse.userId.reset();
  sparse.fatal = false;
  const Json body = sparse.toApiJson();
  for (const char* key : {"sStackTrace", "sContext", "sUserMessage", "nUserId"})
    EXPECT_FALSE(body.contains(key)) << key;
  // Unlike the four optional texts, a false flag is still sent.
  EXPECT_EQ(body.at("bFatal"), Json(false));
}

TEST(PendingErrorReport, LocalIdsAreMicrosecondsAndUnpaddedHex) {
  // Microseconds since 1970 have had 16 digits since 2001, and one to eight hex digits cover a
  // 32-bit number.
  const QRegularExpression form(QStringLiteral("^([0-9]{16,})-([0-9a-f]{1,8})$"));
  const QString first = PendingErrorReport::generateLocalId();
  const QString second = PendingErrorReport::generateLocalId();
  const auto match = form.match(first);
  ASSERT_TRUE(match.hasMatch()) << first.toStdString();
  // A lone "0" is allowed, but "0a" would mean the number was padded.
  EXPECT_FALSE(match.captured(2).size() > 1 && match.captured(2).startsWith(u'0'));
  const qint64 micros = match.captured(1).toLongLong();
  // Dividing by 1000 gives milliseconds, and the tolerance of 60,000 allows one minute between
  // making the id and this check.
  EXPECT_NEAR(static_cast<double>(micros) / 1000.0,
              static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 60'000.0);
  EXPECT_NE(first, second);
}
