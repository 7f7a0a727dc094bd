/*
 * Exercises the file log against real files in the application data directory, with a fixed clock
 * standing in for the system time. A log call only queues its line, so the tests wait on
 * pendingWrites() before they look at a file, then check it either as raw bytes or through read(),
 * which parses the ".1" generation and the current file into entries. Helpers plant files directly
 * where a test needs a starting state that logging alone would not give. The rest covers parsing
 * of single lines, the optional owner, and the two named logs.
 */
#include "services/diagnostics/file_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "support/run_task.h"
#include "utils/clock.h"

namespace {

using testing_support::runTask;

// Creates the directory as well, so that a test can plant a file before any log has written there.
QString supportPath(const QString& name) {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return QDir(dir).filePath(name);
}

// A file that cannot be opened reads as empty, so a missing log shows up as a failed content
// comparison.
QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test carries on.
void writeLogFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList events(const QList<FileLogEntry>& entries) {
  QStringList out;
  for (const FileLogEntry& entry : entries) out << entry.event;
  return out;
}

// Each test gets a new fixture, so its clock starts again at 1700000000123 and moves only when
// told to. The clock is installed by address, which is why TearDown has to uninstall it before the
// member is destroyed.
class FileLogTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&_clock); }
  void TearDown() override { Clock::install(nullptr); }
  FixedClock _clock{QDateTime::fromMSecsSinceEpoch(1700000000123)};
};

TEST_F(FileLogTest, WritesOneJsonLinePerCallWithTheCallTime) {
  FileLog log(QStringLiteral("test.log"));
  log.log(QStringLiteral("sync_start"), QStringLiteral("Připojeno \"ok\""));
  // Moving the clock between the calls gives them different stamps, 1700000000123 and
  // 1700000000128, so each line can be tied to its own call.
  _clock.advanceMs(5);
  log.log(QStringLiteral("tick"), {}, QStringLiteral("watch"));
  runTask(log.pendingWrites());

  EXPECT_EQ(
      readAll(supportPath(QStringLiteral("test.log"))),
      QByteArray("{\"ts\":1700000000123,\"src\":\"app\",\"event\":\"sync_start\","
                 "\"detail\":\"Připojeno \\\"ok\\\"\"}\n"
                 "{\"ts\":1700000000128,\"src\":\"watch\",\"event\":\"tick\",\"detail\":\"\"}\n"));

  const QList<FileLogEntry> entries = runTask(log.read());
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].time, QDateTime::fromMSecsSinceEpoch(1700000000123));
  // Checked separately because QDateTime equality compares the instant and would also accept a UTC
  // value.
  EXPECT_EQ(entries[0].time.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(entries[0].source, QStringLiteral("app"));
  EXPECT_EQ(entries[0].detail, QStringLiteral("Připojeno \"ok\""));
  EXPECT_EQ(entries[1].source, QStringLiteral("watch"));
}

TEST_F(FileLogTest, RotatesOnlyBeforeAWriteToAFileAlreadyPastTheLimit) {
  FileLog log(QStringLiteral("wear_debug.log"));
  ASSERT_EQ(log.maxBytes(), 262144);
  const QString current = supportPath(QStringLiteral("wear_debug.log"));
  const QString previous = current + QStringLiteral(".1");

  // A filler line of exactly the limit, and an old generation that must be replaced, not appended
  // to.
  QByteArray filler = FileLog::formatLine(1, QStringLiteral("app"), QStringLiteral("filler"), {});
  // formatLine adds no newline and ends in a quote and a brace, so inserting at size - 2 puts the
  // padding inside the detail text and keeps the JSON valid. Here the line is 49 bytes: 262144 -
  // 49 - 1 = 262094 bytes of padding make 262143, and the newline brings it to 262144.
  filler.insert(filler.size() - 2, QByteArray(262144 - filler.size() - 1, 'x'));
  filler += '\n';
  ASSERT_EQ(filler.size(), 262144);
  writeLogFile(current, filler);
  writeLogFile(previous, FileLog::formatLine(0, "app", "ancient", {}) + '\n');

  log.log(QStringLiteral("first"));  // exactly at the limit: appended
  runTask(log.pendingWrites());
  EXPECT_GT(QFileInfo(current).size(), 262144);
  // The old generation is read first, which keeps the entries in time order across the two files.
  EXPECT_EQ(events(runTask(log.read())), (QStringList{"ancient", "filler", "first"}));

  log.log(QStringLiteral("second"));  // past the limit: the current file moves to ".1" first
  runTask(log.pendingWrites());
  // The move replaced the old ".1" file, so "ancient" is gone, while "filler" and "first" are now
  // read from there.
  EXPECT_EQ(events(runTask(log.read())), (QStringList{"filler", "first", "second"}));
  EXPECT_TRUE(
      readAll(current).startsWith("{\"ts\":1700000000123,\"src\":\"app\",\"event\":\"second\""));
  // Only the start is compared, because the moved file also holds the "first" line after the
  // filler.
  EXPECT_TRUE(readAll(previous).startsWith(filler));
}

TEST_F(FileLogTest, WritesRunOneAfterAnotherInCallOrder) {
  // Shared with the worker threads, so a writer that outlives the test cannot touch freed state.
  struct Probe {
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
  };
  const auto probe = std::make_shared<Probe>();
  // Wraps the real writeLine so the test can observe overlap and inject failures. It picks its
  // behaviour from the quoted event name inside the formatted line.
  const FileLog::WriteStep step = [probe](const QString& path, const QByteArray& line, qint64 max) {
    // fetch_add returns the count before the increment, so anything but zero means another step is
    // still running.
    if (probe->running.fetch_add(1) != 0) probe->overlapped = true;
    // Holds the first write for 200 ms while the later calls queue up, which would expose a write
    // that did not wait its turn.
    if (line.contains("\"slow\"")) QThread::msleep(200);
    // For "broken" the && stops before writeLine, so nothing reaches the file and the step reports
    // false.
    const bool ok = !line.contains("\"broken\"") && FileLog::writeLine(path, line, max);
    // Must come before the throw. Otherwise the count would stay at one and the next step would be
    // reported as an overlap.
    probe->running.fetch_sub(1);
    if (line.contains("\"throws\"")) throw std::runtime_error("disk gone");
    return ok;
  };
  FileLog log(QStringLiteral("chain.log"), FileLog::kDefaultMaxBytes, step);

  log.log(QStringLiteral("slow"));
  log.log(QStringLiteral("broken"));  // a failed write drops that line only
  log.log(QStringLiteral("throws"));
  QStringList expected{QStringLiteral("slow")};
  for (int i = 0; i < 300; ++i) {
    // Each detail takes 100 bytes in UTF-8, two per character, so a line cut or mixed with another
    // would fail to parse below.
    log.log(QString::number(i), QString(50, u'ž'));
    expected << QString::number(i);
  }
  runTask(log.pendingWrites());
  runTask(log.pendingWrites());  // nothing queued: completes at once

  EXPECT_FALSE(probe->overlapped);
  // "throws" was written before its step failed; every line is whole and in call order.
  expected.insert(1, QStringLiteral("throws"));
  EXPECT_EQ(events(runTask(log.read())), expected);
  const QList<QByteArray> lines = readAll(log.currentPath()).split('\n');
  // The file ends in a newline, so split() yields one extra empty piece: 302 events give 303
  // pieces. The loop below leaves that last piece out.
  EXPECT_EQ(lines.size(), expected.size() + 1);
  for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
    EXPECT_TRUE(FileLogEntry::tryParse(line).has_value()) << line.toStdString();
  }
}

TEST_F(FileLogTest, ParsesLinesTolerantly) {
  // The defaults let a refused line state only its text and false.
  struct Case {
    const char* line;
    bool parses;
    qint64 ts = 0;
    const char* src = "";
    const char* event = "";
    const char* detail = "";
  };
  // A missing or null source or event becomes "?", and a missing detail becomes empty. Fractions
  // are cut toward zero, so 1999.9 gives 1999 and -1.5 gives -1. The timestamp limit is inclusive:
  // 8640000000000000 parses and one more does not. A value of the wrong type refuses the whole
  // line, not just that field.
  const Case cases[] = {
      {R"({"ts":1000,"src":"watch","event":"e","detail":"d"})", true, 1000, "watch", "e", "d"},
      {R"({"ts":1000})", true, 1000, "?", "?", ""},
      {R"({"detail":"d","event":"e","ts":-5})", true, -5, "?", "e", "d"},
      {R"({"ts":1999.9,"src":null,"event":"e"})", true, 1999, "?", "e", ""},
      {R"({"ts":-1.5,"event":"e"})", true, -1, "?", "e", ""},
      {R"({"ts":8640000000000000,"event":"max"})", true, 8640000000000000, "?", "max", ""},
      {R"({"ts":8640000000000001,"event":"past"})", false},
      {R"({"ts":1e300,"event":"huge"})", false},
      {R"({"ts":18446744073709551615})", false},
      {R"({"ts":"1000","event":"e"})", false},
      {R"({"src":"app","event":"e"})", false},
      {R"({"ts":1000,"src":1})", false},
      {R"({"ts":1000,"event":["e"]})", false},
      {R"({"ts":1000,"detail":false})", false},
      {R"([{"ts":1000}])", false},
      {"not json", false},
      {R"({"ts":1000,"event":"cut)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = FileLogEntry::tryParse(QString::fromUtf8(c.line));
    ASSERT_EQ(entry.has_value(), c.parses);
    if (!entry) continue;
    EXPECT_EQ(entry->time.toMSecsSinceEpoch(), c.ts);
    EXPECT_EQ(entry->source, QString::fromUtf8(c.src));
    EXPECT_EQ(entry->event, QString::fromUtf8(c.event));
    EXPECT_EQ(entry->detail, QString::fromUtf8(c.detail));
  }

  // The match is case-sensitive, so "Error" and "FAILED" do not count, while "kept_local" does
  // although it names no error.
  const std::pair<const char*, bool> errors[] = {
      {"sync_error", true}, {"upload_failed", true}, {"kept_local", true},
      {"Error", false},     {"FAILED", false},       {"sent", false},
  };
  for (const auto& [event, isError] : errors) {
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((FileLogEntry{{}, {}, QString::fromUtf8(event), {}}.isError()), isError) << event;
  }
}

TEST_F(FileLogTest, ALineCarriesItsOwnerWhenItHasOne) {
  const DataOwner owner{QStringLiteral("https://camp.test"), QStringLiteral("7")};
  const QByteArray line = FileLog::formatLine(1000, QStringLiteral("app"), QStringLiteral("e"),
                                              QStringLiteral("gameId=1 code=A"), owner);
  EXPECT_EQ(line, QByteArray(R"({"ts":1000,"src":"app","event":"e","detail":"gameId=1 code=A",)"
                             R"("owner":{"origin":"https://camp.test","userId":"7"}})"));
  EXPECT_EQ(FileLogEntry::tryParse(line)->owner, owner);
  // Without an owner the key is left out altogether, not written as null.
  EXPECT_EQ(FileLog::formatLine(1000, QStringLiteral("app"), QStringLiteral("e"), {}),
            QByteArray(R"({"ts":1000,"src":"app","event":"e","detail":""})"));

  struct Case {
    const char* line;
    bool parses;
    std::optional<DataOwner> owner;
  };
  // An absent owner and a null one both mean a line without an owner, but a present one needs both
  // parts as strings, so a numeric userId refuses the line.
  const Case cases[] = {
      {R"({"ts":1,"event":"e"})", true, std::nullopt},
      {R"({"ts":1,"event":"e","owner":null})", true, std::nullopt},
      {R"({"ts":1,"owner":{"origin":"o","userId":"8"}})", true,
       DataOwner{QStringLiteral("o"), QStringLiteral("8")}},
      // A line whose owner cannot be read is nobody's to show.
      {R"({"ts":1,"owner":"o|8"})", false, std::nullopt},
      {R"({"ts":1,"owner":{"origin":"o"}})", false, std::nullopt},
      {R"({"ts":1,"owner":{"origin":"o","userId":8}})", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = FileLogEntry::tryParse(QString::fromUtf8(c.line));
    ASSERT_EQ(entry.has_value(), c.parses);
    if (entry) {
      EXPECT_EQ(entry->owner, c.owner);
    }
  }
}

TEST_F(FileLogTest, ReadSkipsBadLinesAndClearRemovesBothGenerations) {
  FileLog log(QStringLiteral("qr_debug.log"));
  const QString current = supportPath(QStringLiteral("qr_debug.log"));
  // Three lines here yield no entry: plain text, an array and a blank one. The last ends in CRLF
  // and must still parse.
  writeLogFile(current + QStringLiteral(".1"),
               "{\"ts\":1,\"event\":\"a\"}\nnot json\n[1,2]\n\n{\"ts\":2,\"event\":\"b\"}\r\n");
  // The escaped bytes are the UTF-8 form of the letter expected below. The second line is cut off
  // mid-key, and the last has no newline yet still counts.
  writeLogFile(current,
               "{\"ts\":3,\"event\":\"c\",\"detail\":\"\xc5\xbe\"}\n{\"ts\":4,\"ev\n"
               "{\"ts\":5,\"event\":\"d\"}");
  const QList<FileLogEntry> entries = runTask(log.read());
  EXPECT_EQ(events(entries), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(entries[2].detail, QStringLiteral("ž"));

  runTask(log.clear());
  EXPECT_FALSE(QFileInfo::exists(current));
  EXPECT_FALSE(QFileInfo::exists(current + QStringLiteral(".1")));
  EXPECT_TRUE(runTask(log.read()).isEmpty());
  // Clearing must also complete when neither file exists.
  runTask(log.clear());  // nothing left to delete

  // The same log object has to recreate its file after a clear.
  log.log(QStringLiteral("after"));
  runTask(log.pendingWrites());
  EXPECT_EQ(events(runTask(log.read())), QStringList{"after"});
}

TEST_F(FileLogTest, WatchAndQrLogsWriteTheirOwnFiles) {
  WearLog::log(QStringLiteral("wear_message"), QStringLiteral("x"));
  QrLog::log(QStringLiteral("scan_failed"));
  runTask(WearLog::instance().pendingWrites());
  runTask(QrLog::instance().pendingWrites());

  EXPECT_EQ(WearLog::instance().maxBytes(), 262144);
  EXPECT_EQ(QrLog::instance().maxBytes(), 262144);
  EXPECT_TRUE(QFileInfo::exists(supportPath(QStringLiteral("wear_debug.log"))));
  // The single entry expected here requires that neither generation of this file holds earlier
  // lines.
  EXPECT_EQ(events(runTask(WearLog::read())), QStringList{"wear_message"});
  const QList<FileLogEntry> qr = runTask(QrLog::read());
  ASSERT_EQ(qr.size(), 1);
  EXPECT_TRUE(qr[0].isError());
  runTask(WearLog::clear());
  EXPECT_FALSE(QFileInfo::exists(supportPath(QStringLiteral("wear_debug.log"))));
}

}  // namespace
