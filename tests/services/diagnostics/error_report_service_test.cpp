// Error reports through the real box store and a scripted server: which failures are held back
// (map-tile hosts, duplicates within 30 s), the cap of 50 stored reports, deletion once the server
// accepts, the stack text with the server's answer, the resend of stored reports, and the front
// that drops everything until start-up hands it the service.

#include "services/diagnostics/error_report_service.h"

#include <gtest/gtest.h>

#include <QTest>

#include "models/diagnostics/pending_error_report.h"
#include "models/qorm_for_qt.h"
#include "platform/http/http_types.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "utils/clock.h"

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

namespace {

// The fixed "now" of these tests. Time stands still unless a test moves the clock, so reports made
// one after another fall within the duplicate limit.
const QDateTime kReportStart(QDate(2024, 7, 15), QTime(10, 0, 0));

std::exception_ptr failure(const char* text) {
  return std::make_exception_ptr(std::runtime_error(text));
}

// Builds the failure of a request that was answered with an error status. `body` is the parsed
// answer and `bytes` the raw one, so a row can give them different spacing or leave the raw one
// out.
http::RequestFailure serverFailure(int status, Json body, QByteArray bytes = {}) {
  http::RequestOptions request;
  request.method = "GET";
  request.path = QStringLiteral("/api/v2/events");
  http::HttpResponse response;
  response.statusCode = status;
  response.data = std::move(body);
  response.bytes = std::move(bytes);
  return http::RequestFailure(request, response, http::FailureKind::badResponse,
                              QStringLiteral("status %1").arg(status));
}

using testing_support::closeAllBoxes;

// Joins the real report service and database to a scripted server, a fixed clock and a fake secure
// store. Tests steer the server through `answer` and read the result from stored() and sent().
class ErrorReportServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store and the clock are process-wide, so they are installed before the init calls that
    // may use them, and removed in TearDown() before the members they point to are destroyed.
    SecureStore::install(&secure);
    Clock::install(&clock);
    runTask(database.init());
    runTask(deviceInfo.init());
    // The handler reads `answer` at each request, so a test changes the server's reply just by
    // assigning to it.
    server.on("POST", QStringLiteral("/api/v2/errors"), [this](const auto&) {
      return ScriptedReply::json(answer, Json{{"data", {{"nId", 1}}}});
    });
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    // The last argument supplies the user id, which comes back as nUserId in the sent body.
    service = std::make_unique<ErrorReportService>(
        api.get(), &database, &deviceInfo,
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("42"); });
  }
  void TearDown() override {
    // The order matters: the front lets go of the service before it is deleted, and the service
    // goes before the API object it points to.
    ErrorReporter::setService(nullptr);
    service.reset();
    api.reset();
    closeAllBoxes();
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  // Waits until the report is finished, send attempt included, so stored() and sent() can be
  // checked on the next line.
  void report(const char* message, ErrorKind kind = ErrorKind::caught,
              const char* context = "sync") {
    runTask(service->report(QString::fromLatin1(context), failure(message), QString(), kind,
                            ErrorReportService::ReportOptions{}));
  }
  int sent() const { return server.count("POST", QStringLiteral("/api/v2/errors")); }
  qsizetype stored() const { return database.getPendingErrorReports().size(); }

  FakeSecureStore secure;
  FixedClock clock{kReportStart};
  DatabaseService database;
  DeviceInfoService deviceInfo;
  AuthService auth{&secure};
  ScriptedServer server;
  int answer = 201;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<ErrorReportService> service;
};

}  // namespace

TEST_F(ErrorReportServiceTest, SendsTheStoredReportAndDeletesItOnlyWhenAccepted) {
  struct Row {
    int status;
    qsizetype storedAfter;
  };
  // Only 200 and 201 count as accepted. 202 is a success status in HTTP, yet the report stays
  // stored.
  const Row rows[] = {{200, 0}, {201, 0}, {202, 1}, {400, 1}, {500, 1}};
  int n = 0;
  for (const Row& row : rows) {
    answer = row.status;
    // Removes what a refused row left behind. Otherwise the 400 row would find the report of the
    // 202 row as well and count 2.
    for (const auto& old : database.getPendingErrorReports())
      runTask(database.deletePendingErrorReport(old->localId));
    // The number makes each message different. With the clock standing still, equal ones would be
    // held back as duplicates.
    report(QByteArray("failure ").append(QByteArray::number(++n)).constData());
    EXPECT_EQ(stored(), row.storedAfter) << row.status;
  }
  // One send per row: making a new report does not resend the older ones.
  EXPECT_EQ(sent(), 5);

  // What reached the server is the stored record's server form.
  const Json body = server.requestsTo("POST", QStringLiteral("/api/v2/errors")).last().json();
  EXPECT_EQ(body.at("sType"), "caught");
  EXPECT_EQ(body.at("sMessage"), "failure 5");
  EXPECT_EQ(body.at("sContext"), "sync");
  EXPECT_EQ(body.at("nUserId"), "42");
  EXPECT_EQ(body.at("sDeviceInfo"), deviceInfo.userAgent().toStdString());
  EXPECT_EQ(body.at("bFatal"), false);
  // No stack was given and the failure carries no server answer, so the key is left out, not sent
  // empty.
  EXPECT_FALSE(body.contains("sStackTrace"));
}

TEST_F(ErrorReportServiceTest, HoldsBackDuplicatesForThirtySecondsFromTheFirst) {
  answer = 500;  // kept stored, so the box shows every report made
  struct Step {
    qint64 atMs;
    ErrorKind kind;
    const char* context;
    qsizetype storedAfter;
  };
  // `atMs` counts from kReportStart, not from the step before, and `storedAfter` is a running
  // total. The message is the same in each step, so only kind, context and time decide. The two
  // manual rows set the clock back to 10 s.
  const Step steps[] = {
      {0, ErrorKind::caught, "sync", 1},       // first
      {10'000, ErrorKind::caught, "sync", 1},  // a duplicate
      {10'000, ErrorKind::crash, "sync", 2},   // another kind is another report
      {10'000, ErrorKind::caught, "zone", 3},  // another context too
      {30'000, ErrorKind::caught, "sync", 3},  // exactly 30 s after the first still counts
      {31'000, ErrorKind::caught, "sync", 4},  // then once more
      {50'000, ErrorKind::caught, "sync",
       4},  // the dropped ones did not renew it: 19 s after the last
      {10'000, ErrorKind::manual, "manual", 5},
      {10'000, ErrorKind::manual, "manual", 6},  // manual reports are never duplicates
  };
  for (const Step& step : steps) {
    clock.set(kReportStart.addMSecs(step.atMs));
    report("HTTP 500 GET /x — down", step.kind, step.context);
    EXPECT_EQ(stored(), step.storedAfter)
        << step.atMs << " " << errorKindText(step.kind).toStdString() << " " << step.context;
  }
}

TEST_F(ErrorReportServiceTest, MapTileFailuresAreDroppedUnlessTheUserReportsThem) {
  for (const QString& host : ErrorReportService::mapTileHosts()) {
    // The "a." in front makes the host a subdomain, so the check has to match more than the bare
    // host name.
    const QByteArray message = "Chyba připojení — GET https://a." + host.toLatin1() + "/1/2/3.png";
    report(message.constData(), ErrorKind::caught, "api GET /tiles");
    report(message.constData(), ErrorKind::crash, "zone");
  }
  // Dropped reports are not stored either, so a later flush has nothing to send.
  EXPECT_EQ(stored(), 0);
  EXPECT_EQ(sent(), 0);
  report("GET https://tile.openstreetmap.org/1/2/3.png failed", ErrorKind::manual, "manual");
  EXPECT_EQ(sent(), 1);
  // A host that merely resembles one stays reported.
  report("GET https://tile.example.org/1.png failed");
  EXPECT_EQ(sent(), 2);
}

TEST_F(ErrorReportServiceTest, KeepsAtMostFiftyDroppingTheOldest) {
  answer = 500;
  // The records are written straight to the database, past the service. The cap is therefore put
  // to work by the single report() below.
  for (int i = 0; i < 60; ++i) {
    auto record = std::make_shared<PendingErrorReport>();
    // Key order differs from age order, so the cap must sort by time.
    record->localId = QStringLiteral("id-%1").arg(59 - i, 2, 10, QLatin1Char('0'));
    // Record 0 is the oldest, an hour before the clock's time, and each next one is a second
    // younger. Its key is "id-59" while record 59 has "id-00", so dropping by key order would
    // remove the wrong end.
    record->createdAt = kReportStart.addSecs(-3600 + i);
    record->kind = QStringLiteral("caught");
    record->message = QStringLiteral("old %1").arg(i);
    record->deviceInfo = QStringLiteral("UA");
    record->appVersion = QStringLiteral("unknown");
    runTask(database.savePendingErrorReport(record));
  }
  report("new one");
  const auto left = database.getPendingErrorReports();
  ASSERT_EQ(left.size(), 50);
  QStringList messages;
  for (const auto& record : left) messages << record->message;
  // 60 old records and one new make 61, so 11 must go to leave 50: numbers 0 to 10.
  for (int i = 0; i < 11; ++i)
    EXPECT_FALSE(messages.contains(QStringLiteral("old %1").arg(i))) << i;
  EXPECT_TRUE(messages.contains(QStringLiteral("old 11")));
  EXPECT_TRUE(messages.contains(QStringLiteral("new one")));
}

TEST_F(ErrorReportServiceTest, FlushPendingSendsEachStoredReportOnce) {
  answer = 500;
  // Three different messages, so that none is held back as a duplicate. Each has already been sent
  // and refused once.
  report("first");
  report("second");
  report("third");
  ASSERT_EQ(stored(), 3);
  // The server accepts the next two and refuses the third.
  int calls = 0;
  // Replaces the fixture's handler. `calls` counts from here on, while sent() would include the
  // three refused sends.
  server.on("POST", QStringLiteral("/api/v2/errors"), [&calls](const auto&) {
    return ScriptedReply::json(++calls <= 2 ? 201 : 503, Json::object());
  });
  runTask(service->flushPending());
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(stored(), 1);
  runTask(service->flushPending());
  // Just one more call: the two accepted reports were deleted, and the refused one was kept and
  // tried again.
  EXPECT_EQ(calls, 4);
}

TEST_F(ErrorReportServiceTest, AFlushWhileAReportIsOnItsWayDoesNotSendItAgain) {
  // The sync run flushes the stored reports while the send of one just made is unanswered.
  bool release = false;
  server.on("POST", QStringLiteral("/api/v2/errors"), [this, &release](const auto&) {
    ScriptedReply reply = ScriptedReply::json(answer, Json{{"data", {{"nId", 1}}}});
    // Holds the answer back until `release` is set, which keeps the first send open for as long as
    // the test needs.
    reply.readyWhen = [&release] { return release; };
    return reply;
  });
  QCoro::Task<void> first =
      service->report(QStringLiteral("sync"), failure("on its way"), QString(), ErrorKind::caught,
                      ErrorReportService::ReportOptions{});
  // The flush must start after the request has reached the server, or it would not overlap with
  // the send.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent() == 1; }));
  QCoro::Task<void> flush = service->flushPending();
  // Set before the tasks are waited for, because the first report cannot finish while its answer
  // is held back. It stays true, so later answers come at once.
  release = true;
  runTask(std::move(flush));
  runTask(std::move(first));
  EXPECT_EQ(sent(), 1);
  EXPECT_EQ(stored(), 0);
  // Refused, it is sent again by the next flush.
  answer = 500;
  report("refused");
  runTask(service->flushPending());
  // One send from the first part, one for the refused report and one for its resend by the flush.
  EXPECT_EQ(sent(), 3);
  EXPECT_EQ(stored(), 1);
}

TEST_F(ErrorReportServiceTest, StackTextCarriesTheServerAnswer) {
  struct Row {
    const char* label;
    std::exception_ptr error;
    QString stack;
    std::optional<QString> expected;
  };
  // The JSON answer is written out again in compact form, so the space in the raw bytes is gone,
  // while a text answer appears without quotes. An empty answer still gets its heading. Without a
  // response the stack passes through unchanged, and with neither there is no text at all.
  const Row rows[] = {
      {"json body and trace",
       std::make_exception_ptr(serverFailure(500, Json{{"error", "x"}}, R"({"error": "x"})")),
       QStringLiteral("#0 main"),
       QStringLiteral(
           "--- Server response (HTTP 500) ---\n{\"error\":\"x\"}\n--- Stack trace ---\n#0 main")},
      {"text body, no trace",
       std::make_exception_ptr(serverFailure(502, Json("Bad gateway"), "Bad gateway")), QString(),
       QStringLiteral("--- Server response (HTTP 502) ---\nBad gateway")},
      {"empty body", std::make_exception_ptr(serverFailure(500, Json())), QString(),
       QStringLiteral("--- Server response (HTTP 500) ---\n")},
      {"no response", failure("plain"), QStringLiteral("#0 f"), QStringLiteral("#0 f")},
      {"nothing", failure("plain"), QString(), std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ErrorReportService::stackText(row.error, row.stack), row.expected) << row.label;
  }

  // The same text must also arrive through a full report. This failure has no raw bytes, so the
  // parsed body alone is enough to produce it.
  runTask(service->report(QStringLiteral("api GET /api/v2/events"),
                          std::make_exception_ptr(serverFailure(500, Json{{"error", "x"}})),
                          QStringLiteral("#0 main"), ErrorKind::caught,
                          ErrorReportService::ReportOptions{}));
  const Json body = server.requestsTo("POST", QStringLiteral("/api/v2/errors")).last().json();
  EXPECT_EQ(body.at("sStackTrace"),
            "--- Server response (HTTP 500) ---\n{\"error\":\"x\"}\n--- Stack trace ---\n#0 main");
  // The message is put together from the status, the method, the path and the "error" field of the
  // answer.
  EXPECT_EQ(body.at("sMessage"), "HTTP 500 GET /api/v2/events — x");
}

TEST_F(ErrorReportServiceTest, TheFrontDropsReportsUntilStartUpHandsItTheService) {
  ErrorReporter::report(QStringLiteral("zone"), failure("during start-up"), QString(),
                        ErrorKind::crash, true);
  // The front returns nothing to wait for, so the test gives a wrongly started send some time to
  // show up.
  QTest::qWait(50);
  EXPECT_EQ(stored(), 0);
  EXPECT_EQ(sent(), 0);

  ErrorReporter::setService(service.get());
  ErrorReporter::report(QStringLiteral("zone"), failure("after start-up"), QString(),
                        ErrorKind::crash, true);
  // The report runs on in the background after the call, so the test waits for the request to
  // arrive, for at most 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([this] { return sent() == 1; }, 10000));
  const Json body = server.requests().last().json();
  EXPECT_EQ(body.at("sMessage"), "after start-up");
  EXPECT_EQ(body.at("bFatal"), true);
}

TEST_F(ErrorReportServiceTest, AReportBeforeTheDeviceIsKnownIsLostQuietly) {
  // init() is not called on this one, so its userAgent() would throw. The service must turn that
  // into an empty device text and give up the report without an exception, a stored record or a
  // request.
  DeviceInfoService unread;
  ErrorReportService early(api.get(), &database, &unread, {});
  EXPECT_EQ(early.deviceInfo(), QString());
  EXPECT_NO_THROW(
      runTask(early.report(QStringLiteral("zone"), failure("early"), QString(), ErrorKind::crash,
                           {.fatal = true, .userMessage = std::nullopt})));
  EXPECT_EQ(stored(), 0);
  EXPECT_EQ(sent(), 0);
}
