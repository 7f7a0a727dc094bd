// The report-problem screen (send button, attached log with its cut, removing it, what a submission
// files and sends), and the update banner staying hidden without an offer (its offers are in
// widgets/dashboard_update_banner_test).

#include "screens/diagnostics/report_problem_screen.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/secure_store/fake_secure_store.h"
#include "providers/update_provider.h"
#include "screens/screen_window_env.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "widgets/dashboard/dashboard_update_banner.h"

namespace {

using testing_support::runTask;
using testing_support::ScriptedReply;

// The screen on a page stack, with the application's report service over the real box store and
// a scripted server.
class ReportProblemSubmitTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  // The fake secure store goes in before the two init calls, so whatever they read from or write
  // to the store lands in the fake. The scripted server gets its reply before the API service is
  // built on its base URL, and the reporter is handed the service before a window opens, so a
  // screen pushed by a test finds a report service in place.
  void SetUp() override {
    SecureStore::install(&secure);
    runTask(database.init());
    runTask(deviceInfo.init());
    // The handler reads `answer` when a request arrives, not here, so a test changes the status by
    // assigning the field and needs no new handler.
    server.on("POST", kErrors,
              [this](const auto&) { return ScriptedReply::json(answer, Json::object()); });
    api = std::make_unique<ApiService>(&auth, &deviceInfo, server.baseUrl());
    // The service gets plain pointers to members of this fixture, which therefore have to outlive
    // it. The last argument is a coroutine giving the user id; its "42" comes back as nUserId in
    // the sent body.
    reports = std::make_unique<ErrorReportService>(
        api.get(), &database, &deviceInfo,
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("42"); });
    ErrorReporter::setService(reports.get());
    openWindow();
    // A page beneath the report screen gives it somewhere to return to: the test tells that the
    // screen closed by "/home" being the current location again.
    auto* home = new QWidget;
    navigator->push(home, QStringLiteral("/home"));
    showWindow();
  }
  // Undoes SetUp from the top down. The window closes while the services still exist, the global
  // reporter lets go of the service before that is destroyed, and the report service goes before
  // the API service it points to. The fake store is uninstalled last, after the boxes are closed.
  void TearDown() override {
    closeWindow();
    ErrorReporter::setService(nullptr);
    reports.reset();
    api.reset();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }

  const QString kErrors = QStringLiteral("/api/v2/errors");
  // Declared before `auth`, which takes its address on construction, so it is also destroyed after
  // it.
  FakeSecureStore secure;
  DatabaseService database;
  DeviceInfoService deviceInfo;
  AuthService auth{&secure};
  testing_support::ScriptedServer server;
  // HTTP status of the next reply, read by the handler at each request; set it before clicking
  // send.
  int answer = 201;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<ErrorReportService> reports;
};

}  // namespace

TEST(ReportProblemScreen, SendIsEnabledOnlyForAWrittenDescription) {
  ReportProblemScreen screen;
  struct Row {
    const char* text;
    bool enabled;
  };
  // Surrounding whitespace does not count: "   \n\t " has characters but leaves the button off,
  // while " x " turns it on.
  const Row rows[] = {{"", false}, {"   \n\t ", false}, {"Nejde odeslat", true}, {" x ", true}};
  for (const Row& row : rows) {
    screen.descriptionField()->setPlainText(QString::fromUtf8(row.text));
    EXPECT_EQ(screen.sendButton()->isEnabled(), row.enabled) << row.text;
  }
  // Text over the limit is cut, not refused: of 2500 characters exactly kMaxDescriptionChars stay
  // in the field.
  screen.descriptionField()->setPlainText(QString(2500, u'a'));
  EXPECT_EQ(screen.descriptionField()->toPlainText().size(),
            ReportProblemScreen::kMaxDescriptionChars);
  EXPECT_EQ(screen.technicalSection(), nullptr);  // no report service before start-up
}

TEST(ReportProblemScreen, ALongLogKeepsItsNewestPartAndCanBeRemoved) {
  // 99,997 times "o" plus "end" makes 100,000 characters, and the distinct ending shows which side
  // of the log survives the cut.
  QString text = QString(100'000 - 3, u'o') + QStringLiteral("end");
  ReportLogAttachment log(QStringLiteral("wear-log"), text);
  EXPECT_TRUE(log.text.startsWith(QStringLiteral("(…starší záznamy oříznuty…)\n")));
  // The limit of 65,536 applies to the kept log text; the marker comes on top of it, so the result
  // is longer than the limit by the marker's length.
  EXPECT_EQ(log.text.size(), ReportLogAttachment::kCutMarker.size() + 65'536);
  EXPECT_TRUE(log.text.endsWith(QStringLiteral("oend")));
  // A log of exactly 65,536 characters is still within the limit, so it stays whole and gets no
  // marker.
  EXPECT_EQ(ReportLogAttachment(QStringLiteral("a"), QString(65'536, u'x')).text.size(), 65'536);

  ReportProblemScreen screen(log);
  ASSERT_NE(screen.logSection(), nullptr);
  EXPECT_EQ(screen.removeLogButton()->toolTip(), QStringLiteral("Odebrat log"));
  // Removal takes effect within the click: both the attachment and its section are gone without
  // running the event loop.
  screen.removeLogButton()->click();
  EXPECT_FALSE(screen.attachment().has_value());
  EXPECT_EQ(screen.logSection(), nullptr);
}

// Nothing is called on the provider first, so this covers the banner's state straight after
// construction.
TEST(DashboardUpdateBanner, HiddenWithoutAnOffer) {
  UpdateProvider provider;
  DashboardUpdateBanner banner(&provider);
  EXPECT_TRUE(banner.isHidden());
}

// Sending files a manual report with the trimmed description and the attached log, thanks the user
// and closes the screen; a report the server does not take stays queued for the next sync, with
// the same thanks.
TEST_F(ReportProblemSubmitTest, SendingFilesTheReportThanksAndCloses) {
  // `storedAfter` is the total in the database, which the rows share, not what one row adds. The
  // row that leaves a report behind comes last, so the zeros before it hold.
  struct Row {
    const char* name;
    int answer;
    bool withLog;
    qsizetype storedAfter;
  };
  const Row rows[] = {
      {"accepted, with a log", 201, true, 0},
      {"accepted, without a log", 200, false, 0},
      {"refused: kept for the next sync", 500, true, 1},
  };
  int sent = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    answer = row.answer;
    std::optional<ReportLogAttachment> log;
    if (row.withLog)
      log = ReportLogAttachment(QStringLiteral("wear-log"), QStringLiteral("10:00 spojeno"));
    auto* screen = new ReportProblemScreen(log);
    navigator->push(screen, QStringLiteral("/home/report-problem"));
    ASSERT_NE(screen->technicalSection(), nullptr);  // the device info, now that a service exists
    screen->descriptionField()->setPlainText(QStringLiteral("  Hodinky se neozvou \n"));
    screen->sendButton()->click();
    // Checked right after the click, before events are processed, so a quick second click finds
    // the button already off.
    EXPECT_FALSE(screen->sendButton()->isEnabled());  // one submission only
    // From here on `screen` serves only as an address to compare, because a closed page may
    // already be deleted.
    ASSERT_TRUE(screen_test::waitFor([&] { return navigator->topPage() != screen; }));
    EXPECT_EQ(navigator->currentLocation(), QStringLiteral("/home"));
    EXPECT_EQ(snackBarText(), QStringLiteral("Děkujeme, hlášení bylo odesláno."));

    const QList<testing_support::RecordedRequest> requests = server.requestsTo("POST", kErrors);
    // The server's record grows over the rows, so the count must go 1, 2, 3. A refused report is
    // thus posted once, with no immediate second try.
    ASSERT_EQ(requests.size(), ++sent);
    const Json body = requests.last().json();
    EXPECT_EQ(body.at("sType"), "manual");
    EXPECT_EQ(body.at("sMessage"), "Uživatelské hlášení");
    EXPECT_EQ(body.at("sUserMessage"), "Hodinky se neozvou");
    EXPECT_EQ(body.at("bFatal"), false);
    EXPECT_EQ(body.at("nUserId"), "42");
    // The log's name travels as the context and its text as the stack trace. Without a log the
    // context falls back to "manual" and the stack trace key is left out, not sent empty.
    if (row.withLog) {
      EXPECT_EQ(body.at("sContext"), "wear-log");
      EXPECT_EQ(body.at("sStackTrace"), "10:00 spojeno");
    } else {
      EXPECT_EQ(body.at("sContext"), "manual");
      EXPECT_FALSE(body.contains("sStackTrace"));
    }
    EXPECT_EQ(database.getPendingErrorReports().size(), row.storedAfter);
  }
}
