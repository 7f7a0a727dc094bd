/*
 * Plays a printer channel from public fields a test sets, with the connected address as its only
 * private state. Calls other than the connection queries are logged on entry, before waiting or
 * failing, so a test can see a held call before releasing it.
 */
#include "platform/bluetooth/fake_bluetooth_printer_channel.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

QCoro::Task<void> FakeBluetoothPrinterChannel::waitIfHeld() {
  if (hold) co_await qCoro(this, &FakeBluetoothPrinterChannel::released);
}

QCoro::Task<bool> FakeBluetoothPrinterChannel::isConnected() { co_return _connected.has_value(); }

QCoro::Task<bool> FakeBluetoothPrinterChannel::connect(QString address) {
  calls << QStringLiteral("connect ") + address;
  // The old connection goes even when the new address is refused, so a failed connect leaves
  // nothing connected.
  _connected.reset();
  if (!reachable.contains(address)) co_return false;
  _connected = address;
  co_return true;
}

QCoro::Task<void> FakeBluetoothPrinterChannel::disconnect() {
  calls << QStringLiteral("disconnect");
  _connected.reset();
  co_return;
}

QCoro::Task<bool> FakeBluetoothPrinterChannel::write(QByteArray bytes) {
  calls << QStringLiteral("write %1").arg(bytes.size());
  co_await waitIfHeld();
  // Checked after the wait, so a disconnect or a changed acceptWrites during the hold decides the
  // result.
  if (!_connected || !acceptWrites) co_return false;
  written.append({*_connected, bytes});
  co_return true;
}

QCoro::Task<QList<BluetoothDevice>> FakeBluetoothPrinterChannel::pairedDevices() {
  calls << QStringLiteral("pairedDevices");
  co_await waitIfHeld();
  if (pairedDevicesError) std::rethrow_exception(pairedDevicesError);
  // A copy: the member stays for the next listing (the promise moves from what it is handed).
  co_return QList<BluetoothDevice>(devices);
}
