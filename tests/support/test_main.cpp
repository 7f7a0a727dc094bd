// The main of every Qt test binary: an offscreen QApplication and a private home per test.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/notifications/fake_desktop_notifier.h"
#include "support/test_home.h"
#include "utils/clock.h"

int main(int argc, char** argv) {
  pinLocalTimeZone();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvik"));
  QApplication::setOrganizationName(QStringLiteral("orvik"));
  testing_support::installTestHomes();
  // No test ever shows a toast on the desktop of whoever runs it.
  FakeDesktopNotifier toasts;
  DesktopNotifier::install(&toasts);
  return RUN_ALL_TESTS();
}
