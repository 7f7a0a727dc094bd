#pragma once
// The settings card of the two printers: the receipt printer chosen from the paired Bluetooth
// devices, the label printer's language, address and port.
//
// The address and port fields are filled once from the holder; the rows follow its changes.
// Saving trims the address and reads the port as a decimal number (9100 when it is none); the card
// says it saved once both writes are done, or shows why they failed. A search
// for receipt printers asks the channel for the paired devices and offers them in the dialog
// "Vybrat tiskárnu"; a card closed meanwhile is never touched again and changes nothing. Texts
// are Czech only.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "platform/bluetooth/bluetooth_printer_channel.h"

class PrinterSettingsProvider;
class ProgressRing;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class SettingsPrinterCard : public QWidget {
  Q_OBJECT
 public:
  // `channel` null: the shared printer service's channel.
  SettingsPrinterCard(const QString& title, PrinterSettingsProvider* provider,
                      std::shared_ptr<BluetoothPrinterChannel> channel = nullptr,
                      QWidget* parent = nullptr);

  bool isSearching() const { return _searching; }

  // The choice of one of `devices`, none when dismissed.
  static QCoro::Task<std::optional<BluetoothDevice>> choosePrinter(QWidget* context,
                                                                   QList<BluetoothDevice> devices);

 private:
  void updateRows();
  void saveLabelPrinter();
  // Writes both values and then says whether the store took them.
  QCoro::Task<void> storeLabelPrinter(QString host, int port);
  QCoro::Task<void> searchPrinters();
  void notice(const QString& text, int milliseconds);

  QPointer<PrinterSettingsProvider> _provider;
  std::shared_ptr<BluetoothPrinterChannel> _channel;
  bool _searching = false;

  QLabel* _receiptSubtitle = nullptr;
  QToolButton* _removeReceipt = nullptr;
  QToolButton* _searchButton = nullptr;
  ProgressRing* _searchRing = nullptr;
  QLabel* _labelSubtitle = nullptr;
  QButtonGroup* _typeGroup = nullptr;
  QPushButton* _datamaxSegment = nullptr;
  QPushButton* _zebraSegment = nullptr;
  QLineEdit* _hostField = nullptr;
  QLineEdit* _portField = nullptr;
  QPushButton* _saveButton = nullptr;
};
