#pragma once
// The receipt printer over this machine's Bluetooth LE stack: a QLowEnergyController to the
// printer's address, the first characteristic it offers for writing, bytes in chunks of the
// link's MTU less 3 (the ATT header). Paired devices come from BlueZ over the system D-Bus.
//
// Without a Bluetooth adapter every call fails with BluetoothUnavailable.

#include <QLowEnergyCharacteristic>
#include <QObject>
#include <memory>

#include "platform/bluetooth/bluetooth_printer_channel.h"

class QLowEnergyController;
class QLowEnergyService;

class QtBluetoothPrinterChannel : public QObject, public BluetoothPrinterChannel {
  Q_OBJECT
 public:
  explicit QtBluetoothPrinterChannel(QObject* parent = nullptr);
  ~QtBluetoothPrinterChannel() override;

  QCoro::Task<bool> isConnected() override;
  std::optional<QString> connectedAddress() const override;
  QCoro::Task<bool> connect(QString address) override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<bool> write(QByteArray bytes) override;
  QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;

 private:
  void requireAdapter() const;
  void drop();
  QCoro::Task<bool> findWritableCharacteristic();

  std::unique_ptr<QLowEnergyController> _controller;
  std::unique_ptr<QLowEnergyService> _service;
  QLowEnergyCharacteristic _characteristic;
  std::optional<QString> _address;
};
