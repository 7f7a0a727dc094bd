// The scan road on its own, with steps of the test's: a step that throws must not leave the road
// busy, or every later code would wait behind it and none would go.

#include "screens/qr/qr_scan_path.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/run_task.h"

namespace qr_scan_path_test {

using testing_support::runTask;

TEST(QrScanPath, ASheetThatCannotBeShownFreesTheRoadForTheNextCode) {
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
  EXPECT_EQ(busyChanges, 2) << "busy, then free again";

  sheetFails = false;
  EXPECT_EQ(runTask(road.submit(QStringLiteral("TYM-2"))), QrScanPath::Outcome::answered);
  EXPECT_EQ(sent, (QStringList{QStringLiteral("TYM-1"), QStringLiteral("TYM-2")}));
  EXPECT_FALSE(road.isBusy());
}

}  // namespace qr_scan_path_test
