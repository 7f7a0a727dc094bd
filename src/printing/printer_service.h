#pragma once
// The one front to both printers: label programs over TCP, receipts over Bluetooth LE.
//
// `sendLabelBytes` opens its own connection for every label (5 s to connect), writes every byte,
// closes and waits for the close; only then does it complete. A refused, unreachable, timed-out or
// broken connection, and a port outside 1–65535 (never tried), fail with PrinterException
// "Nelze se připojit ke štítkové tiskárně <host>:<port> — <the socket's message>"; the socket is
// closed before the error leaves.
//
// `sendReceiptBytes` connects the Bluetooth channel only when it is not connected to `address`
// (a connection to another printer is dropped first), writes all bytes in one call and keeps the
// connection for the next receipt. Receipts are sent one at a time: a second send waits for the
// first, so two receipts never mix their bytes. Failures: PrinterException "Nelze se připojit k BT
// tiskárně (<address>)" and "Tisk selhal — BT zápis neúspěšný"; the channel's own errors pass
// through.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>

#include "platform/bluetooth/bluetooth_printer_channel.h"

class PrinterService : public QObject {
  Q_OBJECT
 public:
  explicit PrinterService(std::shared_ptr<BluetoothPrinterChannel> channel,
                          std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
                          QObject* parent = nullptr);

  // The process's shared instance, over the system's Bluetooth channel; made on first use.
  static PrinterService& instance();

  QCoro::Task<void> sendLabelBytes(QByteArray bytes, QString host, int port);
  QCoro::Task<void> sendReceiptBytes(QByteArray bytes, QString address);

  BluetoothPrinterChannel& channel() const { return *_channel; }

 signals:
  void receiptSendFinished();

 private:
  std::shared_ptr<BluetoothPrinterChannel> _channel;
  std::chrono::milliseconds _connectTimeout;
  bool _receiptBusy = false;
};
