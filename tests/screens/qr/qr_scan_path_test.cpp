// The scan road on its own, with steps of the test's: a step that throws must not leave the road
// busy, or every later code would wait behind it and none would go.

#include "screens/qr/qr_scan_path.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "services/auth/data_owners.h"
#include "services/diagnostics/file_log.h"
#include "support/run_task.h"

namespace qr_scan_path_test {

using testing_support::runTask;

// The scan is accepted, so the throw comes from the last step, after the code was sent. The
// exception must reach the caller of `submit()`, and the road must still be free for the second
// code.
TEST(QrScanPath, ASheetThatCannotBeShownFreesTheRoadForTheNextCode) {
  // Captured by reference, so the same road can be given a working sheet later.
  bool sheetFails = true;
  QStringList sent;
  QrScanPath::Steps steps;
  steps.scan = [&sent](QString code) -> QCoro::Task<std::optional<QrScanResult>> {
    sent << code;
    QrScanResult accepted;
    accepted.bAccepted = true;
    co_return accepted;
  };
  steps.showResult = [&sheetFails](QrScanResult) -> QCoro::Task<void> {
    if (sheetFails) throw std::runtime_error("the sheet has no page to open on");
    co_return;
  };
  QrScanPath road(7, QrScanPath::WhileBusy::waitInLine, steps);
  int busyChanges = 0;
  QObject::connect(&road, &QrScanPath::busyChanged, [&busyChanges](bool) { ++busyChanges; });

  EXPECT_THROW(runTask(road.submit(QStringLiteral("TYM-1"))), std::runtime_error);
  EXPECT_FALSE(road.isBusy());
  EXPECT_TRUE(road.waiting().isEmpty());
  // Counts both edges: a road that never became busy would also end up free, but with no changes.
  EXPECT_EQ(busyChanges, 2) << "busy, then free again";

  sheetFails = false;
  EXPECT_EQ(runTask(road.submit(QStringLiteral("TYM-2"))), QrScanPath::Outcome::answered);
  // The first code appears once: its failed sheet does not cause it to be sent again.
  EXPECT_EQ(sent, (QStringList{QStringLiteral("TYM-1"), QStringLiteral("TYM-2")}));
  EXPECT_FALSE(road.isBusy());
}

// Both the scan and the offline step fail after the account has changed, so two log lines are
// written while petr is signed in. Each must still carry jana, who started the scan.
TEST(QrScanPath, ItsLogLinesAreTheScanningAccountsWhoeverIsSignedInAfterTheWait) {
  const DataOwner jana{QStringLiteral("https://camp.test"), QStringLiteral("7")};
  const DataOwner petr{QStringLiteral("https://camp.test"), QStringLiteral("8")};
  QObject signedInState;
  std::optional<DataOwner> signedIn = jana;
  // `signedIn` is read through a reference at every call, so the change made inside the scan step
  // is seen from then on.
  installDataOwnersNow(&signedInState, [&signedIn, jana] { return DataOwners{signedIn, jana}; });
  runTask(QrLog::clear());
  QrScanPath::Steps steps;
  // Jana scans; while her answer is awaited, petr signs in on the device.
  steps.scan = [&signedIn, petr](QString) -> QCoro::Task<std::optional<QrScanResult>> {
    signedIn = petr;
    // The unreachable `co_return` below makes this a coroutine, so the exception surfaces where
    // the task is awaited and not at the call.
    throw std::runtime_error("the connection dropped");
    co_return std::nullopt;
  };
  steps.offline = [](QString) -> QCoro::Task<std::optional<std::chrono::milliseconds>> {
    throw std::runtime_error("the queue cannot be written");
    co_return std::nullopt;
  };
  QStringList messages;
  steps.message = [&messages](const QString& text, bool) { messages << text; };
  QrScanPath road(7, QrScanPath::WhileBusy::ignore, steps);
  EXPECT_EQ(runTask(road.submit(QStringLiteral("TYM-1"))), QrScanPath::Outcome::failed);
  EXPECT_TRUE(messages.value(0).contains(QStringLiteral("TYM-1"))) << "it names the code";
  // Log writes finish on their own time; reading earlier could miss lines.
  runTask(QrLog::instance().pendingWrites());
  QStringList events;
  for (const FileLogEntry& entry : runTask(QrLog::read())) {
    events << entry.event;
    EXPECT_EQ(entry.owner, std::optional<DataOwner>(jana)) << entry.event.toStdString();
  }
  // Without these two checks an empty log would pass the loop above.
  EXPECT_TRUE(events.contains(QStringLiteral("scan-online-error")));
  EXPECT_TRUE(events.contains(QStringLiteral("scan-enqueue-error")));
  // The installed function refers to a local variable, so it has to be taken out before the test
  // returns.
  installDataOwnersNow(nullptr, {});
}

}  // namespace qr_scan_path_test
