#pragma once
// The label printer's settings: its language and network address.
//
// So far only the construction exists: a Datamax printer on no host at port 9100; the load of the
// stored printer preferences, which starts at once, finds none.

#include <QCoro/QCoroTask>
#include <QString>

#include "utils/change_notifier.h"
#include "utils/spawn.h"

enum class LabelPrinterType { zebra, datamax };

class PrinterSettingsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit PrinterSettingsProvider(QObject* parent = nullptr) : ChangeNotifier(parent) {
    spawn(loadSettings(), QStringLiteral("PrinterSettingsProvider.loadSettings"));
  }

  LabelPrinterType labelPrinterType() const { return _type; }
  const QString& host() const { return _host; }
  int port() const { return _port; }
  bool loadStarted() const { return _loadStarted; }

  QCoro::Task<void> loadSettings() {
    _loadStarted = true;
    co_return;
  }

 private:
  LabelPrinterType _type = LabelPrinterType::datamax;
  QString _host;
  int _port = 9100;
  bool _loadStarted = false;
};
