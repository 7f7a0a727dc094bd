#pragma once
// One equipment item with its loans, service records and attachments, and the actions on them:
// print its label, return and delete loans, delete service records and attachments, choose the
// main photo. Pushed and awaited; it always closes with whether anything was changed, however it
// is left (back, Escape, the mouse's back button). Per list the latest load wins.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/equipment/equipment_api_results.h"
#include "printing/label/label_printer_driver.h"
#include "utils/latest_request.h"
#include "widgets/attachments/media_pickers.h"

class ApiService;
class PrinterSettingsProvider;
class QLabel;
class EquipmentDetailList;
class EquipmentMainPhoto;
class QPushButton;
class QFrame;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class QToolButton;
struct ConfirmDialogOptions;
enum class ImageAttachmentEditChoice;

ORVIK_LATEST_REQUEST_WINS(kEquipmentItemLoadLoans, "EquipmentItemDetailScreen::_loadLoans");
ORVIK_LATEST_REQUEST_WINS(kEquipmentItemLoadService, "EquipmentItemDetailScreen::_loadService");
ORVIK_LATEST_REQUEST_WINS(kEquipmentItemLoadAttachments,
                          "EquipmentItemDetailScreen::_loadAttachments");

class EquipmentItemDetailScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // The printer settings; the print waits for their stored values before it looks at them.
    std::function<PrinterSettingsProvider*()> printerSettings;
    // Sends a label's bytes; by default the one printer service.
    std::function<QCoro::Task<void>(QByteArray bytes, QString host, int port)> sendLabel;
    // A yes/no question; by default the confirm dialog. None: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* screen, ConfirmDialogOptions)> confirm;
    // The forms, pushed and awaited: true after a save. By default the item, loan and service
    // forms on the screen's navigator.
    std::function<QCoro::Task<bool>(QWidget* screen, EquipmentItem item)> editItem;
    std::function<QCoro::Task<bool>(QWidget* screen, EquipmentItem item)> addLoan;
    std::function<QCoro::Task<bool>(QWidget* screen, EquipmentItem item,
                                    std::optional<EquipmentServiceRecord> record)>
        serviceForm;
    // The card's place steps: the group's items at the item's own place, or an outer place's
    // barcode search.
    std::function<void(QWidget* screen, const EquipmentGroup& group,
                       std::optional<qint64> locationId)>
        openGroup;
    std::function<void(QWidget* screen, const QString& code)> openBarcode;
    // A picture (the main photo, an image attachment) opened full size by its media path: by
    // default the equipment's own black viewer on the screen's navigator.
    std::function<void(QWidget* screen, const QString& path, const std::optional<QString>& token)>
        openPicture;
    // A new photo: the source sheet and the picker (none when cancelled), the question whether
    // to edit it first, and the image editor over it (the edited copy's path, none when left).
    std::function<QCoro::Task<std::optional<PickedMedia>>(QWidget* screen)> pickPhoto;
    std::function<QCoro::Task<std::optional<ImageAttachmentEditChoice>>(QWidget* screen)>
        editChoice;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* screen, QString path,
                                                      QString fileName)>
        editImage;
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
  // The forms: each sets the changed flag after a save; a loan or a record reloads its list.
  QCoro::Task<void> _editItem();
  QCoro::Task<void> _addLoan();
  QCoro::Task<void> _addService();
  QCoro::Task<void> _editService(EquipmentServiceRecord record);
  // A photo picked, then sent as it is or edited first: the original and then the edited copy.
  QCoro::Task<void> _uploadAttachment();
  // A document downloaded into the private folder and opened from there (the bearer header only
  // for the current server), a picture full size in the equipment's own viewer.
  void _openAttachment(const EquipmentAttachment& attachment);
  // Fetches and opens the document; a failure shows a red snack bar and opens nothing.
  QCoro::Task<void> _openDocument(EquipmentAttachment attachment);
  QCoro::Task<void> _chooseEquipmentImageUploadFlow(QString path);
  QCoro::Task<void> _uploadEquipmentAttachmentFile(QString path);
  // The text after the last slash or backslash, or the whole path.
  static QString _fileNameFromPath(const QString& path);
  // Leaves the page with the changed flag.
  void closeWithResult();
  // The filters of the loans ("all", "active", "returned") and the service records ("all", a
  // kind, "other"); they hold across the switches between the narrow and the wide layout.
  void setLoanStatus(const QString& status);
  void setServiceType(const QString& type);
  const QString& loanStatus() const { return _loanStatus; }
  const QString& serviceType() const { return _serviceType; }
  // The selected section: 0 loans, 1 service, 2 attachments.
  int section() const;
  // A landscape window of tablet size or more: the side panel beside the content.
  bool isWide() const { return _wide; }
  QWidget* sidePanel() const;
  QWidget* loanPanel() const { return _loanPanel; }
  QWidget* servicePanel() const { return _servicePanel; }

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
  QToolButton* editButton() const { return _edit; }
  QPushButton* addLoanButton() const { return _addLoanButton; }
  QPushButton* addServiceButton() const { return _addServiceButton; }
  QPushButton* addAttachmentButton() const { return _addAttachmentButton; }
  // "Přidat přílohu" of the empty attachments view; null without edit rights.
  QPushButton* emptyAddAttachmentButton() const { return _emptyAddAttachmentButton; }
  // The card's rows as "<label>: <value>" (place, barcode, kind, quantity, note, and for editors
  // price and document number).
  QStringList cardLines() const;
  // The card's main photo, when the item has one.
  EquipmentMainPhoto* mainPhoto() const { return _photo; }
  EquipmentDetailList* loansList() const { return _loansList; }
  EquipmentDetailList* serviceList() const { return _serviceList; }
  EquipmentDetailList* attachmentsList() const { return _attachmentsList; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> _loadToken();
  QCoro::Task<void> _loadLocationPath();
  using ListLoad = QCoro::Task<void> (EquipmentItemDetailScreen::*)();
  using ChangeCall = std::function<QCoro::Task<void>()>;
  // Awaits a change's call: a failure is shown and changes nothing; a success marks the item
  // changed and loads the list it touched again.
  QCoro::Task<void> _applyThenReload(QCoro::Task<void> call, ListLoad reload);
  // Asks first; the call starts only once the user has confirmed, then as _applyThenReload.
  QCoro::Task<void> _confirmThenApply(ConfirmDialogOptions question, ChangeCall call,
                                      ListLoad reload);
  void _startAll();
  void _showError(const QString& prefix, const QString& text);
  void _retranslate();
  void _redrawIcons();
  void _rebuildCard();
  void _rebuildLists();
  void _onAction(int list, int row, const QString& action);
  QWidget* _buildFilterPanel(int which);
  void _rebuildPanels();
  void _selectSection(int index);
  void _applyLayout();

  Services _services;
  EquipmentItem _item;
  bool _canEdit = false;
  EquipmentGroup _group;
  QList<EquipmentLoan> _loans;
  QList<EquipmentServiceRecord> _service;
  QList<EquipmentAttachment> _attachments;
  std::optional<QList<LocationPathItem>> _path;
  std::optional<QString> _token;
  QSet<qint64> _openingDocuments;  // documents on their way to the desktop
  bool _loadingLoans = true;
  bool _loadingService = true;
  bool _loadingAttachments = true;
  LatestRequest _loansLoads{kEquipmentItemLoadLoans};
  LatestRequest _serviceLoads{kEquipmentItemLoadService};
  LatestRequest _attachmentsLoads{kEquipmentItemLoadAttachments};
  bool _changed = false;
  QString _loanStatus = QStringLiteral("all");
  QString _serviceType = QStringLiteral("all");
  QList<EquipmentLoan> _shownLoans;
  QList<EquipmentServiceRecord> _shownService;
  int _section = 0;
  bool _wide = false;
  bool _guarded = false;

  QLabel* _title = nullptr;
  QToolButton* _print = nullptr;
  QToolButton* _refresh = nullptr;
  QToolButton* _edit = nullptr;
  QPushButton* _addLoanButton = nullptr;
  QPushButton* _addServiceButton = nullptr;
  QPushButton* _addAttachmentButton = nullptr;
  QPushButton* _emptyAddAttachmentButton = nullptr;
  QWidget* _card = nullptr;
  EquipmentMainPhoto* _photo = nullptr;
  QList<QWidget*> _cardRows;
  QStringList _cardTexts;
  QTabWidget* _tabs = nullptr;
  QList<QWidget*> _pages;  // the three contents, in the tabs or in the wide body
  QWidget* _wideBody = nullptr;
  QScrollArea* _side = nullptr;
  QVBoxLayout* _sideColumn = nullptr;
  QStackedWidget* _content = nullptr;
  QList<QPushButton*> _sectionRows;
  QFrame* _panelDivider = nullptr;
  QWidget* _loanPanel = nullptr;
  QWidget* _servicePanel = nullptr;
  QLabel* _filterHeadings[2] = {nullptr, nullptr};
  QList<QPushButton*> _filterChips[2];
  QLabel* _summaries[2] = {nullptr, nullptr};
  EquipmentDetailList* _loansList = nullptr;
  EquipmentDetailList* _serviceList = nullptr;
  EquipmentDetailList* _attachmentsList = nullptr;
};
