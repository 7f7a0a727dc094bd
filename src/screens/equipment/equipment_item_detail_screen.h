#pragma once
// One equipment item with its loans, service records and attachments, and the actions on them:
// print its label, return and delete loans, delete service records and attachments, choose the
// main photo. Pushed and awaited; it always closes with whether anything was changed, however it
// is left (back, Escape, the mouse's back button). Per list the latest load wins.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/equipment/equipment_api_results.h"
#include "printing/label/label_printer_driver.h"

class ApiService;
class QLabel;
class QListWidget;
class QTabWidget;
class QToolButton;
struct ConfirmDialogOptions;

class EquipmentItemDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct LabelPrinter {
    LabelPrinterType type = LabelPrinterType::datamax;
    QString host;
    int port = 9100;
  };
  struct Services {
    ApiService* api = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // The label printer as the settings hold it now.
    std::function<LabelPrinter()> labelPrinter;
    // Sends a label's bytes; by default the one printer service.
    std::function<QCoro::Task<void>(QByteArray bytes, QString host, int port)> sendLabel;
    // A yes/no question; by default the confirm dialog. None: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* screen, ConfirmDialogOptions)> confirm;
    static Services fromRegistry();
  };

  EquipmentItemDetailScreen(Services services, EquipmentItem item, bool canEdit,
                            EquipmentGroup group, QWidget* parent = nullptr);

  QCoro::Task<void> _loadLoans();
  QCoro::Task<void> _loadService();
  QCoro::Task<void> _loadAttachments();
  QCoro::Task<void> _returnLoan(EquipmentLoan loan);
  QCoro::Task<void> _deleteLoan(EquipmentLoan loan);
  QCoro::Task<void> _deleteService(EquipmentServiceRecord record);
  QCoro::Task<void> _deleteAttachment(EquipmentAttachment attachment);
  QCoro::Task<void> _setMainPhoto(EquipmentAttachment attachment);
  QCoro::Task<void> _printLabel();
  // Leaves the page with the changed flag.
  void closeWithResult();

  bool changed() const { return _changed; }
  bool canEdit() const { return _canEdit; }
  const QList<EquipmentLoan>& loans() const { return _loans; }
  const QList<EquipmentServiceRecord>& serviceRecords() const { return _service; }
  const QList<EquipmentAttachment>& attachments() const { return _attachments; }
  const std::optional<QList<LocationPathItem>>& locationPath() const { return _path; }
  const std::optional<QString>& token() const { return _token; }
  bool loadingLoans() const { return _loadingLoans; }
  bool loadingService() const { return _loadingService; }
  bool loadingAttachments() const { return _loadingAttachments; }
  QTabWidget* tabs() const { return _tabs; }
  QToolButton* printButton() const { return _print; }
  QToolButton* refreshButton() const { return _refresh; }
  // The card's lines (name, barcode, kind, place, and for editors price and document number).
  QStringList cardLines() const;
  QListWidget* loansList() const { return _loansList; }
  QListWidget* serviceList() const { return _serviceList; }
  QListWidget* attachmentsList() const { return _attachmentsList; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<void> _loadToken();
  QCoro::Task<void> _loadLocationPath();
  QCoro::Task<bool> _confirmed(QString title, QString message, QString confirmLabel,
                               bool destructive);
  void _startAll();
  void _showError(const QString& prefix, const QString& text);
  void _rebuildCard();
  void _rebuildLists();

  Services _services;
  EquipmentItem _item;
  bool _canEdit = false;
  EquipmentGroup _group;
  QList<EquipmentLoan> _loans;
  QList<EquipmentServiceRecord> _service;
  QList<EquipmentAttachment> _attachments;
  std::optional<QList<LocationPathItem>> _path;
  std::optional<QString> _token;
  bool _loadingLoans = true;
  bool _loadingService = true;
  bool _loadingAttachments = true;
  quint64 _loansGeneration = 0;
  quint64 _serviceGeneration = 0;
  quint64 _attachmentsGeneration = 0;
  bool _changed = false;
  bool _guarded = false;

  QLabel* _title = nullptr;
  QToolButton* _print = nullptr;
  QToolButton* _refresh = nullptr;
  QWidget* _card = nullptr;
  QList<QLabel*> _cardLabels;
  QTabWidget* _tabs = nullptr;
  QListWidget* _loansList = nullptr;
  QListWidget* _serviceList = nullptr;
  QListWidget* _attachmentsList = nullptr;
};
