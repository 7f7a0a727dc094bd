#pragma once
// A Bluetooth printer channel for tests: printers are addresses that accept connections or not,
// writes are recorded, and the list of paired devices can be held until released.

#include <QObject>
#include <QSet>
#include <QStringList>
#include <exception>

#include "platform/bluetooth/bluetooth_printer_channel.h"

class FakeBluetoothPrinterChannel : public QObject, public BluetoothPrinterChannel {
  Q_OBJECT
 public:
  QCoro::Task<bool> isConnected() override;
  std::optional<QString> connectedAddress() const override { return _connected; }
  QCoro::Task<bool> connect(QString address) override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<bool> write(QByteArray bytes) override;
  QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;

  // Addresses whose connection succeeds.
  QSet<QString> reachable;
  bool acceptWrites = true;
  QList<BluetoothDevice> devices;
  // Thrown by `pairedDevices` when set.
  std::exception_ptr pairedDevicesError;
  // While held, `pairedDevices` and `write` wait until `release`.
  bool hold = false;
  void release() { emit released(); }

  // "connect <address>", "disconnect", "write <n bytes>" in the order they happened.
  QStringList calls;
  // The bytes of each accepted write, with the address they went to.
  QList<std::pair<QString, QByteArray>> written;

 signals:
  void released();

 private:
  QCoro::Task<void> waitIfHeld();
  std::optional<QString> _connected;
};
