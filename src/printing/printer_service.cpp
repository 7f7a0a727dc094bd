#include "printing/printer_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "platform/modules/module_loader.h"
#include "platform/network/network_module_loader.h"
#include "printing/printer_exception.h"
#include "utils/object_gone.h"

namespace {

// How long a write may wait for the system to take the next bytes, and the close for its end.
constexpr std::chrono::seconds kLabelIoTimeout{10};

PrinterException labelConnectionError(const QString& host, int port, const QString& reason) {
  return PrinterException(QStringLiteral("Nelze se připojit ke štítkové tiskárně %1:%2 — %3")
                              .arg(host)
                              .arg(port)
                              .arg(reason));
}

// Frees the receipt slot however the send ends, unless the service went away meanwhile.
class ReceiptSlot {
 public:
  explicit ReceiptSlot(PrinterService* service, bool& busy) : _service(service), _busy(busy) {
    _busy = true;
  }
  ~ReceiptSlot() {
    if (!_service) return;
    _busy = false;
    // Waiting sends resume after this one has fully ended, not inside its unwinding.
    QPointer<PrinterService> service = _service;
    QMetaObject::invokeMethod(
        service, [service] { emit service->receiptSendFinished(); }, Qt::QueuedConnection);
  }
  ReceiptSlot(const ReceiptSlot&) = delete;
  ReceiptSlot& operator=(const ReceiptSlot&) = delete;

 private:
  QPointer<PrinterService> _service;
  bool& _busy;
};

}  // namespace

PrinterService::PrinterService(std::shared_ptr<BluetoothPrinterChannel> channel,
                               std::chrono::milliseconds connectTimeout, QObject* parent)
    : QObject(parent), _channel(std::move(channel)), _connectTimeout(connectTimeout) {}

PrinterService& PrinterService::instance() {
  static PrinterService* shared =
      new PrinterService(BluetoothPrinterChannel::createSystemChannel());
  return *shared;
}

QCoro::Task<void> PrinterService::sendLabelBytes(QByteArray bytes, QString host, int port) {
  if (port < 1 || port > 65535) {
    throw labelConnectionError(host, port, QStringLiteral("neplatné číslo portu"));
  }
  // Nothing of the service is touched once the first wait has begun.
  const std::chrono::milliseconds connectTimeout = _connectTimeout;
  net::NetworkModule* module = nullptr;
  try {
    module = &networkModule();
  } catch (const ModuleUnavailable& error) {
    throw labelConnectionError(host, port, QString::fromUtf8(error.what()));
  }
  QCoro::Task<std::optional<QString>> sending =
      module->sendOverTcp(host, static_cast<quint16>(port), bytes, connectTimeout, kLabelIoTimeout);
  const std::optional<QString> failure = co_await std::move(sending);
  if (failure) throw labelConnectionError(host, port, *failure);
}

QCoro::Task<void> PrinterService::sendReceiptBytes(QByteArray bytes, QString address) {
  QPointer self(this);
  while (_receiptBusy) {
    co_await qCoro(this, &PrinterService::receiptSendFinished);
    if (!self) throw ObjectGone("PrinterService");
  }
  const ReceiptSlot slot(this, _receiptBusy);
  std::shared_ptr<BluetoothPrinterChannel> channel = _channel;

  const bool connected = co_await channel->isConnected();
  if (!self) throw ObjectGone("PrinterService");
  // A connection to another printer than the chosen one is not the chosen printer.
  const bool toAddress = connected && channel->connectedAddress() == address;
  if (!toAddress) {
    if (connected) {
      co_await channel->disconnect();
      if (!self) throw ObjectGone("PrinterService");
    }
    const bool opened = co_await channel->connect(address);
    if (!self) throw ObjectGone("PrinterService");
    if (!opened) {
      throw PrinterException(QStringLiteral("Nelze se připojit k BT tiskárně (") + address +
                             QStringLiteral(")"));
    }
  }
  const bool written = co_await channel->write(bytes);
  if (!self) throw ObjectGone("PrinterService");
  if (!written) throw PrinterException(QStringLiteral("Tisk selhal — BT zápis neúspěšný"));
}
