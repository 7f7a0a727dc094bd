/*
 * Sends bytes to a Bluetooth LE printer and lists the devices paired in BlueZ. connect() drops any
 * earlier link, waits for the new one and has findWritableCharacteristic() store the service and
 * characteristic that write() then uses. Success and failure signals fire the same SignalLatch, so
 * the controller's state or the service's error tells them apart after a wait.
 */
#include "platform/devices/module/qt_bluetooth_printer_channel.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>

#include "utils/signal_latch.h"

namespace {

// Limits each wait, not a whole call: connecting to a printer with three services may take up to
// 10 s for the link, 10 s for the service list and 3 × 10 s for the details, 50 s together.
constexpr std::chrono::seconds kBluetoothStepTimeout{10};

bool writable(const QLowEnergyCharacteristic& characteristic) {
  return characteristic.properties() &
         (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse);
}

}  // namespace

QtBluetoothPrinterChannel::QtBluetoothPrinterChannel(QObject* parent) : QObject(parent) {}

QtBluetoothPrinterChannel::~QtBluetoothPrinterChannel() { drop(); }

void QtBluetoothPrinterChannel::requireAdapter() const {
  if (QBluetoothLocalDevice::allDevices().isEmpty()) {
    throw BluetoothUnavailable("Bluetooth není k dispozici: počítač nemá Bluetooth adaptér.");
  }
}

// Returns to the unconnected state, also when already there. The service goes before the
// controller that made it. Signals to this object are cut before disconnectFromDevice(), so the
// handler installed by connect() does not run during the teardown.
void QtBluetoothPrinterChannel::drop() {
  _characteristic = QLowEnergyCharacteristic();
  _service.reset();
  if (_controller) {
    _controller->disconnect(this);
    _controller->disconnectFromDevice();
    _controller.reset();
  }
  _address.reset();
}

QCoro::Task<bool> QtBluetoothPrinterChannel::isConnected() {
  requireAdapter();
  co_return _controller &&
      _controller->state() == QLowEnergyController::DiscoveredState&& _characteristic.isValid();
}

std::optional<QString> QtBluetoothPrinterChannel::connectedAddress() const { return _address; }

QCoro::Task<void> QtBluetoothPrinterChannel::disconnect() {
  requireAdapter();
  drop();
  co_return;
}

QCoro::Task<bool> QtBluetoothPrinterChannel::connect(QString address) {
  requireAdapter();
  // The old link goes first, so a malformed address answers false with no connection left.
  drop();
  const QBluetoothAddress target(address);
  if (target.isNull()) co_return false;
  QBluetoothDeviceInfo info(target, QString(), 0);
  info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  _controller.reset(QLowEnergyController::createCentral(info));
  QPointer self(this);
  QLowEnergyController* controller = _controller.get();

  // Failure and disconnection fire the latch too, so a refused link ends the wait at once instead
  // of after the full timeout.
  SignalLatch connected;
  QObject::connect(controller, &QLowEnergyController::connected, &connected, &SignalLatch::fire);
  QObject::connect(controller, &QLowEnergyController::errorOccurred, &connected,
                   &SignalLatch::fire);
  QObject::connect(controller, &QLowEnergyController::disconnected, &connected, &SignalLatch::fire);
  controller->connectToDevice();
  const bool answered = co_await connected.wait(kBluetoothStepTimeout);
  // During the wait the channel may have been destroyed, or another call may have dropped this
  // controller. `self` is tested first because `_controller` is a member of the channel. No drop()
  // here: a controller found in its place belongs to the other call.
  if (!self || _controller.get() != controller) co_return false;
  if (!answered || controller->state() != QLowEnergyController::ConnectedState) {
    drop();
    co_return false;
  }

  const bool found = co_await findWritableCharacteristic();
  if (!self || _controller.get() != controller) co_return false;
  if (!found) {
    drop();
    co_return false;
  }
  // A printer that goes away is no longer connected; the next receipt connects again.
  QObject::connect(controller, &QLowEnergyController::disconnected, this, [this] {
    // The controller stays, being the sender of the signal handled here; an invalid characteristic
    // is enough to make isConnected() and write() answer false.
    _characteristic = QLowEnergyCharacteristic();
    _address.reset();
  });
  _address = address;
  co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterChannel::findWritableCharacteristic() {
  QLowEnergyController* controller = _controller.get();
  SignalLatch discovered;
  QObject::connect(controller, &QLowEnergyController::discoveryFinished, &discovered,
                   &SignalLatch::fire);
  QObject::connect(controller, &QLowEnergyController::errorOccurred, &discovered,
                   &SignalLatch::fire);
  QObject::connect(controller, &QLowEnergyController::disconnected, &discovered,
                   &SignalLatch::fire);
  controller->discoverServices();
  const bool done = co_await discovered.wait(kBluetoothStepTimeout);
  if (!done || controller->state() != QLowEnergyController::DiscoveredState) co_return false;

  QPointer<QLowEnergyController> guard(controller);
  for (const QBluetoothUuid& uuid : controller->services()) {
    std::unique_ptr<QLowEnergyService> service(controller->createServiceObject(uuid));
    if (!service) continue;
    SignalLatch details;
    // The service also changes state when its discovery begins, so firing on any change would end
    // the wait too early.
    QObject::connect(service.get(), &QLowEnergyService::stateChanged, &details,
                     [&details](QLowEnergyService::ServiceState state) {
                       if (state == QLowEnergyService::RemoteServiceDiscovered) details.fire();
                     });
    QObject::connect(service.get(), &QLowEnergyService::errorOccurred, &details,
                     &SignalLatch::fire);
    service->discoverDetails();
    const bool read = co_await details.wait(kBluetoothStepTimeout);
    if (!guard || _controller.get() != controller) co_return false;
    if (!read || service->state() != QLowEnergyService::RemoteServiceDiscovered) continue;
    for (const QLowEnergyCharacteristic& characteristic : service->characteristics()) {
      if (!writable(characteristic)) continue;
      _characteristic = characteristic;
      // Kept beyond the loop because write() sends through this object; a service that is passed
      // over is destroyed at the end of its turn.
      _service = std::move(service);
      co_return true;
    }
  }
  co_return false;
}

QCoro::Task<bool> QtBluetoothPrinterChannel::write(QByteArray bytes) {
  requireAdapter();
  if (!_controller || !_service || !_characteristic.isValid()) co_return false;
  QPointer self(this);
  QLowEnergyService* service = _service.get();
  // A characteristic that offers both kinds is written with response, so each chunk is confirmed
  // before the next. Without response, a true result only means that no error showed right after
  // handing each chunk over.
  const bool withResponse = _characteristic.properties() & QLowEnergyCharacteristic::Write;
  // An MTU of 23 gives chunks of 20, so 50 bytes go out as 20, 20 and 10. The lower bound also
  // covers an MTU reported as -1 and keeps the loop moving forward.
  const qsizetype chunk = std::max(_controller->mtu() - 3, 20);
  for (qsizetype at = 0; at < bytes.size(); at += chunk) {
    const QByteArray part = bytes.mid(at, chunk);
    if (!withResponse) {
      service->writeCharacteristic(_characteristic, part, QLowEnergyService::WriteWithoutResponse);
      if (service->error() != QLowEnergyService::NoError) co_return false;
      continue;
    }
    SignalLatch accepted;
    QObject::connect(service, &QLowEnergyService::characteristicWritten, &accepted,
                     &SignalLatch::fire);
    QObject::connect(service, &QLowEnergyService::errorOccurred, &accepted, &SignalLatch::fire);
    QObject::connect(_controller.get(), &QLowEnergyController::disconnected, &accepted,
                     &SignalLatch::fire);
    service->writeCharacteristic(_characteristic, part, QLowEnergyService::WriteWithResponse);
    const bool answered = co_await accepted.wait(kBluetoothStepTimeout);
    // drop() frees the service during a wait, so the pointers are compared before `service` is
    // used again.
    if (!self || _service.get() != service) co_return false;
    if (!answered || service->error() != QLowEnergyService::NoError || !_characteristic.isValid()) {
      co_return false;
    }
  }
  co_return true;
}

QCoro::Task<QList<BluetoothDevice>> QtBluetoothPrinterChannel::pairedDevices() {
  requireAdapter();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.bluez"), QStringLiteral("/"),
      QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
  const QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(call);
  const QDBusMessage reply = co_await pending;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    throw BluetoothUnavailable(
        ("Bluetooth služba BlueZ neodpovídá: " + reply.errorMessage()).toStdString());
  }
  QList<BluetoothDevice> devices;
  // Const selects QDBusArgument's reading overloads. The reply nests three levels: object path,
  // interface name, property map.
  const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
  objects.beginMap();
  while (!objects.atEnd()) {
    QDBusObjectPath path;
    objects.beginMapEntry();
    objects >> path;
    objects.beginMap();
    while (!objects.atEnd()) {
      QString interface;
      QVariantMap properties;
      objects.beginMapEntry();
      objects >> interface >> properties;
      // Closed before the filters below, so that their `continue` leaves the reader at the next
      // interface.
      objects.endMapEntry();
      if (interface != QLatin1String("org.bluez.Device1")) continue;
      if (!properties.value(QStringLiteral("Paired")).toBool()) continue;
      const QString address = properties.value(QStringLiteral("Address")).toString();
      QString name = properties.value(QStringLiteral("Name")).toString();
      if (name.isEmpty()) name = properties.value(QStringLiteral("Alias")).toString();
      if (name.isEmpty()) name = address;
      devices.append({name, address});
    }
    objects.endMap();
    objects.endMapEntry();
  }
  objects.endMap();
  co_return devices;
}
