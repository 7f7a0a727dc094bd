/*
 * Keeps four printer values in memory in step with the preference store: a load begun by the
 * constructor fills them, and each setter writes its own value through. Load and setters both
 * suspend on the store and may interleave, so the _setBeforeLoad flags decide which value stays.
 * The load and the setters hold their own reference to the store and a QPointer to the provider,
 * and so can finish a wait after the provider has gone.
 */
#include "providers/printer_settings_provider.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "platform/preferences/preference_store.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"

namespace {

QString labelTypeText(LabelPrinterType type) {
  return type == LabelPrinterType::zebra ? QStringLiteral("zebra") : QStringLiteral("datamax");
}

}  // namespace

PrinterSettingsProvider::PrinterSettingsProvider(std::shared_ptr<PreferenceStore> store,
                                                 QObject* parent)
    : ChangeNotifier(parent), _store(store ? std::move(store) : PreferenceStore::instance()) {
  spawn(loadSettings(), QStringLiteral("PrinterSettingsProvider.loadSettings"));
}

QCoro::Task<void> PrinterSettingsProvider::loadSettings() {
  QPointer self(this);
  std::shared_ptr<PreferenceStore> store = _store;
  // However the load ends, waiting print actions go on with what is in memory.
  struct Finish {
    // Sits in the coroutine frame, so an early return and an exception reach it too. _loaded is
    // set before the signal: an ensureLoaded called from a slot then returns at once.
    QPointer<PrinterSettingsProvider> provider;
    ~Finish() {
      if (!provider) return;
      provider->_loaded = true;
      emit provider->loadFinished();
    }
  } finish{self};

  const std::optional<QString> address = co_await store->getString(kReceiptAddressKey);
  if (!self) co_return;
  const std::optional<QString> type = co_await store->getString(kLabelTypeKey);
  if (!self) co_return;
  const std::optional<QString> host = co_await store->getString(kLabelHostKey);
  if (!self) co_return;
  const std::optional<qint64> port = co_await store->getInt(kLabelPortKey);
  if (!self) co_return;

  // What the user set meanwhile is newer than what the store held when it was read.
  if (!_setBeforeLoad.receiptAddress) _receiptAddress = address;
  // An absent key is an empty optional, which equals no string, so it gives Datamax as well.
  if (!_setBeforeLoad.labelType) {
    _labelType =
        type == QStringLiteral("zebra") ? LabelPrinterType::zebra : LabelPrinterType::datamax;
  }
  if (!_setBeforeLoad.labelHost) _labelHost = host.value_or(QString());
  if (!_setBeforeLoad.labelPort) _labelPort = port ? static_cast<int>(*port) : kDefaultLabelPort;
  notifyListeners();
}

QCoro::Task<void> PrinterSettingsProvider::ensureLoaded() {
  QPointer self(this);
  // Has to come before the wait: the load emits loadFinished once, and a waiter arriving later
  // would never be resumed.
  if (_loaded) co_return;
  co_await qCoro(this, &PrinterSettingsProvider::loadFinished);
  if (!self) throw ObjectGone("PrinterSettingsProvider");
}

QCoro::Task<void> PrinterSettingsProvider::setReceiptPrinterAddress(
    std::optional<QString> address) {
  QPointer self(this);
  std::shared_ptr<PreferenceStore> store = _store;
  // Folded to "no address" first, so memory and store agree.
  if (address && address->isEmpty()) address.reset();
  _receiptAddress = address;
  // Marked before the write suspends, because the load may resume during it and would put the
  // older stored address back.
  if (!_loaded) _setBeforeLoad.receiptAddress = true;
  if (address) {
    co_await store->setString(kReceiptAddressKey, *address);
  } else {
    co_await store->remove(kReceiptAddressKey);
  }
  if (!self) co_return;
  notifyListeners();
}

QCoro::Task<void> PrinterSettingsProvider::setLabelPrinterType(LabelPrinterType type) {
  QPointer self(this);
  std::shared_ptr<PreferenceStore> store = _store;
  _labelType = type;
  if (!_loaded) _setBeforeLoad.labelType = true;
  co_await store->setString(kLabelTypeKey, labelTypeText(type));
  if (!self) co_return;
  notifyListeners();
}

QCoro::Task<void> PrinterSettingsProvider::setLabelPrinterHost(QString host) {
  QPointer self(this);
  std::shared_ptr<PreferenceStore> store = _store;
  // An empty host is stored as an empty string, not removed, and reads as unconfigured.
  _labelHost = host;
  if (!_loaded) _setBeforeLoad.labelHost = true;
  co_await store->setString(kLabelHostKey, host);
  if (!self) co_return;
  notifyListeners();
}

QCoro::Task<void> PrinterSettingsProvider::setLabelPrinterPort(int port) {
  QPointer self(this);
  std::shared_ptr<PreferenceStore> store = _store;
  _labelPort = port;
  if (!_loaded) _setBeforeLoad.labelPort = true;
  co_await store->setInt(kLabelPortKey, port);
  if (!self) co_return;
  notifyListeners();
}
