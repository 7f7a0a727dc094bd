#include "screens/equipment/equipment_item_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/app_provider_registry.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "printing/printer_service.h"
#include "providers/printer_settings_provider.h"
#include "screens/equipment/equipment_item_rules.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

QString itemDetailText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QString itemDetailTypeLabel(const std::optional<QString>& type) {
  if (type == u"vehicle") return itemDetailText("Vozidlo", "Vehicle");
  if (type == u"tool") return itemDetailText("Nářadí", "Tool");
  if (type == u"electronics") return itemDetailText("Elektronika", "Electronics");
  return itemDetailText("Obecné", "General");
}

QToolButton* itemDetailAction(QWidget* parent, const QString& objectName, QStringView icon,
                              const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onSurfaceVariant));
  button->setToolTip(name);
  button->setAccessibleName(name);
  return button;
}

}  // namespace

EquipmentItemDetailScreen::Services EquipmentItemDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EquipmentItemDetailScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  AuthService* auth = registry->read<AuthService>();
  s.accessToken = [auth]() { return auth->getAccessToken(); };
  PrinterSettingsProvider* printers = registry->read<PrinterSettingsProvider>();
  s.labelPrinter = [printers] {
    LabelPrinter printer;
    printer.type = printers->labelPrinterType();
    printer.host = printers->labelPrinterHost();
    printer.port = printers->labelPrinterPort();
    return printer;
  };
  return s;
}

EquipmentItemDetailScreen::EquipmentItemDetailScreen(Services services, EquipmentItem item,
                                                     bool canEdit, EquipmentGroup group,
                                                     QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _item(std::move(item)),
      _canEdit(canEdit),
      _group(std::move(group)) {
  setObjectName(QStringLiteral("EquipmentItemDetailScreen"));
  if (!_services.sendLabel) {
    _services.sendLabel = [](QByteArray bytes, QString host, int port) {
      return PrinterService::instance().sendLabelBytes(std::move(bytes), std::move(host), port);
    };
  }
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 12, 8, 4);
  bar->addWidget(new BackButton(this));
  _title = new QLabel(_item.sName, this);
  _title->setTextFormat(Qt::PlainText);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  bar->addWidget(_title, 1);
  _print = itemDetailAction(this, QStringLiteral("printLabel"), u"print",
                            QString::fromUtf8("Tisknout štítek"));
  connect(_print, &QToolButton::clicked, this, [this] {
    spawn(_printLabel(), QStringLiteral("EquipmentItemDetailScreen.print"), ErrorKind::caught);
  });
  bar->addWidget(_print);
  _refresh = itemDetailAction(this, QStringLiteral("refresh"), u"refresh",
                              itemDetailText("Obnovit", "Refresh"));
  connect(_refresh, &QToolButton::clicked, this, [this] {
    spawn(_loadLoans(), QStringLiteral("EquipmentItemDetailScreen.loans"), ErrorKind::caught);
    spawn(_loadService(), QStringLiteral("EquipmentItemDetailScreen.service"), ErrorKind::caught);
    spawn(_loadAttachments(), QStringLiteral("EquipmentItemDetailScreen.attachments"),
          ErrorKind::caught);
  });
  bar->addWidget(_refresh);
  layout->addLayout(bar);

  _card = new QWidget(this);
  auto* cardLayout = new QVBoxLayout(_card);
  cardLayout->setContentsMargins(16, 4, 16, 8);
  layout->addWidget(_card);

  _tabs = new QTabWidget(this);
  const ColorScheme& colors = Theme::instance().colors();
  _loansList = new QListWidget(_tabs);
  _serviceList = new QListWidget(_tabs);
  _attachmentsList = new QListWidget(_tabs);
  _tabs->addTab(_loansList, makeMaterialIcon(u"handshake", colors.onSurfaceVariant),
                itemDetailText("Půjčky", "Loans"));
  _tabs->addTab(_serviceList, makeMaterialIcon(u"build", colors.onSurfaceVariant),
                itemDetailText("Servis", "Service"));
  _tabs->addTab(_attachmentsList, makeMaterialIcon(u"photo_library", colors.onSurfaceVariant),
                itemDetailText("Přílohy", "Attachments"));
  layout->addWidget(_tabs, 1);

  _rebuildCard();
  _rebuildLists();
  _startAll();
}

void EquipmentItemDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_guarded) return;
  AppNavigator* navigator = equipmentNavigatorOf(this);
  if (!navigator) return;
  _guarded = true;
  // Every way back (the back control, Escape, the mouse's back button) asks the navigator to pop:
  // refuse the plain pop and leave with the changed flag instead.
  QPointer<EquipmentItemDetailScreen> self(this);
  navigator->setPopGuard(this, [self] {
    if (self) self->closeWithResult();
    return false;
  });
}

void EquipmentItemDetailScreen::closeWithResult() {
  AppNavigator* navigator = equipmentNavigatorOf(this);
  if (navigator && navigator->topPage() == this) navigator->popWith(_changed);
}

void EquipmentItemDetailScreen::_startAll() {
  // The five loads run side by side; none waits for another.
  spawn(_loadToken(), QStringLiteral("EquipmentItemDetailScreen.token"), ErrorKind::caught);
  spawn(_loadLoans(), QStringLiteral("EquipmentItemDetailScreen.loans"), ErrorKind::caught);
  spawn(_loadService(), QStringLiteral("EquipmentItemDetailScreen.service"), ErrorKind::caught);
  spawn(_loadAttachments(), QStringLiteral("EquipmentItemDetailScreen.attachments"),
        ErrorKind::caught);
  spawn(_loadLocationPath(), QStringLiteral("EquipmentItemDetailScreen.path"), ErrorKind::caught);
}

QCoro::Task<void> EquipmentItemDetailScreen::_loadToken() {
  if (!_services.accessToken) co_return;
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QString> token;
  try {
    token = co_await _services.accessToken();
  } catch (const std::exception&) {
    token.reset();  // no token: the pictures load without it
  }
  if (!isMounted(self) || !token) co_return;
  _token = token;
  _rebuildCard();
}

QCoro::Task<void> EquipmentItemDetailScreen::_loadLocationPath() {
  if (!_services.api) co_return;
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QList<LocationPathItem>> path;
  try {
    path = co_await _services.api->fetchEquipmentItemLocationPath(_item.nId);
  } catch (const std::exception&) {
    co_return;  // the card shows the place without its path
  }
  if (!isMounted(self)) co_return;
  _path = std::move(path);
  _rebuildCard();
}

// The three lists load alike: the latest request of a list wins, a failure keeps what is shown.
#define EQUIPMENT_ITEM_LIST_LOAD(method, call, list, flag, generation) \
  QCoro::Task<void> EquipmentItemDetailScreen::method() {              \
    if (!_services.api) co_return;                                     \
    QPointer<EquipmentItemDetailScreen> self(this);                    \
    const quint64 mine = ++generation;                                 \
    flag = true;                                                       \
    _rebuildLists();                                                   \
    std::optional<decltype(list)> read;                                \
    try {                                                              \
      read = co_await _services.api->call(_item.nId);                  \
    } catch (const std::exception&) {                                  \
      read.reset();                                                    \
    }                                                                  \
    if (!isMounted(self) || mine != generation) co_return;             \
    if (read) list = std::move(*read);                                 \
    flag = false;                                                      \
    _rebuildLists();                                                   \
  }

EQUIPMENT_ITEM_LIST_LOAD(_loadLoans, fetchEquipmentLoans, _loans, _loadingLoans, _loansGeneration)
EQUIPMENT_ITEM_LIST_LOAD(_loadService, fetchEquipmentServiceRecords, _service, _loadingService,
                         _serviceGeneration)
EQUIPMENT_ITEM_LIST_LOAD(_loadAttachments, fetchEquipmentAttachments, _attachments,
                         _loadingAttachments, _attachmentsGeneration)
#undef EQUIPMENT_ITEM_LIST_LOAD

QCoro::Task<bool> EquipmentItemDetailScreen::_confirmed(QString title, QString message,
                                                        QString confirmLabel, bool destructive) {
  ConfirmDialogOptions options;
  options.title = std::move(title);
  options.message = std::move(message);
  options.confirmLabel = std::move(confirmLabel);
  options.cancelLabel = itemDetailText("Zrušit", "Cancel");
  options.destructive = destructive;
  const std::optional<bool> answer = co_await _services.confirm(this, options);
  co_return answer == true;
}

void EquipmentItemDetailScreen::_showError(const QString& prefix, const QString& text) {
  showSnackBar(this, prefix + text, SnackBarVariant::Error);
}

QCoro::Task<void> EquipmentItemDetailScreen::_returnLoan(EquipmentLoan loan) {
  QPointer<EquipmentItemDetailScreen> self(this);
  const QString message =
      itemDetailText("Označit výpůjčku od %1 jako vrácenou?", "Mark the loan to %1 as returned?")
          .arg(loan.borrowerName());
  const bool ok = co_await _confirmed(itemDetailText("Vrátit předmět?", "Return item?"), message,
                                      itemDetailText("Vrátit", "Return"), false);
  if (!isMounted(self) || !ok) co_return;
  std::optional<QString> failure;
  try {
    co_await _services.api->returnEquipmentLoan(loan.nId);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _showError(itemDetailText("Chyba: ", "Error: "), *failure);
    co_return;
  }
  _changed = true;
  co_await _loadLoans();
}

// A confirmed deletion: the question, the call with the shown id, then that list again.
#define EQUIPMENT_ITEM_DELETE(method, type, cs, en, call, reload)                  \
  QCoro::Task<void> EquipmentItemDetailScreen::method(type value) {                \
    QPointer<EquipmentItemDetailScreen> self(this);                                \
    const bool ok = co_await _confirmed(                                           \
        itemDetailText(cs, en),                                                    \
        itemDetailText("Tato akce je nevratná.", "This action cannot be undone."), \
        itemDetailText("Smazat", "Delete"), true);                                 \
    if (!isMounted(self) || !ok) co_return;                                        \
    std::optional<QString> failure;                                                \
    try {                                                                          \
      co_await _services.api->call(value.nId);                                     \
    } catch (const std::exception&) {                                              \
      failure = describeError(std::current_exception());                           \
    }                                                                              \
    if (!isMounted(self)) co_return;                                               \
    if (failure) {                                                                 \
      _showError(itemDetailText("Chyba: ", "Error: "), *failure);                  \
      co_return;                                                                   \
    }                                                                              \
    _changed = true;                                                               \
    co_await reload();                                                             \
  }

EQUIPMENT_ITEM_DELETE(_deleteLoan, EquipmentLoan, "Smazat výpůjčku?", "Delete loan?",
                      deleteEquipmentLoan, _loadLoans)
EQUIPMENT_ITEM_DELETE(_deleteService, EquipmentServiceRecord, "Smazat záznam?", "Delete record?",
                      deleteEquipmentServiceRecord, _loadService)
EQUIPMENT_ITEM_DELETE(_deleteAttachment, EquipmentAttachment, "Smazat přílohu?",
                      "Delete attachment?", deleteEquipmentAttachment, _loadAttachments)
#undef EQUIPMENT_ITEM_DELETE

QCoro::Task<void> EquipmentItemDetailScreen::_setMainPhoto(EquipmentAttachment attachment) {
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QString> failure;
  try {
    // The link between the item and the file, not the file's own id.
    co_await _services.api->setEquipmentMainPhoto(_item.nId, attachment.nId);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _showError(itemDetailText("Chyba: ", "Error: "), *failure);
    co_return;
  }
  _changed = true;
  co_await _loadAttachments();
}

QCoro::Task<void> EquipmentItemDetailScreen::_printLabel() {
  QPointer<EquipmentItemDetailScreen> self(this);
  const LabelPrinter printer = _services.labelPrinter ? _services.labelPrinter() : LabelPrinter{};
  if (printer.host.isEmpty()) {
    showSnackBar(this, QString::fromUtf8("Štítková tiskárna není nastavena. Nastavte ji v "
                                         "Nastavení → Tiskárny."));
    co_return;
  }
  std::optional<QString> failure;
  try {
    const std::unique_ptr<LabelPrinterDriver> driver = LabelPrinterDriver::forType(printer.type);
    QByteArray bytes = driver->buildEquipmentLabel(_item);
    co_await _services.sendLabel(std::move(bytes), printer.host, printer.port);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _showError(QStringLiteral("Tisk selhal: "), *failure);
  } else {
    showSnackBar(this, QString::fromUtf8("Štítek vytištěn ✓"));
  }
}

QStringList EquipmentItemDetailScreen::cardLines() const {
  QStringList lines;
  for (const QLabel* label : _cardLabels) lines << label->text();
  return lines;
}

void EquipmentItemDetailScreen::_rebuildCard() {
  auto* cardLayout = static_cast<QVBoxLayout*>(_card->layout());
  for (QLabel* label : _cardLabels) label->deleteLater();
  _cardLabels.clear();
  QStringList lines;
  if (_item.sBarcode) lines << *_item.sBarcode;
  lines << itemDetailTypeLabel(_item.sType);
  if (_path && !_path->isEmpty()) {
    QStringList names;
    for (const LocationPathItem& step : *_path) names << step.name;
    lines << names.join(QStringLiteral(" › "));
  } else if (_item.sLocationName) {
    lines << *_item.sLocationName;
  }
  if (_canEdit) {
    if (_item.fPrice) lines << QString::number(*_item.fPrice, 'f', 2) + QStringLiteral(" Kč");
    if (_item.sDocumentNumber) lines << *_item.sDocumentNumber;
  }
  for (const QString& line : lines) {
    auto* label = new QLabel(line, _card);
    label->setTextFormat(Qt::PlainText);
    cardLayout->addWidget(label);
    _cardLabels << label;
  }
}

void EquipmentItemDetailScreen::_rebuildLists() {
  const QString loading = itemDetailText("Načítám…", "Loading…");
  auto refill = [&](QListWidget* list, bool busy, const QStringList& rows,
                    const std::function<QWidget*(int, QWidget*)>& actions) {
    list->clear();
    if (busy && rows.isEmpty()) {
      list->addItem(loading);
      return;
    }
    for (int i = 0; i < rows.size(); ++i) {
      auto* item = new QListWidgetItem(list);
      auto* row = new QWidget(list);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(8, 4, 8, 4);
      auto* text = new QLabel(rows[i], row);
      text->setTextFormat(Qt::PlainText);
      rowLayout->addWidget(text, 1);
      if (_canEdit && actions) rowLayout->addWidget(actions(i, row));
      item->setSizeHint(row->sizeHint());
      item->setData(Qt::AccessibleTextRole, rows[i]);
      list->setItemWidget(item, row);
    }
  };
  QPointer<EquipmentItemDetailScreen> self(this);
  auto button = [](QWidget* parent, const QString& objectName, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFlat(true);
    return b;
  };

  QStringList loanRows;
  for (const EquipmentLoan& loan : _loans) {
    loanRows << loan.borrowerName() +
                    (loan.dtReturnDate ? itemDetailText(" · vráceno", " · returned") : QString());
  }
  refill(_loansList, _loadingLoans, loanRows, [&](int i, QWidget* row) -> QWidget* {
    auto* box = new QWidget(row);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    const EquipmentLoan loan = _loans[i];
    if (!loan.dtReturnDate) {
      QPushButton* back =
          button(box, QStringLiteral("returnLoan"), itemDetailText("Vrátit", "Return"));
      connect(back, &QPushButton::clicked, this, [self, loan] {
        if (self)
          spawn(self->_returnLoan(loan), QStringLiteral("EquipmentItemDetailScreen.return"),
                ErrorKind::caught);
      });
      boxLayout->addWidget(back);
    }
    QPushButton* remove =
        button(box, QStringLiteral("deleteLoan"), itemDetailText("Smazat", "Delete"));
    connect(remove, &QPushButton::clicked, this, [self, loan] {
      if (self)
        spawn(self->_deleteLoan(loan), QStringLiteral("EquipmentItemDetailScreen.deleteLoan"),
              ErrorKind::caught);
    });
    boxLayout->addWidget(remove);
    return box;
  });

  QStringList serviceRows;
  for (const EquipmentServiceRecord& record : _service) {
    serviceRows << record.sTitle.value_or(record.sType) +
                       (record.dtDate ? QStringLiteral(" · ") + record.dtDate->left(10)
                                      : QString());
  }
  refill(_serviceList, _loadingService, serviceRows, [&](int i, QWidget* row) -> QWidget* {
    const EquipmentServiceRecord record = _service[i];
    QPushButton* remove =
        button(row, QStringLiteral("deleteService"), itemDetailText("Smazat", "Delete"));
    connect(remove, &QPushButton::clicked, this, [self, record] {
      if (self)
        spawn(self->_deleteService(record),
              QStringLiteral("EquipmentItemDetailScreen.deleteService"), ErrorKind::caught);
    });
    return remove;
  });

  QStringList attachmentRows;
  for (const EquipmentAttachment& attachment : _attachments) {
    QString line = attachment.sAttachmentName.value_or(QString());
    line +=
        QStringLiteral(" · ") + (attachment.isPdf() ? itemDetailText("PDF dokument", "PDF document")
                                                    : itemDetailText("Obrázek", "Image"));
    if (attachment.nFileSize)
      line += QStringLiteral(" · ") + formatEquipmentAttachmentSize(*attachment.nFileSize);
    if (attachment.nAttachmentId && attachment.nAttachmentId == _item.nMainPhotoId) {
      line += QStringLiteral(" · ") + itemDetailText("Hlavní", "Main");
    }
    attachmentRows << line;
  }
  refill(
      _attachmentsList, _loadingAttachments, attachmentRows, [&](int i, QWidget* row) -> QWidget* {
        auto* box = new QWidget(row);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        const EquipmentAttachment attachment = _attachments[i];
        const bool main =
            attachment.nAttachmentId && attachment.nAttachmentId == _item.nMainPhotoId;
        if (attachment.isImage() && !main) {
          QPushButton* setMain = button(box, QStringLiteral("setMainPhoto"),
                                        itemDetailText("Nastavit jako hlavní", "Set as main"));
          connect(setMain, &QPushButton::clicked, this, [self, attachment] {
            if (self)
              spawn(self->_setMainPhoto(attachment),
                    QStringLiteral("EquipmentItemDetailScreen.setMain"), ErrorKind::caught);
          });
          boxLayout->addWidget(setMain);
        }
        QPushButton* remove =
            button(box, QStringLiteral("deleteAttachment"), itemDetailText("Smazat", "Delete"));
        connect(remove, &QPushButton::clicked, this, [self, attachment] {
          if (self)
            spawn(self->_deleteAttachment(attachment),
                  QStringLiteral("EquipmentItemDetailScreen.deleteAttachment"), ErrorKind::caught);
        });
        boxLayout->addWidget(remove);
        return box;
      });
}
