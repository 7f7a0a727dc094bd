#pragma once
// The channel to a receipt printer over Bluetooth LE.
//
// One printer is connected at a time. `connect` and `write` report success as true and a refusal
// (unreachable printer, no writable characteristic, a write the printer did not accept) as false;
// a channel that cannot work at all (no Bluetooth adapter, no Bluetooth service) fails every call
// with BluetoothUnavailable, whose text says why.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

struct BluetoothUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BluetoothDevice {
  QString name;
  QString address;
  bool operator==(const BluetoothDevice&) const = default;
};

class BluetoothPrinterChannel {
 public:
  virtual ~BluetoothPrinterChannel() = default;

  virtual QCoro::Task<bool> isConnected() = 0;
  // The address of the connected printer, none when nothing is connected.
  virtual std::optional<QString> connectedAddress() const = 0;
  // Drops a connection first when one is open.
  virtual QCoro::Task<bool> connect(QString address) = 0;
  virtual QCoro::Task<void> disconnect() = 0;
  virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
  // The devices paired with this computer, in the system's order.
  virtual QCoro::Task<QList<BluetoothDevice>> pairedDevices() = 0;

  // The channel of this machine's Bluetooth stack.
  static std::shared_ptr<BluetoothPrinterChannel> createSystemChannel();
};
