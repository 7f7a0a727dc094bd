// The notifier's set-up on the session bus: the answer asked for ahead is the one a set-up asking
// anew would get. scripts/test provides a private D-Bus session (without a notification service);
// without a session bus the test skips.

#include "platform/notifications/freedesktop_notifier.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

using testing_support::runTask;

namespace {

// "" when the set-up succeeded, else its message.
std::string setUpOutcome(FreedesktopNotifier& notifier) {
  try {
    runTask(notifier.setUp(QStringLiteral("orvik-test")), std::chrono::seconds(10));
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

TEST(FreedesktopNotifierIntegration, TheSetUpAskedAheadAnswersAsOneAskedAnew) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session";
  FreedesktopNotifier::connectAhead();
  FreedesktopNotifier ahead;
  const std::string first = setUpOutcome(ahead);
  // The answer asked ahead is taken once: this one asks the bus itself.
  FreedesktopNotifier anew;
  const std::string second = setUpOutcome(anew);
  EXPECT_EQ(first, second);
  if (!first.empty()) {
    EXPECT_NE(first.find("No desktop notification service"), std::string::npos) << first;
  }
}
