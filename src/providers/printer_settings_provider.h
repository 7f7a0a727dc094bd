#pragma once
// The two printers' settings: the receipt printer's Bluetooth address and the label printer's
// language, host and port, kept in the preference store.
//
// Construction holds the defaults (no address, Datamax, no host, port 9100) and starts the load of
// the stored values without waiting; listeners are notified once all four are in memory. Print
// actions await `ensureLoaded` before they look at the configuration, so a first reader does not
// find the defaults in place of the stored printers. A stored type other than exactly "zebra" is
// Datamax.
//
// Setters change the value in memory, wait for the store's write (a failure propagates, the value
// stays changed) and then notify. No address (or an empty one) removes the stored key. A value set
// before the load has ended wins over the stored one the load read: the load leaves it alone.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "printing/label/label_printer_driver.h"
#include "utils/change_notifier.h"

class PreferenceStore;

class PrinterSettingsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr const char* kReceiptAddressKey = "printer_receipt_bt_address";
  static constexpr const char* kLabelTypeKey = "printer_label_type";
  static constexpr const char* kLabelHostKey = "printer_label_host";
  static constexpr const char* kLabelPortKey = "printer_label_port";
  static constexpr int kDefaultLabelPort = 9100;

  // `store` null: the process's shared preference store.
  explicit PrinterSettingsProvider(std::shared_ptr<PreferenceStore> store = nullptr,
                                   QObject* parent = nullptr);

  const std::optional<QString>& receiptPrinterAddress() const { return _receiptAddress; }
  LabelPrinterType labelPrinterType() const { return _labelType; }
  const QString& labelPrinterHost() const { return _labelHost; }
  int labelPrinterPort() const { return _labelPort; }
  bool isReceiptConfigured() const { return _receiptAddress && !_receiptAddress->isEmpty(); }
  bool isLabelConfigured() const { return !_labelHost.isEmpty(); }

  bool isLoaded() const { return _loaded; }
  // Completes once the stored values are in memory (at once when they already are).
  QCoro::Task<void> ensureLoaded();

  QCoro::Task<void> setReceiptPrinterAddress(std::optional<QString> address);
  QCoro::Task<void> setLabelPrinterType(LabelPrinterType type);
  QCoro::Task<void> setLabelPrinterHost(QString host);
  QCoro::Task<void> setLabelPrinterPort(int port);

 signals:
  void loadFinished();

 private:
  QCoro::Task<void> loadSettings();

  std::shared_ptr<PreferenceStore> _store;
  std::optional<QString> _receiptAddress;
  LabelPrinterType _labelType = LabelPrinterType::datamax;
  QString _labelHost;
  int _labelPort = kDefaultLabelPort;
  bool _loaded = false;
  // Which values a setter changed while the load was still reading the store.
  struct SetBeforeLoad {
    bool receiptAddress = false;
    bool labelType = false;
    bool labelHost = false;
    bool labelPort = false;
  } _setBeforeLoad;
};
