/*
 * Shows one equipment item as a card of facts beside three lists (loans, service records,
 * attachments), which load and reload separately. The constructor builds the widgets for both a
 * tabbed and a side-panel layout and then starts the loads; each answer is stored in a member, and
 * the card or the lists are rebuilt from those members. A change to a list runs as a coroutine
 * that asks or opens a form, calls the server, sets the changed flag and reloads that list. Going
 * back passes through a pop guard that hands the changed flag to the opener. Coroutines check
 * after a wait that the page still exists before they touch it again.
 */
#include "screens/equipment/equipment_item_detail_screen.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "printing/printer_service.h"
#include "providers/printer_settings_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/equipment/add_edit_equipment_item_screen.h"
#include "screens/equipment/add_equipment_loan_screen.h"
#include "screens/equipment/add_equipment_service_screen.h"
#include "screens/equipment/equipment_item_rules.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "services/attachments/attachment_names.h"
#include "services/auth/auth_service.h"
#include "services/downloads/private_download.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_upload_feedback.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_detail_rows.h"
#include "widgets/equipment/equipment_header_action.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

// The literals hold UTF-8 bytes, so both are converted with fromUtf8 to keep the Czech letters
// intact. The result is a finished string for the language at the moment of the call, which is why
// _retranslate has to set the widgets' texts again after a switch.
QString itemDetailText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Holds views and pointers to literals, so the table below can be constexpr; the language is
// chosen where an entry is used, not here.
struct ItemDetailSection {
  QStringView icon;
  const char* cs;
  const char* en;
};
// The position in this table is the section number used throughout: 0 loans, 1 service, 2
// attachments. It also indexes _pages, _sectionRows, the tabs and the text tables below, so a new
// order here must be repeated in all of them.
constexpr ItemDetailSection kItemDetailSections[] = {{u"handshake", "Půjčky", "Loans"},
                                                     {u"build", "Servis", "Service"},
                                                     {u"photo_library", "Přílohy", "Attachments"}};

// The lists' empty texts and their add buttons, by section.
constexpr const char* kItemDetailEmptyTexts[][2] = {
    {"Žádné výpůjčky", "No loans"},
    {"Žádné servisní záznamy", "No service records"},
    {"Žádné přílohy", "No attachments"}};
// Indexed by section like the table above. The buttons themselves exist only for editors.
constexpr const char* kItemDetailAddTexts[][2] = {
    {"Půjčit", "Loan out"}, {"Přidat záznam", "Add record"}, {"Přidat", "Add"}};
// Two rows only, because the attachments section has no filter panel.
constexpr const char* kItemDetailFilterHeadings[][2] = {{"Filtrovat půjčky", "Filter loans"},
                                                        {"Filtrovat servis", "Filter service"}};

// The filter values of the two panels, each with its label.
constexpr const char* kItemDetailLoanFilters[][3] = {
    {"all", "Vše", "All"}, {"active", "Aktivní", "Active"}, {"returned", "Vráceno", "Returned"}};
// The first column is the value handed to setServiceType and also becomes part of the chip's
// object name. _buildFilterPanel repeats the number of rows of both filter tables as 3 and 6, so a
// row added here needs that count raised as well.
constexpr const char* kItemDetailServiceFilters[][3] = {{"all", "Vše", "All"},
                                                        {"service", "Servis", "Service"},
                                                        {"inspection", "Prohlídka", "Inspection"},
                                                        {"repair", "Oprava", "Repair"},
                                                        {"fuel", "Tankování", "Fuel"},
                                                        {"other", "Ostatní", "Other"}};

// The card's labels and values are Czech in either language.
QString itemDetailTypeLabel(const std::optional<QString>& type) {
  // An optional without a value equals none of the literals, so a missing type and an unknown one
  // both fall through to "Obecné".
  if (type == u"vehicle") return QStringLiteral("Vozidlo");
  if (type == u"tool") return QString::fromUtf8("Nářadí");
  if (type == u"electronics") return QStringLiteral("Elektronika");
  return QString::fromUtf8("Obecné");
}

// The photo's source ("Vyfotit" or "Vybrat z galerie"), then the picker; none when either is
// cancelled.
QCoro::Task<std::optional<PickedMedia>> pickEquipmentPhoto(QWidget* screen) {
  // The page can be destroyed while the sheet or the picker is open; the guarded pointer then
  // turns null, whereas the raw screen pointer would dangle.
  QPointer<QWidget> self(screen);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  const ColorScheme& colors = Theme::instance().colors();
  const std::pair<QStringView, QString> rows[] = {
      {u"photo_camera", itemDetailText("Vyfotit", "Take photo")},
      {u"photo_library", itemDetailText("Vybrat z galerie", "Choose from gallery")}};
  for (int i = 0; i < 2; ++i) {
    auto* row = new QPushButton(makeMaterialIcon(rows[i].first, colors.onSurfaceVariant),
                                rows[i].second, content);
    setButtonKind(row, ButtonKind::navigation);
    // Each row closes the sheet with its own index as the answer: 0 for the camera, 1 for the
    // gallery. The test of answer->toInt() further down relies on this order of rows.
    QObject::connect(row, &QPushButton::clicked, row, [row, i] { BottomSheet::close(row, i); });
    column->addWidget(row);
  }
  const std::optional<QVariant> answer = co_await showModalBottomSheet(screen, content);
  // A dismissed sheet yields no answer, and a page that is gone has nothing to open the picker
  // over; both count as cancelled.
  if (!answer || !self) co_return std::nullopt;
  const MediaSource source = answer->toInt() == 0 ? MediaSource::camera : MediaSource::gallery;
  co_return co_await pickAttachmentImage(source, self);
}

// The image editor over the picture, on a 2048 x 2048 canvas.
QCoro::Task<std::optional<QString>> editEquipmentPhoto(QWidget* screen, QString path,
                                                       QString fileName) {
  AppNavigator* navigator = equipmentNavigatorOf(screen);
  // Without a navigator the editor has nowhere to go. The caller treats the empty result like a
  // cancelled edit, so it uploads neither the edited copy nor the original.
  if (!navigator) co_return std::nullopt;
  auto* editor = new DrawingEditorScreen(path, fileName, QSize(2048, 2048));
  const std::optional<DrawingEditorResult> result =
      co_await pushForResult<DrawingEditorResult>(navigator, editor);
  if (!result) co_return std::nullopt;
  co_return result->path;
}

}  // namespace

// Fills in only what comes from the registry: the API, the access token and the printer settings.
// The remaining callbacks stay empty and get their defaults in the constructor.
EquipmentItemDetailScreen::Services EquipmentItemDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EquipmentItemDetailScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  AuthService* auth = registry->read<AuthService>();
  // The lambda holds a plain pointer, so the auth service has to outlive any screen that may still
  // ask for a token.
  s.accessToken = [auth]() { return auth->getAccessToken(); };
  // The provider is tracked rather than held: once it is destroyed the getter returns null, which
  // _printLabel treats the same as a printer that is not set up.
  QPointer<PrinterSettingsProvider> printers(registry->read<PrinterSettingsProvider>());
  s.printerSettings = [printers] { return printers.data(); };
  return s;
}

// The order of construction matters: the lists, pages, section rows and filter panels have to
// exist before _retranslate and _redrawIcons walk over them, and the loads come last because they
// rebuild the lists straight away.
EquipmentItemDetailScreen::EquipmentItemDetailScreen(Services services, EquipmentItem item,
                                                     bool canEdit, EquipmentGroup group,
                                                     QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _item(std::move(item)),
      _canEdit(canEdit),
      _group(std::move(group)) {
  setObjectName(QStringLiteral("EquipmentItemDetailScreen"));
  // A default is installed only where the caller left a callback empty, so single steps such as
  // sending, asking or opening a form can be replaced without touching the others.
  if (!_services.sendLabel) {
    _services.sendLabel = [](QByteArray bytes, QString host, int port) {
      return PrinterService::instance().sendLabelBytes(std::move(bytes), std::move(host), port);
    };
  }
  if (!_services.editItem) {
    _services.editItem = [](QWidget* screen, EquipmentItem item) {
      // The group's id is copied before item is moved into the call, so the result does not depend
      // on the order in which the arguments are evaluated.
      const qint64 groupId = item.nGroupId;
      return openEquipmentItemForm(screen, std::nullopt, std::move(item), groupId);
    };
  }
  if (!_services.addLoan) _services.addLoan = openEquipmentLoanForm;
  if (!_services.serviceForm) _services.serviceForm = openEquipmentServiceForm;
  if (!_services.openGroup) {
    _services.openGroup = [](QWidget* screen, const EquipmentGroup& group,
                             std::optional<qint64> locationId) {
      pushEquipmentGroupDetail(screen, group, locationId);
    };
  }
  if (!_services.openBarcode) _services.openBarcode = pushEquipmentBarcodeSearch;
  // An equipment picture is no gallery attachment: it opens in a viewer of its own, which offers
  // nothing of the gallery's (linking it to an event would take the equipment link's id for a
  // gallery attachment's).
  if (!_services.openPicture) _services.openPicture = pushEquipmentPhoto;
  if (!_services.pickPhoto) _services.pickPhoto = pickEquipmentPhoto;
  if (!_services.editChoice) _services.editChoice = showImageAttachmentEditChoiceSheet;
  if (!_services.editImage) _services.editImage = editEquipmentPhoto;
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _title->setText(_item.sName);
  // The label printer's action is named in Czech in either language.
  _print = new EquipmentHeaderAction(QStringLiteral("printLabel"), QStringLiteral("print"),
                                     QString::fromUtf8("Tisknout štítek"),
                                     QString::fromUtf8("Tisknout štítek"), this);
  // A slot cannot await a coroutine, so here and in the other click handlers the task is handed to
  // spawn together with a name for the operation.
  connect(_print, &QToolButton::clicked, this, [this] {
    spawn(_printLabel(), QStringLiteral("EquipmentItemDetailScreen.print"), ErrorKind::caught);
  });
  bar->addWidget(_print);
  _refresh = new EquipmentHeaderAction(QStringLiteral("refresh"), QStringLiteral("refresh"),
                                       QStringLiteral("Obnovit"), QStringLiteral("Refresh"), this);
  connect(_refresh, &QToolButton::clicked, this, [this] {
    // Refresh reads the three lists again, but not the item itself, its location path or the
    // token; the card keeps the item that was passed in. The three loads are independent, so one
    // that fails does not hold up the others.
    spawn(_loadLoans(), QStringLiteral("EquipmentItemDetailScreen.loans"), ErrorKind::caught);
    spawn(_loadService(), QStringLiteral("EquipmentItemDetailScreen.service"), ErrorKind::caught);
    spawn(_loadAttachments(), QStringLiteral("EquipmentItemDetailScreen.attachments"),
          ErrorKind::caught);
  });
  bar->addWidget(_refresh);
  if (_canEdit) {
    _edit = new EquipmentHeaderAction(QStringLiteral("editItem"), QStringLiteral("edit"),
                                      QStringLiteral("Upravit"), QStringLiteral("Edit"), this);
    connect(_edit, &QToolButton::clicked, this, [this] {
      spawn(_editItem(), QStringLiteral("EquipmentItemDetailScreen.edit"), ErrorKind::caught);
    });
    bar->addWidget(_edit);
  }
  layout->addLayout(bar);

  _card = new QWidget(this);
  auto* cardLayout = new QVBoxLayout(_card);
  cardLayout->setContentsMargins(16, 4, 16, 8);
  // Whether there is a photo widget is decided here once. Items without a main photo never get
  // one, so later code has to test _photo before using it.
  if (_item.sMainPhotoUrlFull) {
    // Kept across the card's rebuilds: the picture stays while the facts are laid out again.
    _photo = new EquipmentMainPhoto(*_item.sMainPhotoUrlFull, _card);
    // Address and token are read at the click, not when connecting, so a token that arrived after
    // construction is used.
    connect(_photo, &EquipmentMainPhoto::opened, this, [this] {
      if (_item.sMainPhotoUrlFull) _services.openPicture(this, *_item.sMainPhotoUrlFull, _token);
    });
    cardLayout->addWidget(_photo);
  }
  layout->addWidget(_card);

  _tabs = new QTabWidget(this);
  // The texts and icons come from _retranslate and _redrawIcons at the end.
  _loansList = new EquipmentDetailList(QString(), _tabs);
  _serviceList = new EquipmentDetailList(QString(), _tabs);
  _attachmentsList = new EquipmentDetailList(QString(), _tabs);
  // Attachments are the one list whose rows can be opened; loan and service rows offer their
  // actions alone.
  _attachmentsList->setOpensRows(true);
  _attachmentsList->setEmptyIcon(QStringLiteral("attachment"));
  if (_canEdit) {
    // The empty view's own way to the first attachment, beside the floating "Přidat".
    _emptyAddAttachmentButton = new QPushButton(this);
    _emptyAddAttachmentButton->setObjectName(QStringLiteral("emptyAddAttachment"));
    setButtonKind(_emptyAddAttachmentButton, ButtonKind::tonal);
    connect(_emptyAddAttachmentButton, &QPushButton::clicked, this, [this] {
      spawn(_uploadAttachment(), QStringLiteral("EquipmentItemDetailScreen.upload"),
            ErrorKind::caught);
    });
    _attachmentsList->setEmptyAction(_emptyAddAttachmentButton);
  }
  connect(_attachmentsList, &EquipmentDetailList::rowActivated, this, [this](int row) {
    // The attachments are not filtered, so a row number is directly an index into _attachments.
    // The range check covers a number that no longer fits the list held now.
    if (row >= 0 && row < _attachments.size()) _openAttachment(_attachments[row]);
  });
  for (EquipmentDetailList* list : {_loansList, _serviceList, _attachmentsList}) {
    // The section number is fixed per list at connection time, and _onAction uses it to decide
    // which records the row number refers to.
    const int which = list == _loansList ? 0 : list == _serviceList ? 1 : 2;
    connect(list, &EquipmentDetailList::actionChosen, this,
            [this, which](int row, const QString& action) { _onAction(which, row, action); });
  }
  // A list with, for editors, its add button at the bottom right.
  auto page = [this](QWidget* list, QPushButton** add, const QString& objectName,
                     auto onAdd) -> QWidget* {
    // Without edit rights the list itself becomes the page and *add is never assigned, which is
    // why _retranslate and _redrawIcons test the add buttons for null.
    if (!_canEdit) return list;
    auto* holder = new QWidget(_tabs);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The list was created as a child of the tabs; from here on it belongs to the holder, so
    // moving the holder between the layouts takes the list and its button along.
    list->setParent(holder);
    column->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 16);
    row->addStretch();
    *add = new QPushButton(holder);
    (*add)->setObjectName(objectName);
    connect(*add, &QPushButton::clicked, this, onAdd);
    row->addWidget(*add);
    column->addLayout(row);
    return holder;
  };
  // The three pages are appended in section order, since _pages is later indexed by section
  // number.
  _pages << page(_loansList, &_addLoanButton, QStringLiteral("addLoan"), [this] {
    spawn(_addLoan(), QStringLiteral("EquipmentItemDetailScreen.addLoan"), ErrorKind::caught);
  });
  _pages << page(_serviceList, &_addServiceButton, QStringLiteral("addService"), [this] {
    spawn(_addService(), QStringLiteral("EquipmentItemDetailScreen.addService"), ErrorKind::caught);
  });
  _pages << page(_attachmentsList, &_addAttachmentButton, QStringLiteral("addAttachment"), [this] {
    spawn(_uploadAttachment(), QStringLiteral("EquipmentItemDetailScreen.upload"),
          ErrorKind::caught);
  });
  for (int i = 0; i < 3; ++i) _tabs->addTab(_pages[i], QString());
  // Connected after the tabs are added, so the index change caused by adding the first tab does
  // not run _selectSection on a half-built page. An index of -1 means no tab is left, and in the
  // wide layout the section rows choose the section instead.
  connect(_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (!_wide && index >= 0) _selectSection(index);
  });
  layout->addWidget(_tabs, 1);

  // The wide body: the side panel (card, sections, the section's filters) beside the content.
  _wideBody = new QWidget(this);
  auto* wideRow = new QHBoxLayout(_wideBody);
  wideRow->setContentsMargins(0, 0, 0, 0);
  wideRow->setSpacing(0);
  _side = new QScrollArea(_wideBody);
  _side->setObjectName(QStringLiteral("itemDetailSidePanel"));
  _side->setFixedWidth(336);
  _side->setWidgetResizable(true);
  _side->setFrameShape(QFrame::NoFrame);
  auto* sideContent = new QWidget(_side);
  _sideColumn = new QVBoxLayout(sideContent);
  _sideColumn->setContentsMargins(0, 0, 0, 16);
  _side->setWidget(sideContent);
  wideRow->addWidget(_side);
  auto* divider = new QFrame(_wideBody);
  divider->setFrameShape(QFrame::VLine);
  wideRow->addWidget(divider);
  _content = new QStackedWidget(_wideBody);
  wideRow->addWidget(_content, 1);
  auto* sectionsDivider = new QFrame(sideContent);
  sectionsDivider->setFrameShape(QFrame::HLine);
  _sideColumn->addWidget(sectionsDivider);
  for (int i = 0; i < 3; ++i) {
    auto* row = new QPushButton(sideContent);
    row->setObjectName(QStringLiteral("section_%1").arg(i));
    row->setCheckable(true);
    setButtonKind(row, ButtonKind::navigation);
    // A click toggles a checkable button by itself; _selectSection then sets the checked state of
    // the three rows again, so clicking the selected row leaves it selected.
    connect(row, &QPushButton::clicked, this, [this, i] { _selectSection(i); });
    _sectionRows << row;
    _sideColumn->addWidget(row);
  }
  _panelDivider = new QFrame(sideContent);
  _panelDivider->setFrameShape(QFrame::HLine);
  _sideColumn->addWidget(_panelDivider);
  // Needs the scroll area's content widget, set above, as parent. Each call also stores its
  // heading, chips and summary label, which _retranslate and _rebuildPanels fill in.
  _loanPanel = _buildFilterPanel(0);
  _servicePanel = _buildFilterPanel(1);
  _sideColumn->addWidget(_loanPanel);
  _sideColumn->addWidget(_servicePanel);
  _sideColumn->addStretch(1);
  layout->addWidget(_wideBody, 1);
  // The side panel's fixed width would keep a narrowing window from getting below it; the narrow
  // layout takes over at the resize instead.
  _wideBody->setMinimumWidth(1);
  // The page starts in its tabbed form; the first resize that meets the wide condition makes
  // _applyLayout switch over.
  _wideBody->hide();

  // A live switch of the scheme or the language reaches the open page: the icons are pictures in
  // one scheme's colours, and the texts were chosen for one language.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    // The card has to be built again because its row icons are pixmaps drawn in the colours of the
    // scheme that was active when the row was made.
    _redrawIcons();
    _rebuildCard();
  });
  _retranslate();
  _redrawIcons();
  _rebuildCard();
  // A QCoro task runs on the caller's stack up to its first suspension, so the loads already call
  // _rebuildLists before the constructor returns. Nothing the lists or the card need may be
  // created after this call.
  _startAll();
}

void EquipmentItemDetailScreen::changeEvent(QEvent* event) {
  // The card is left out: its labels are Czech in both languages, so a language switch does not
  // change it.
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Sets the language-dependent texts again from the tables. It runs once during construction and
// again at each language change, so a new translated widget needs its text set here rather than
// where it is created.
void EquipmentItemDetailScreen::_retranslate() {
  EquipmentDetailList* lists[] = {_loansList, _serviceList, _attachmentsList};
  QPushButton* adds[] = {_addLoanButton, _addServiceButton, _addAttachmentButton};
  for (int i = 0; i < 3; ++i) {
    const QString section = itemDetailText(kItemDetailSections[i].cs, kItemDetailSections[i].en);
    // The tabs hold the pages only in the narrow layout; the wide one shows the section rows.
    if (!_wide) _tabs->setTabText(i, section);
    _sectionRows[i]->setText(section);
    lists[i]->setEmptyText(
        itemDetailText(kItemDetailEmptyTexts[i][0], kItemDetailEmptyTexts[i][1]));
    if (adds[i]) {
      adds[i]->setText(itemDetailText(kItemDetailAddTexts[i][0], kItemDetailAddTexts[i][1]));
      adds[i]->setAccessibleName(adds[i]->text());
    }
  }
  if (_emptyAddAttachmentButton) {
    _emptyAddAttachmentButton->setText(itemDetailText("Přidat přílohu", "Add attachment"));
    _emptyAddAttachmentButton->setAccessibleName(_emptyAddAttachmentButton->text());
  }
  for (int which = 0; which < 2; ++which) {
    _filterHeadings[which]->setText(
        itemDetailText(kItemDetailFilterHeadings[which][0], kItemDetailFilterHeadings[which][1]));
    for (int i = 0; i < _filterChips[which].size(); ++i) {
      // A chip's position equals its row in the filter table because _buildFilterPanel appends
      // them in table order. Both tables have rows of three strings, so one reference type fits
      // either.
      const auto& filter = which == 0 ? kItemDetailLoanFilters[i] : kItemDetailServiceFilters[i];
      _filterChips[which][i]->setText(itemDetailText(filter[1], filter[2]));
    }
  }
  // The cards' lines and the summaries are built from the texts of the language now.
  _rebuildLists();
}

// Icons are drawn in a fixed colour, so a change of scheme needs new ones. The tab and the section
// row show the same symbol, but each takes the colour of its own surface and therefore gets its
// own drawing.
void EquipmentItemDetailScreen::_redrawIcons() {
  const ColorScheme& colors = Theme::instance().colors();
  for (int i = 0; i < 3; ++i) {
    const QIcon icon = makeMaterialIcon(kItemDetailSections[i].icon, colors.onSurfaceVariant);
    if (!_wide) _tabs->setTabIcon(i, icon);
    _sectionRows[i]->setIcon(makeMaterialIcon(
        kItemDetailSections[i].icon, buttonContentColor(ButtonKind::navigation, colors, false)));
  }
  for (QPushButton* add : {_addLoanButton, _addServiceButton, _addAttachmentButton}) {
    const QString icon =
        add == _addAttachmentButton ? QStringLiteral("add_photo_alternate") : QStringLiteral("add");
    if (add) add->setIcon(makeMaterialIcon(icon, buttonContentColor(ButtonKind::filled, colors)));
  }
  _attachmentsList->redrawEmptyIcon();
  if (_emptyAddAttachmentButton) {
    _emptyAddAttachmentButton->setIcon(
        makeMaterialIcon(u"add_photo_alternate", buttonContentColor(ButtonKind::tonal, colors)));
  }
}

void EquipmentItemDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The guard is set at the first show because the navigator is looked up from the widget, which
  // may not be on one before. If none is found the flag stays false and the next show tries again.
  if (_guarded) return;
  AppNavigator* navigator = equipmentNavigatorOf(this);
  if (!navigator) return;
  _guarded = true;
  // Every way back (the back control, Escape, the mouse's back button) asks the navigator to pop:
  // refuse the plain pop and leave with the changed flag instead.
  QPointer<EquipmentItemDetailScreen> self(this);
  // The guard may be called after the page has been destroyed, hence the tracked pointer.
  // Returning false stops the plain pop; closeWithResult does its own with popWith.
  navigator->setPopGuard(this, [self] {
    if (self) self->closeWithResult();
    return false;
  });
}

void EquipmentItemDetailScreen::closeWithResult() {
  AppNavigator* navigator = equipmentNavigatorOf(this);
  // Pops only while this page is on top. With an editor or a form above it, the pop would close
  // that page and hand it a result meant for this one's opener.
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

// Waits for the token and passes it to the places that load pictures. Until it arrives, _token is
// empty and the main photo and the thumbnails work without one.
QCoro::Task<void> EquipmentItemDetailScreen::_loadToken() {
  if (!_services.accessToken) co_return;
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QString> token;
  try {
    token = co_await _services.accessToken();
  } catch (const std::exception&) {
    token.reset();  // no token: the pictures load without it
  }
  // With no token _token stays unset, and later openings pass on that empty value.
  if (!isMounted(self) || !token) co_return;
  _token = token;
  // The photo widget was built in the constructor, before any token was known, so it has to be
  // told now; the same holds for the attachment thumbnails.
  if (_photo) _photo->setToken(_token);
  _attachmentsList->thumbnails()->setToken(_token);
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
  // The answer may be empty or hold no steps. _rebuildCard then falls back to the item's own
  // location name, just as it does when the request fails.
  _path = std::move(path);
  _rebuildCard();
}

// The three lists load alike: the latest request of a list wins, a failure keeps what is shown.
#define EQUIPMENT_ITEM_LIST_LOAD(method, call, list, flag, requests) \
  QCoro::Task<void> EquipmentItemDetailScreen::method() {            \
    if (!_services.api) co_return;                                   \
    QPointer<EquipmentItemDetailScreen> self(this);                  \
    const LatestRequest::Ticket mine = requests.start();             \
    flag = true;                                                     \
    _rebuildLists();                                                 \
    std::optional<decltype(list)> read;                              \
    try {                                                            \
      read = co_await _services.api->call(_item.nId);                \
    } catch (const std::exception&) {                                \
      read.reset();                                                  \
    }                                                                \
    if (!isMounted(self) || !requests.isLatest(mine)) co_return;     \
    if (read) list = std::move(*read);                               \
    flag = false;                                                    \
    _rebuildLists();                                                 \
  }

// Each use of the macro defines one coroutine. If refresh is pressed twice, the second start holds
// the latest ticket, so the first answer is dropped whenever it comes and the loading flag is left
// to the second. After a failure read is empty: the old list stays, but the flag still goes down
// so that the list does not remain in its loading state.
EQUIPMENT_ITEM_LIST_LOAD(_loadLoans, fetchEquipmentLoans, _loans, _loadingLoans, _loansLoads)
EQUIPMENT_ITEM_LIST_LOAD(_loadService, fetchEquipmentServiceRecords, _service, _loadingService,
                         _serviceLoads)
EQUIPMENT_ITEM_LIST_LOAD(_loadAttachments, fetchEquipmentAttachments, _attachments,
                         _loadingAttachments, _attachmentsLoads)
#undef EQUIPMENT_ITEM_LIST_LOAD

void EquipmentItemDetailScreen::_showError(const QString& prefix, const QString& text) {
  showSnackBar(this, prefix + text, SnackBarVariant::Error);
}

// The common end of a change: await the call, then either show the error or set the changed flag
// and run the given load. A failed call neither sets the flag nor reloads, since nothing is known
// to have changed.
QCoro::Task<void> EquipmentItemDetailScreen::_applyThenReload(QCoro::Task<void> call,
                                                              ListLoad reload) {
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QString> failure;
  try {
    co_await std::move(call);
  } catch (const std::exception&) {
    // The text is taken inside the handler, where the exception is still current, but shown only
    // after the check that the page exists.
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _showError(itemDetailText("Chyba: ", "Error: "), *failure);
    co_return;
  }
  // Set before the reload, so a user who leaves while the list is still loading nevertheless
  // reports the change to the opener.
  _changed = true;
  co_await (this->*reload)();
}

// Takes a callable rather than a task because a QCoro task starts running as soon as it is
// created: given a task, a deletion would already be under way while the question is on screen.
// The parameters are passed by value, so the coroutine keeps its own copies across the wait.
QCoro::Task<void> EquipmentItemDetailScreen::_confirmThenApply(ConfirmDialogOptions question,
                                                               ChangeCall call, ListLoad reload) {
  QPointer<EquipmentItemDetailScreen> self(this);
  question.cancelLabel = itemDetailText("Zrušit", "Cancel");
  QCoro::Task<std::optional<bool>> asking = _services.confirm(this, std::move(question));
  const std::optional<bool> answer = co_await std::move(asking);
  // The answer is optional, so this one comparison covers both a "no" and a dialog closed without
  // an answer; only an explicit true goes on.
  if (!isMounted(self) || answer != true) co_return;
  co_await _applyThenReload(call(), reload);
}

namespace {

// Question shared by the three deletions. The cancel label is missing on purpose here, since
// _confirmThenApply sets it for each question.
ConfirmDialogOptions itemDeletionQuestion(const char* cs, const char* en) {
  return ConfirmDialogOptions{
      .title = itemDetailText(cs, en),
      .message = itemDetailText("Tato akce je nevratná.", "This action cannot be undone."),
      .confirmLabel = itemDetailText("Smazat", "Delete"),
      .destructive = true};
}

}  // namespace

// Not a coroutine itself: it prepares the question and the call and returns the task of
// _confirmThenApply. Its loan parameter is gone by the time the user answers, so the lambda copies
// the id and the API pointer instead of referring to it.
QCoro::Task<void> EquipmentItemDetailScreen::_returnLoan(EquipmentLoan loan) {
  ApiService* api = _services.api;
  return _confirmThenApply(
      ConfirmDialogOptions{.title = itemDetailText("Vrátit předmět?", "Return item?"),
                           .message = itemDetailText("Označit výpůjčku od %1 jako vrácenou?",
                                                     "Mark the loan to %1 as returned?")
                                          .arg(loan.borrowerName()),
                           .confirmLabel = itemDetailText("Vrátit", "Return")},
      [api, id = loan.nId] { return api->returnEquipmentLoan(id); },
      &EquipmentItemDetailScreen::_loadLoans);
}

QCoro::Task<void> EquipmentItemDetailScreen::_deleteLoan(EquipmentLoan loan) {
  ApiService* api = _services.api;
  return _confirmThenApply(
      itemDeletionQuestion("Smazat výpůjčku?", "Delete loan?"),
      [api, id = loan.nId] { return api->deleteEquipmentLoan(id); },
      &EquipmentItemDetailScreen::_loadLoans);
}

// Reloading the service list also brings the side panel's record count and total up to date,
// because _rebuildLists ends up in _rebuildPanels.
QCoro::Task<void> EquipmentItemDetailScreen::_deleteService(EquipmentServiceRecord record) {
  ApiService* api = _services.api;
  return _confirmThenApply(
      itemDeletionQuestion("Smazat záznam?", "Delete record?"),
      [api, id = record.nId] { return api->deleteEquipmentServiceRecord(id); },
      &EquipmentItemDetailScreen::_loadService);
}

// Deletes by nId, the same link id that _setMainPhoto uses; nAttachmentId is a different number
// and serves to recognise the main photo.
QCoro::Task<void> EquipmentItemDetailScreen::_deleteAttachment(EquipmentAttachment attachment) {
  ApiService* api = _services.api;
  return _confirmThenApply(
      itemDeletionQuestion("Smazat přílohu?", "Delete attachment?"),
      [api, id = attachment.nId] { return api->deleteEquipmentAttachment(id); },
      &EquipmentItemDetailScreen::_loadAttachments);
}

QCoro::Task<void> EquipmentItemDetailScreen::_setMainPhoto(EquipmentAttachment attachment) {
  // The link between the item and the file, not the file's own id.
  co_await _applyThenReload(_services.api->setEquipmentMainPhoto(_item.nId, attachment.nId),
                            &EquipmentItemDetailScreen::_loadAttachments);
}

// Prints in three steps: wait for the settings, build the label's bytes for the configured printer
// type, send them to its host and port. An unconfigured printer ends with a hint, and a failure in
// building or sending ends with one error message.
QCoro::Task<void> EquipmentItemDetailScreen::_printLabel() {
  QPointer<EquipmentItemDetailScreen> self(this);
  // The settings may be read here for the first time: their stored values are still on the way.
  QPointer<PrinterSettingsProvider> settings(_services.printerSettings ? _services.printerSettings()
                                                                       : nullptr);
  if (settings) co_await settings->ensureLoaded();
  if (!isMounted(self)) co_return;
  // The provider is tested again because it may have been destroyed during the wait above, in
  // which case the tracked pointer is now null.
  if (!settings || !settings->isLabelConfigured()) {
    showSnackBar(this, QString::fromUtf8("Štítková tiskárna není nastavena. Nastavte ji v "
                                         "Nastavení → Tiskárny."));
    co_return;
  }
  // Type, host and port are copied before the next wait, so one print uses one consistent set even
  // if the settings change or the provider disappears meanwhile.
  const LabelPrinterType type = settings->labelPrinterType();
  const QString host = settings->labelPrinterHost();
  const int port = settings->labelPrinterPort();
  std::optional<QString> failure;
  try {
    // Choosing the driver and building the label happen inside the try as well, so an exception
    // from either is reported in the same way as a failed transfer.
    const std::unique_ptr<LabelPrinterDriver> driver = LabelPrinterDriver::forType(type);
    QByteArray bytes = driver->buildEquipmentLabel(_item);
    co_await _services.sendLabel(std::move(bytes), host, port);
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

QCoro::Task<void> EquipmentItemDetailScreen::_editItem() {
  QPointer<EquipmentItemDetailScreen> self(this);
  const bool saved = co_await _services.editItem(this, _item);
  // The item is not read again: the opener reloads its list from the changed flag.
  if (isMounted(self) && saved) _changed = true;
}

QCoro::Task<void> EquipmentItemDetailScreen::_addLoan() {
  QPointer<EquipmentItemDetailScreen> self(this);
  const bool saved = co_await _services.addLoan(this, _item);
  // A form that closes without saving changes nothing: the flag stays as it was and no request is
  // sent.
  if (!isMounted(self) || !saved) co_return;
  _changed = true;
  co_await _loadLoans();
}

QCoro::Task<void> EquipmentItemDetailScreen::_addService() {
  QPointer<EquipmentItemDetailScreen> self(this);
  // An empty record makes this a new entry; _editService opens the same form with an existing
  // record.
  const bool saved = co_await _services.serviceForm(this, _item, std::nullopt);
  if (!isMounted(self) || !saved) co_return;
  _changed = true;
  co_await _loadService();
}

QCoro::Task<void> EquipmentItemDetailScreen::_editService(EquipmentServiceRecord record) {
  QPointer<EquipmentItemDetailScreen> self(this);
  // The record can be moved because this coroutine owns its copy; the list it came from may be
  // reloaded while the form is open.
  const bool saved = co_await _services.serviceForm(this, _item, std::move(record));
  if (!isMounted(self) || !saved) co_return;
  _changed = true;
  co_await _loadService();
}

QString EquipmentItemDetailScreen::_fileNameFromPath(const QString& path) {
  // Takes the later of the two kinds of separator, so paths from Windows and from elsewhere both
  // work, even when mixed: in "C:\foto/a.jpg" the slash at 7 beats the backslash at 2 and leaves
  // "a.jpg". Without a separator both searches give -1 and the whole string is the name; a path
  // ending in a separator gives an empty one.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return cut < 0 ? path : path.mid(cut + 1);
}

void EquipmentItemDetailScreen::_openAttachment(const EquipmentAttachment& attachment) {
  // PDFs are downloaded and handed to another program; anything else goes to the picture viewer,
  // with the token known at this moment.
  if (attachment.isPdf()) {
    spawn(_openDocument(attachment), QStringLiteral("EquipmentItemDetail.openDocument"),
          ErrorKind::caught);
    return;
  }
  _services.openPicture(this, attachment.sUrlFull, _token);
}

// Takes its attachment by value: the caller passes a reference into _attachments, and a reload can
// replace that list while the download runs.
QCoro::Task<void> EquipmentItemDetailScreen::_openDocument(EquipmentAttachment attachment) {
  QPointer<EquipmentItemDetailScreen> self(this);
  // One download per document at a time: a second tap while it comes adds nothing.
  if (_openingDocuments.contains(attachment.nId)) co_return;
  // The id stays in the set for the length of the wait. It is removed before the outcome is
  // examined, so a document that failed can be tried again at once.
  _openingDocuments.insert(attachment.nId);
  PrivateDownloadNaming naming;
  // The attachment's own name comes first, otherwise the last part of the address's path.
  // QUrl::path leaves out the query, so an address ending in "navod.pdf?v=2" gives "navod.pdf".
  naming.fallbackName =
      attachment.sAttachmentName.value_or(_fileNameFromPath(QUrl(attachment.sUrlFull).path()));
  naming.extensions = {QStringLiteral("pdf")};
  const MediaRequest request = outside_address::attachment.read(attachment.sUrlFull, _token);
  const PrivateOpenOutcome outcome = co_await openPrivateDownload(request, naming);
  // If the page has been closed there is nobody to tell, and the set of running downloads went
  // with it.
  if (!isMounted(self)) co_return;
  _openingDocuments.remove(attachment.nId);
  if (outcome.unopened) {
    // As with the report cards: the document is fine, a program for it is missing, and the user
    // can still take the file from where it is.
    showSnackBar(this, itemDetailText("Dokument je stažený, ale žádný program ho tu neumí "
                                      "otevřít: %1",
                                      "The document was downloaded, but no program here can open "
                                      "it: %1")
                           .arg(QDir::toNativeSeparators(*outcome.unopened)));
  } else if (outcome.failure) {
    // The detailed reason goes to the log, while the user gets a general message in their own
    // language.
    qInfo().noquote() << "[Equipment] document not opened:" << *outcome.failure;
    showSnackBar(this,
                 itemDetailText("Dokument se nepodařilo otevřít", "Could not open the document"),
                 SnackBarVariant::Error);
  }
}

// First step of the upload: pick a picture, choose between original and editing, then send.
// Cancelling any of these dialogs ends the chain before anything is uploaded.
QCoro::Task<void> EquipmentItemDetailScreen::_uploadAttachment() {
  QPointer<EquipmentItemDetailScreen> self(this);
  const std::optional<PickedMedia> picked = co_await _services.pickPhoto(this);
  if (!isMounted(self) || !picked) co_return;
  co_await _chooseEquipmentImageUploadFlow(picked->path);
}

// Sending the original uploads one file. Choosing to edit uploads two, the untouched original and
// then the edited copy, so the list gains both.
QCoro::Task<void> EquipmentItemDetailScreen::_chooseEquipmentImageUploadFlow(QString path) {
  QPointer<EquipmentItemDetailScreen> self(this);
  const std::optional<ImageAttachmentEditChoice> choice = co_await _services.editChoice(this);
  if (!isMounted(self) || !choice) co_return;
  if (*choice == ImageAttachmentEditChoice::sendOriginal) {
    co_await _uploadEquipmentAttachmentFile(path);
    co_return;
  }
  // The edited copy is named after the original file, with the folders cut off first, because only
  // the last part of the path is a file name.
  const QString name = buildEditedAttachmentFileName(_fileNameFromPath(path));
  const std::optional<QString> edited = co_await _services.editImage(this, path, name);
  if (!isMounted(self) || !edited) co_return;  // left the editor: nothing is uploaded
  // Awaited on its own, so the two files go up one after the other. A failure is reported inside
  // the call and not thrown, which is what lets the next line run regardless.
  co_await _uploadEquipmentAttachmentFile(path);
  // The edited copy follows even when the original failed.
  if (isMounted(self)) co_await _uploadEquipmentAttachmentFile(*edited);
}

// Catches its own errors and returns normally, so a caller cannot tell success from failure by the
// await. Each successful file reloads the attachments, which means the editing path reloads them
// twice.
QCoro::Task<void> EquipmentItemDetailScreen::_uploadEquipmentAttachmentFile(QString path) {
  QPointer<EquipmentItemDetailScreen> self(this);
  std::optional<QString> failure;
  try {
    co_await _services.api->uploadEquipmentAttachment(_item.nId, path);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  if (failure) {
    _showError(itemDetailText("Chyba uploadu: ", "Upload error: "), *failure);
    co_return;
  }
  _changed = true;
  co_await _loadAttachments();
}

// The card as plain "label: value" lines, collected while the rows are built, so it always matches
// the last _rebuildCard.
QStringList EquipmentItemDetailScreen::cardLines() const { return _cardTexts; }

void EquipmentItemDetailScreen::_rebuildCard() {
  // The constructor gives the card a QVBoxLayout, which is what makes this cast valid. New rows
  // are appended at its end; the main photo is not among _cardRows and so keeps its place above
  // them.
  auto* cardLayout = static_cast<QVBoxLayout*>(_card->layout());
  // Deletion is put off until the event loop runs again, so a row is not destroyed underneath a
  // signal that one of its own buttons may still be delivering.
  for (QWidget* row : _cardRows) row->deleteLater();
  _cardRows.clear();
  _cardTexts.clear();
  const ColorScheme& colors = Theme::instance().colors();
  // A row: a small grey icon, the label in medium weight, then the value or the steps.
  auto addRow = [&](QStringView icon, const QString& label) {
    auto* row = new QWidget(_card);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    auto* mark = new QLabel(row);
    mark->setPixmap(makeMaterialIcon(icon, colors.onSurfaceVariant).pixmap(16, 16));
    layout->addWidget(mark);
    auto* name = new QLabel(label + QStringLiteral(": "), row);
    QFont medium = name->font();
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    layout->addWidget(name);
    cardLayout->addWidget(row);
    _cardRows << row;
    return layout;
  };
  // Builds on addRow and puts the value into the row that layout belongs to. The same pair is
  // added to _cardTexts, so widget and text line cannot drift apart.
  auto addFact = [&](QStringView icon, const QString& label, const QString& value) {
    QHBoxLayout* layout = addRow(icon, label);
    auto* text = new QLabel(value, layout->parentWidget());
    // By default QLabel guesses whether a text is rich. Notes and names are free text, and
    // something like "<b>5</b>" has to appear as it was typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // The card's labels and values are Czech in every language, as the printed card is.
    text->setProperty("keepsLanguage", true);
    layout->addWidget(text, 1);
    _cardTexts << label + QStringLiteral(": ") + value;
  };

  if (_path && !_path->isEmpty()) {
    QHBoxLayout* row = addRow(u"place", QString::fromUtf8("Umístění"));
    // The steps wrap over as many lines as they need; each step after the first keeps its " ›"
    // with it on the same line.
    auto* steps = new FlowLayout(nullptr, 4);
    row->addLayout(steps, 1);
    QStringList names;
    // The last step is the innermost place, the one the item itself lies in. Reading it here
    // relies on the check above that the path is not empty.
    const qint64 own = _path->last().id;
    for (int i = 0; i < _path->size(); ++i) {
      const LocationPathItem step = (*_path)[i];
      names << step.name;
      // Each step is one widget holding its divider and its name, so the flow layout can only
      // break between steps. Three steps get two dividers, because the first has none.
      auto* parent = new QWidget(row->parentWidget());
      auto* layout = new QHBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(4);
      steps->addWidget(parent);
      if (i > 0) {
        auto* divider = new QLabel(QString::fromUtf8("›"), parent);
        divider->setProperty("role", QStringLiteral("secondary"));
        layout->addWidget(divider);
      }
      // A step without a barcode has nothing to search for and becomes plain text, even when it is
      // the item's own place.
      if (!step.barcode) {
        auto* plain = new QLabel(step.name, parent);
        plain->setTextFormat(Qt::PlainText);
        layout->addWidget(plain);
        continue;
      }
      auto* link = new QPushButton(step.name, parent);
      link->setObjectName(QStringLiteral("locationStep"));
      // A step of the path is a chip that opens the place.
      setButtonKind(link, ButtonKind::chip);
      link->setCursor(Qt::PointingHandCursor);
      QPointer<EquipmentItemDetailScreen> self(this);
      // With a path of ids 1, 4 and 9, own is 9: the chip of step 9 opens the group's items at
      // that location, while those of 1 and 4 open a barcode search.
      const bool last = step.id == own;
      // The step is captured as a copy, so the chip does not depend on _path, which a later load
      // can replace while old rows still wait for deletion.
      connect(link, &QPushButton::clicked, this, [self, step, last] {
        if (!self) return;
        // The item's own place: the group's items there; an outer one: its barcode search.
        if (last) {
          self->_services.openGroup(self, self->_group, self->_item.nLocationId);
        } else {
          self->_services.openBarcode(self, *step.barcode);
        }
      });
      layout->addWidget(link);
    }
    // The icon and the label stay beside the first line of steps when the steps take more.
    const int firstLine = steps->itemAt(0)->sizeHint().height();
    // Items 0 and 1 of the row are the icon and the label, in the order addRow added them; the
    // steps are item 2. Giving both the height of the first step and aligning them to the top
    // keeps them level with the first line.
    for (int i = 0; i < 2; ++i) {
      QWidget* lead = row->itemAt(i)->widget();
      lead->setMinimumHeight(firstLine);
      row->setAlignment(lead, Qt::AlignTop);
    }
    _cardTexts << QString::fromUtf8("Umístění: ") + names.join(QString::fromUtf8(" › "));
  } else if (_item.sLocationName) {
    // Reached when there are no path steps, be it because the load is still running, failed or
    // returned nothing: the place then shows as one plain name.
    addFact(u"place", QString::fromUtf8("Umístění"), *_item.sLocationName);
  }
  if (_item.sBarcode) addFact(u"qr_code", QStringLiteral("Barcode"), *_item.sBarcode);
  // The type is the one row that is always present; facts without a value get no row at all.
  addFact(u"category", QStringLiteral("Typ"), itemDetailTypeLabel(_item.sType));
  if (_item.nQuantity)
    addFact(u"numbers", QString::fromUtf8("Počet kusů"), QString::number(*_item.nQuantity));
  if (_item.sNote && !_item.sNote->isEmpty())
    addFact(u"notes", QString::fromUtf8("Poznámka"), *_item.sNote);
  // Price and document number are shown to editors only, so they are missing from _cardTexts for
  // other users too. The price has two decimals and a point: 1250.5 becomes "1250.50 Kč".
  if (_canEdit) {
    if (_item.fPrice)
      addFact(u"payments", QStringLiteral("Cena"),
              QString::number(*_item.fPrice, 'f', 2) + QString::fromUtf8(" Kč"));
    if (_item.sDocumentNumber)
      addFact(u"receipt", QString::fromUtf8("Č. dokladu"), *_item.sDocumentNumber);
  }
}

namespace {

// Unlike the card's type label, this one follows the language. A type outside the known four ends
// up as "Ostatní" or "Other", so an unfamiliar value still gets a readable row.
QString itemDetailServiceLabel(const QString& type) {
  if (type == u"service") return itemDetailText("Servis", "Service");
  if (type == u"inspection") return itemDetailText("Prohlídka", "Inspection");
  if (type == u"repair") return itemDetailText("Oprava", "Repair");
  if (type == u"fuel") return itemDetailText("Tankování", "Fuel");
  return itemDetailText("Ostatní", "Other");
}

// Ordinary service and unknown types share the "build" icon; only the three types named here
// differ.
QString itemDetailServiceIcon(const QString& type) {
  if (type == u"inspection") return QStringLiteral("checklist");
  if (type == u"repair") return QStringLiteral("handyman");
  if (type == u"fuel") return QStringLiteral("local_gas_station");
  return QStringLiteral("build");
}

// The non-blank parts joined by one blank.
QString itemDetailJoinedName(const std::optional<QString>& first,
                             const std::optional<QString>& second) {
  // Blank parts are dropped before joining, so " Jan " with a missing surname gives "Jan" without
  // a trailing blank. If both are missing the result is empty, and the caller uses that to fall
  // back to the person's id.
  QStringList parts;
  for (const std::optional<QString>& part : {first, second}) {
    if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
  }
  return parts.join(u' ');
}

// Turns one loan into the data of a row without touching the screen. The action names given here
// are the strings _onAction compares, so both have to change together.
EquipmentDetailRow itemDetailLoanRow(const EquipmentLoan& loan, bool canEdit) {
  EquipmentDetailRow row;
  // A loan counts as active as long as it has no return date; icon, accent, subtitle and the
  // "return" action follow from this one test.
  const bool active = !loan.dtReturnDate;
  row.icon = active ? QStringLiteral("handshake") : QStringLiteral("check_circle");
  row.accent = active;
  row.title = loan.borrowerName();
  row.subtitle =
      active ? itemDetailText("Aktivní", "Active") : itemDetailText("Vráceno", "Returned");
  // The first ten characters of an ISO date-time are the year, month and day, so the chip drops
  // the time. A date that is missing produces no chip.
  if (loan.dtLoanDate)
    row.chips << itemDetailText("Půjčeno: ", "Loaned: ") + loan.dtLoanDate->left(10);
  if (loan.dtExpectedReturn)
    row.chips << itemDetailText("Vrátit do: ", "Return by: ") + loan.dtExpectedReturn->left(10);
  if (loan.dtReturnDate)
    row.chips << itemDetailText("Vráceno: ", "Returned: ") + loan.dtReturnDate->left(10);
  row.note = loan.sNote.value_or(QString()).trimmed();
  if (canEdit) {
    // Marking as returned is offered for active loans only, while deleting is available for
    // returned ones as well.
    if (active)
      row.actions << EquipmentRowAction{QStringLiteral("return"),
                                        itemDetailText("Označit jako vráceno", "Mark as returned")};
    row.actions << EquipmentRowAction{QStringLiteral("delete"), itemDetailText("Smazat", "Delete"),
                                      true};
  }
  return row;
}

EquipmentDetailRow itemDetailServiceRow(const EquipmentServiceRecord& record, bool canEdit) {
  EquipmentDetailRow row;
  row.icon = itemDetailServiceIcon(record.sType);
  row.subtitle = itemDetailServiceLabel(record.sType);
  // Needs the subtitle to be set already: a record with a missing or empty title uses its type
  // label as title, and the row then shows the same text twice.
  row.title = record.sTitle && !record.sTitle->isEmpty() ? *record.sTitle : row.subtitle;
  if (record.dtDate) row.chips << record.dtDate->left(10);
  if (record.fCost)
    row.chips << itemDetailText("Náklady: %1 Kč", "Cost: %1 CZK")
                     .arg(QString::number(*record.fCost, 'f', 2));
  if (record.nMileage)
    row.chips << itemDetailText("Tachometr: %1 km", "Mileage: %1 km").arg(*record.nMileage);
  // Litres get one decimal and costs two: 41.26 appears as "41.3 l" and a cost of 1200 as
  // "1200.00".
  if (record.fLiters)
    row.chips << itemDetailText("Litry: %1 l", "Liters: %1 l")
                     .arg(QString::number(*record.fLiters, 'f', 1));
  // The technician is the joined name if there is one, else the id as in "#17"; with neither, the
  // chip is left out.
  QString technician = itemDetailJoinedName(record.sPersonName, record.sPersonSurname);
  if (technician.isEmpty() && record.personId)
    technician = QStringLiteral("#") + QString::number(*record.personId);
  if (!technician.isEmpty()) row.chips << itemDetailText("Technik: ", "Technician: ") + technician;
  row.note = record.sNote.value_or(QString()).trimmed();
  if (canEdit) {
    row.actions << EquipmentRowAction{QStringLiteral("edit"), itemDetailText("Upravit", "Edit")};
    row.actions << EquipmentRowAction{QStringLiteral("delete"), itemDetailText("Smazat", "Delete"),
                                      true};
  }
  return row;
}

EquipmentDetailRow itemDetailAttachmentRow(const EquipmentAttachment& attachment,
                                           std::optional<qint64> mainPhotoId, bool canEdit) {
  EquipmentDetailRow row;
  // The first test makes sure that two missing ids do not count as a match; otherwise an
  // attachment without an id could be shown as the main photo of an item that has none.
  const bool main = attachment.nAttachmentId && attachment.nAttachmentId == mainPhotoId;
  row.icon = attachment.isPdf() ? QStringLiteral("picture_as_pdf") : QStringLiteral("image");
  row.pictureSize = kEquipmentAttachmentThumbnail;
  if (attachment.isPdf()) {
    // A PDF gets no picture address, so its row shows the document icon and not a thumbnail.
    row.errorTone = true;
  } else {
    // The smallest the server has; an empty shaded square until the token is known.
    for (const std::optional<QString>& url :
         {attachment.sUrlMini, attachment.sUrlSmall, std::optional<QString>(attachment.sUrlFull)}) {
      // The candidates run from mini over small to full size, and an empty address is skipped just
      // like a missing one. The full address is wrapped in an optional so that the three share one
      // type.
      if (url && !url->isEmpty()) {
        row.picture = *url;
        break;
      }
    }
    row.pictureFailedIcon = QStringLiteral("broken_image");
  }
  row.title = attachment.sAttachmentName.value_or(attachment.isPdf()
                                                      ? itemDetailText("Dokument", "Document")
                                                      : itemDetailText("Fotografie", "Photo"));
  row.subtitle = attachment.isPdf() ? itemDetailText("PDF dokument", "PDF document")
                                    : itemDetailText("Obrázek", "Image");
  if (attachment.nFileSize)
    row.subtitle += QStringLiteral(" · ") + formatEquipmentAttachmentSize(*attachment.nFileSize);
  if (main) row.chips << itemDetailText("Hlavní", "Main");
  row.note = attachment.sNote.value_or(QString()).trimmed();
  if (canEdit) {
    // Only an image that is not yet the main one can be made main, so a PDF never offers this
    // action.
    if (attachment.isImage() && !main)
      row.actions << EquipmentRowAction{QStringLiteral("setMain"),
                                        itemDetailText("Nastavit jako hlavní", "Set as main")};
    row.actions << EquipmentRowAction{QStringLiteral("delete"), itemDetailText("Smazat", "Delete"),
                                      true};
  }
  return row;
}

}  // namespace

// Rebuilds the three lists from the stored records, the filters and the loading flags, with no
// request to the server. It runs when a load starts and ends, when a filter changes and when the
// language changes, so it must give the same result for the same state.
void EquipmentItemDetailScreen::_rebuildLists() {
  _shownLoans.clear();
  QList<EquipmentDetailRow> loans;
  for (const EquipmentLoan& loan : _loans) {
    if (!equipmentLoanMatchesStatus(loan, _loanStatus)) continue;
    // Records and rows are appended in the same pass, so index i in _shownLoans is always row i on
    // screen. _onAction depends on that pairing, and _shownService is built in the same way.
    _shownLoans << loan;
    loans << itemDetailLoanRow(loan, _canEdit);
  }
  _loansList->show(_loadingLoans, std::move(loans));
  _shownService.clear();
  QList<EquipmentDetailRow> records;
  for (const EquipmentServiceRecord& record : _service) {
    if (!serviceRecordMatchesType(record, _serviceType)) continue;
    _shownService << record;
    records << itemDetailServiceRow(record, _canEdit);
  }
  _serviceList->show(_loadingService, std::move(records));
  // Brings the chips and the summaries in line with the same data the rows were just made from.
  _rebuildPanels();
  QList<EquipmentDetailRow> attachments;
  for (const EquipmentAttachment& attachment : _attachments)
    attachments << itemDetailAttachmentRow(attachment, _item.nMainPhotoId, _canEdit);
  _attachmentsList->show(_loadingAttachments, std::move(attachments));
}

void EquipmentItemDetailScreen::_onAction(int list, int row, const QString& action) {
  // The row's record as it is now; a list reloaded meanwhile has no such row any more.
  const QString where = QStringLiteral("EquipmentItemDetailScreen.") + action;
  // Row numbers count filtered rows. With loans A (active) and B (returned) and the filter on
  // "returned", row 0 is B: _shownLoans[0] finds it, whereas _loans[0] would act on A.
  if (list == 0 && row < _shownLoans.size()) {
    // Copied out of the list because the started coroutine waits for the user's answer, and a
    // reload during that time replaces the list's contents.
    const EquipmentLoan loan = _shownLoans[row];
    if (action == u"return") spawn(_returnLoan(loan), where, ErrorKind::caught);
    if (action == u"delete") spawn(_deleteLoan(loan), where, ErrorKind::caught);
  } else if (list == 1 && row < _shownService.size()) {
    const EquipmentServiceRecord record = _shownService[row];
    if (action == u"edit") spawn(_editService(record), where, ErrorKind::caught);
    if (action == u"delete") spawn(_deleteService(record), where, ErrorKind::caught);
  } else if (list == 2 && row < _attachments.size()) {
    // Attachments have no filter, so the stored list itself is what the row numbers refer to.
    const EquipmentAttachment attachment = _attachments[row];
    if (action == u"setMain") spawn(_setMainPhoto(attachment), where, ErrorKind::caught);
    if (action == u"delete") spawn(_deleteAttachment(attachment), where, ErrorKind::caught);
  }
}

// Builds the panel for loans (0) or service (1) and files its heading, chips and summary under
// that number. Heading, chip and summary texts stay empty here, as _retranslate and _rebuildPanels
// supply them.
QWidget* EquipmentItemDetailScreen::_buildFilterPanel(int which) {
  auto* panel = new QWidget(_side->widget());
  panel->setObjectName(which == 0 ? QStringLiteral("loanFilterPanel")
                                  : QStringLiteral("serviceFilterPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 8, 16, 8);
  auto* heading = new QLabel(panel);
  heading->setFont(Theme::font(TextStyle::TitleSmall));
  column->addWidget(heading);
  _filterHeadings[which] = heading;
  // The chips wrap to the panel's width: a longer language's labels take another line, not the
  // panel sideways.
  auto* chips = new FlowLayout(nullptr, 8);
  // Must equal the number of rows in the matching filter table: a smaller count drops filters, a
  // larger one reads past the table's end.
  const int count = which == 0 ? 3 : 6;
  for (int i = 0; i < count; ++i) {
    const auto& filter = which == 0 ? kItemDetailLoanFilters[i] : kItemDetailServiceFilters[i];
    auto* chip = new QPushButton(panel);
    const QString value = QString::fromLatin1(filter[0]);
    // The object name carries the filter value, for example "filter_fuel". _rebuildPanels compares
    // it to find the chip that should be checked, so the prefix has to be the same in both places.
    chip->setObjectName(QStringLiteral("filter_") + value);
    chip->setCheckable(true);
    setButtonKind(chip, ButtonKind::chip);
    // A chip cannot be deselected: a press, also on the chosen one, chooses its value.
    connect(chip, &QPushButton::clicked, this, [this, which, value] {
      // Both setters lead through _rebuildLists to _rebuildPanels, which sets the checked state
      // again after the click has toggled it; that is what keeps the chosen chip pressed.
      if (which == 0) {
        setLoanStatus(value);
      } else {
        setServiceType(value);
      }
    });
    chips->addWidget(chip);
    _filterChips[which] << chip;
  }
  column->addLayout(chips);
  auto* summary = new QLabel(panel);
  summary->setObjectName(QStringLiteral("filterSummary"));
  summary->setTextFormat(Qt::PlainText);
  column->addWidget(summary);
  _summaries[which] = summary;
  return panel;
}

void EquipmentItemDetailScreen::_rebuildPanels() {
  // Before the constructor has built the panels there is no label or chip to fill.
  if (!_summaries[0]) return;
  const QString filters[] = {_loanStatus, _serviceType};
  for (int which = 0; which < 2; ++which) {
    for (QPushButton* chip : std::as_const(_filterChips[which])) {
      // Compares each chip with the filter of its own panel, so at most one chip per panel is
      // checked; a filter value that is not in the table leaves them all unchecked.
      chip->setChecked(chip->objectName() == QStringLiteral("filter_") + filters[which]);
    }
  }
  // Works from the complete list plus the filter, not from _shownLoans, since the summary lists
  // the active and returned counts next to the number shown.
  const EquipmentLoanSummary loans = equipmentLoanSummary(_loans, _loanStatus);
  _summaries[0]->setText(
      itemDetailText("Souhrn půjček", "Loan summary") + u'\n' +
      itemDetailText("Zobrazeno: ", "Shown: ") + QString::number(loans.shown) + u'\n' +
      itemDetailText("Aktivní: ", "Active: ") + QString::number(loans.active) + u'\n' +
      itemDetailText("Vráceno: ", "Returned: ") + QString::number(loans.returned));
  const EquipmentServiceSummary service = equipmentServiceSummary(_service, _serviceType);
  _summaries[1]->setText(itemDetailText("Souhrn", "Summary") + u'\n' +
                         itemDetailText("Počet záznamů: ", "Records: ") +
                         QString::number(service.records) + u'\n' +
                         itemDetailText("Celkem: %1 Kč", "Total: %1 CZK").arg(service.total));
  const int current = section();
  // The panels belong to the wide layout: section 0 shows the loan filters, section 1 the service
  // filters, and section 2 neither, which is why the divider goes as well.
  _loanPanel->setVisible(_wide && current == 0);
  _servicePanel->setVisible(_wide && current == 1);
  _panelDivider->setVisible(_wide && current < 2);
}

// Filters the loans already loaded, without a new request. The value should be one from
// kItemDetailLoanFilters, because the chip to check is found by it.
void EquipmentItemDetailScreen::setLoanStatus(const QString& status) {
  _loanStatus = status;
  _rebuildLists();
}

// Also changes the summary, whose record count and total are calculated for the chosen type.
void EquipmentItemDetailScreen::setServiceType(const QString& type) {
  _serviceType = type;
  _rebuildLists();
}

// _section is the record of the chosen section in both layouts; the tab index cannot serve for
// that, as the wide layout takes all tabs out.
int EquipmentItemDetailScreen::section() const { return _section; }

QWidget* EquipmentItemDetailScreen::sidePanel() const { return _side; }

void EquipmentItemDetailScreen::_selectSection(int index) {
  // Any index is brought into the range 0 to 2, so _pages can be accessed with it below.
  _section = std::clamp(index, 0, 2);
  // Changing the tab emits currentChanged, which calls this method again with the same section;
  // the index then already matches, so it ends after that one extra pass.
  if (_tabs->currentIndex() != _section && !_wide) _tabs->setCurrentIndex(_section);
  if (_wide) _content->setCurrentWidget(_pages[_section]);
  for (int i = 0; i < _sectionRows.size(); ++i) _sectionRows[i]->setChecked(i == _section);
  _rebuildPanels();
}

void EquipmentItemDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs at each resize, but _applyLayout returns at once unless the window has crossed the line
  // between the two layouts.
  _applyLayout();
}

void EquipmentItemDetailScreen::_applyLayout() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  // Only a change of layout goes further. The same page widgets are then moved rather than built
  // anew, so the lists keep their rows and nothing is loaded again.
  if (wide == _wide) return;
  _wide = wide;
  const int current = _section;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const ColorScheme& colors = Theme::instance().colors();
  if (wide) {
    // The card and the three contents move over; the selected section stays.
    _tabs->blockSignals(true);
    while (_tabs->count() > 0) _tabs->removeTab(0);
    _tabs->blockSignals(false);
    // removeTab does not delete the page, and addWidget makes the stack its new parent. The pages
    // go in by section order, though _selectSection picks them by pointer.
    for (QWidget* page : std::as_const(_pages)) _content->addWidget(page);
    layout->removeWidget(_card);
    // Position 0 puts the card above the divider and the section rows in the side column.
    _sideColumn->insertWidget(0, _card);
    _tabs->hide();
    _wideBody->show();
  } else {
    // _wide is already false at this point, so adding the first tab would emit currentChanged(0)
    // and run _selectSection in the middle of the move. The signals stay blocked until the three
    // pages are back.
    _tabs->blockSignals(true);
    for (int i = 0; i < 3; ++i) {
      _content->removeWidget(_pages[i]);
      // The tabs are created afresh, so icon and label are given again here; while the layout was
      // wide, _retranslate and _redrawIcons skipped them.
      _tabs->addTab(_pages[i],
                    makeMaterialIcon(kItemDetailSections[i].icon, colors.onSurfaceVariant),
                    itemDetailText(kItemDetailSections[i].cs, kItemDetailSections[i].en));
    }
    _tabs->blockSignals(false);
    _sideColumn->removeWidget(_card);
    // Index 0 of the main layout is the title bar, so position 1 places the card directly below it
    // and above the tabs.
    layout->insertWidget(1, _card);
    _wideBody->hide();
    _tabs->show();
  }
  // After the move the tab widget or the stack shows whatever page it settled on itself. Selecting
  // the remembered section again corrects that and, through _rebuildPanels, shows or hides the
  // filter panels for the new layout.
  _selectSection(current);
}
