#include "platform/bluetooth/bluetooth_printer_channel.h"

#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

// The devices module's channel, loaded at the first call. Without the module every call fails
// with BluetoothUnavailable, whose text says why.
class ModuleBluetoothChannel : public BluetoothPrinterChannel {
 public:
  QCoro::Task<bool> isConnected() override {
    BluetoothPrinterChannel& inner = channel();
    co_return co_await inner.isConnected();
  }
  std::optional<QString> connectedAddress() const override {
    return _inner ? _inner->connectedAddress() : std::nullopt;
  }
  QCoro::Task<bool> connect(QString address) override {
    BluetoothPrinterChannel& inner = channel();
    co_return co_await inner.connect(address);
  }
  // Nothing is connected before the first other call, so nothing needs the module.
  QCoro::Task<void> disconnect() override {
    if (!_inner) co_return;
    co_await _inner->disconnect();
  }
  QCoro::Task<bool> write(QByteArray bytes) override {
    BluetoothPrinterChannel& inner = channel();
    co_return co_await inner.write(bytes);
  }
  QCoro::Task<QList<BluetoothDevice>> pairedDevices() override {
    BluetoothPrinterChannel& inner = channel();
    co_return co_await inner.pairedDevices();
  }

 private:
  BluetoothPrinterChannel& channel() {
    if (!_inner) {
      try {
        _inner = deviceModule().createBluetoothChannel();
      } catch (const DeviceModuleUnavailable& error) {
        throw BluetoothUnavailable(error.what());
      }
    }
    return *_inner;
  }

  std::shared_ptr<BluetoothPrinterChannel> _inner;
};

}  // namespace

std::shared_ptr<BluetoothPrinterChannel> BluetoothPrinterChannel::createSystemChannel() {
  return std::make_shared<ModuleBluetoothChannel>();
}
