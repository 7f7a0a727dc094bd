/*
 * Checks the user agent text in three steps: the device part built from given facts, the whole
 * text built by init() from injected readers, and the shape of the text on the machine that runs
 * the test. The text exists only after init(), which may run once.
 */
#include "services/diagnostics/device_info_service.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/run_task.h"

using testing_support::runTask;

namespace {

TEST(DeviceInfoService, DevicePartLeavesOutUnknownMemoryAndCores) {
  // Memory is given in MB and divided by 1024 with the rest cut off: 16000 gives 15, and 1000
  // gives 0, which leaves the part out. Zero cores are left out too.
  const std::pair<DeviceFacts, const char*> cases[] = {
      {{QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("6.1.0-18-amd64"), 16'000,
        8},
       "Debian GNU/Linux 12 (bookworm); Build 6.1.0-18-amd64; 15GB RAM; 8 cores"},
      {{QStringLiteral("Fedora Linux 40"), QStringLiteral("6.8.5"), 1000, 0},
       "Fedora Linux 40; Build 6.8.5"},
      {{QStringLiteral("Ubuntu 24.04 LTS"), QStringLiteral("6.8.0"), 1024, 1},
       "Ubuntu 24.04 LTS; Build 6.8.0; 1GB RAM; 1 cores"},
  };
  for (const auto& [facts, part] : cases) {
    EXPECT_EQ(DeviceInfoService::devicePart(facts), QString::fromUtf8(part));
  }
}

TEST(DeviceInfoService, UserAgentIsSetOnceByInit) {
  DeviceInfoService service(
      [] {
        return DeviceFacts{QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                           QStringLiteral("6.1.0"), 8192, 4};
      },
      [] {
        return PackageInfo{QStringLiteral("2.4.1"), QStringLiteral("57")};
      });
  EXPECT_FALSE(service.hasUserAgent());
  EXPECT_THROW(service.userAgent(), std::logic_error);
  runTask(service.init());
  EXPECT_EQ(service.userAgent(),
            QStringLiteral(
                "Orvik/2.4.1+57 (Debian GNU/Linux 12 (bookworm); Build 6.1.0; 8GB RAM; 4 cores)"));
  // A second init() throws and does not replace the text.
  EXPECT_THROW(runTask(service.init()), std::logic_error);
}

TEST(DeviceInfoService, ThisMachinesUserAgentHasTheFullShape) {
  DeviceInfoService service;
  runTask(service.init());
  // Memory and cores are optional here because a machine may not reveal them.
  static const QRegularExpression shape(
      QStringLiteral(R"(^Orvik/[0-9.]+\+\d+ \([^;]+; Build [^;]+(; \d+GB RAM)?(; \d+ cores)?\)$)"));
  EXPECT_TRUE(shape.match(service.userAgent()).hasMatch()) << service.userAgent().toStdString();
}

}  // namespace
