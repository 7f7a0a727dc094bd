/*
 * Runs the printer channel's asynchronous calls on a machine without a Bluetooth adapter and
 * checks that they end in BluetoothUnavailable with one fixed message.
 */
#include "platform/devices/module/qt_bluetooth_printer_channel.h"

#include <gtest/gtest.h>

#include <QBluetoothLocalDevice>

#include "support/run_task.h"

using testing_support::runTask;

namespace {

TEST(QtBluetoothPrinterChannel, WithoutAnAdapterEveryCallSaysSo) {
  if (!QBluetoothLocalDevice::allDevices().isEmpty()) GTEST_SKIP() << "this machine has Bluetooth";
  QtBluetoothPrinterChannel channel;
  // The task is moved into runTask, which consumes it. A call that succeeds is recorded as a
  // failure and the remaining calls are still tried.
  const auto expectUnavailable = [](auto task) {
    try {
      runTask(std::move(task));
      ADD_FAILURE() << "the call succeeded";
    } catch (const BluetoothUnavailable& error) {
      EXPECT_STREQ(error.what(), "Bluetooth není k dispozici: počítač nemá Bluetooth adaptér.");
    }
  };
  expectUnavailable(channel.isConnected());
  expectUnavailable(channel.connect(QStringLiteral("00:11:22:33:44:55")));
  expectUnavailable(channel.write("x"));
  expectUnavailable(channel.pairedDevices());
  expectUnavailable(channel.disconnect());
  EXPECT_EQ(channel.connectedAddress(), std::nullopt);
}

}  // namespace
