/*
 * Builds the equipment item form, fills it from a given item, loads the group's places in the
 * background and turns the fields into a create or update request. The form can be used before the
 * places arrive, so _fillLocations() runs once in the constructor and again when a list comes.
 * While `_keepStoredLocation` is set, save() takes the place from the stored item and not from the
 * box. openEquipmentItemForm() pushes the page and passes its result to the caller.
 */
#include "screens/equipment/add_edit_equipment_item_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_item_rules.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/json.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"

namespace {
// The kinds an item may take, the value sent and its label, in the order offered.
constexpr const char* kEquipmentItemKinds[][3] = {{"general", "Obecné", "General"},
                                                  {"tool", "Nářadí", "Tool"},
                                                  {"electronics", "Elektronika", "Electronics"},
                                                  {"vehicle", "Vozidlo", "Vehicle"}};
}  // namespace

// Throws std::logic_error without a registry, which is why openEquipmentItemForm() tests for one
// before it builds the page.
AddEditEquipmentItemScreen::Services AddEditEquipmentItemScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("AddEditEquipmentItemScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  return s;
}

// The title can still test `item` because the base class is initialised before `_item` takes over
// its content. The id in `group` wins over `groupId`; with neither, the group id is 0.
AddEditEquipmentItemScreen::AddEditEquipmentItemScreen(Services services,
                                                       std::optional<EquipmentGroup> group,
                                                       std::optional<EquipmentItem> item,
                                                       std::optional<qint64> groupId,
                                                       QWidget* parent)
    : EquipmentFormPage(
          QStringLiteral("AddEditEquipmentItemScreen"),
          item ? tr2("Upravit předmět", "Edit item") : tr2("Přidat předmět", "Add item"), parent),
      _services(std::move(services)),
      _item(std::move(item)),
      _groupId(group ? group->nId : groupId.value_or(0)) {
  _name = addLine(tr2("Název *", "Name *"), u"inventory_2");
  _typeBox = addChoice(tr2("Typ", "Type"), u"category");
  for (const auto& kind : kEquipmentItemKinds) {
    _typeBox->addItem(tr2(kind[1], kind[2]), QString::fromLatin1(kind[0]));
  }
  _location = addChoice(tr2("Umístění", "Place"), u"place");
  // This entry carries no data and stays at index 0: _fillLocations() removes only the rows after
  // it, and save() reads an index above 0 as a real place.
  _location->addItem(tr2("— bez umístění —", "— no place —"));
  _quantity = addLine(tr2("Počet kusů", "Quantity"), u"numbers");
  // The hint only steers on-screen keyboards; _validate() checks what was really typed.
  _quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  _price = addLine(tr2("Pořizovací cena (Kč)", "Purchase price (CZK)"), u"payments");
  _price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _document = addLine(tr2("Číslo dokladu", "Document number"), u"receipt");
  _note = addNote(tr2("Poznámka", "Note"), u"notes", 3);
  addSaveButton(isEdit() ? tr2("Uložit změny", "Save changes") : tr2("Přidat předmět", "Add item"),
                u"save", [this] {
                  spawn(save(), QStringLiteral("AddEditEquipmentItemScreen.save"),
                        ErrorKind::caught);
                });

  if (_item) {
    _name->setText(_item->sName);
    _note->setPlainText(_item->sNote.value_or(QString()));
    // Fixed notation keeps large prices readable: 1234567 shows as 1234567.00, where the default
    // format of QString::number would give 1.23457e+06.
    if (_item->fPrice) _price->setText(QString::number(*_item->fPrice, 'f', 2));
    _document->setText(_item->sDocumentNumber.value_or(QString()));
    if (_item->nQuantity) _quantity->setText(QString::number(*_item->nQuantity));
    _type = _item->sType.value_or(QStringLiteral("general"));
    _keepStoredLocation = _item->nLocationId.has_value();
  } else {
    _quantity->setText(QStringLiteral("1"));
  }
  // A kind outside the four shows no choice and goes back unchanged unless one is picked.
  _typeBox->setCurrentIndex(_typeBox->findData(_type));
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so filling the
  // boxes in code neither overwrites an unlisted `_type` nor drops the stored place.
  connect(_typeBox, &QComboBox::activated, this,
          [this](int index) { _type = _typeBox->itemData(index).toString(); });
  connect(_location, &QComboBox::activated, this, [this] { _keepStoredLocation = false; });
  _fillLocations();
  spawn(_loadLocations(), QStringLiteral("AddEditEquipmentItemScreen.locations"),
        ErrorKind::caught);
}

QCoro::Task<void> AddEditEquipmentItemScreen::_loadLocations() {
  if (!_services.api) co_return;
  // The page can be destroyed while the request runs, so this guarded pointer is tested before a
  // member is touched again.
  QPointer<AddEditEquipmentItemScreen> self(this);
  std::optional<QList<EquipmentLocation>> read;
  try {
    read = co_await _services.api->fetchEquipmentLocations(_groupId);
  } catch (const std::exception&) {
    read.reset();  // silent: only "— bez umístění —" is offered
  }
  if (!isMounted(self) || !read) co_return;
  _locations = std::move(*read);
  _locationsLoaded = true;
  _fillLocations();
}

// Rebuilds the rows after entry 0 and restores the selection. With stored place 7 and loaded
// places 3 and 7, findData returns index 2, which is selected; if only 3 was loaded, the index
// becomes -1 and the placeholder shows the stored name, or "#7" without one.
void AddEditEquipmentItemScreen::_fillLocations() {
  // Read before the rows go, because removing the current row changes the selection.
  const QVariant chosen = _location->currentData();
  while (_location->count() > 1) _location->removeItem(1);
  for (const EquipmentLocation& location : _locations) {
    _location->addItem(location.sName, location.nId);
  }
  if (_keepStoredLocation && _item && _item->nLocationId) {
    const int stored = _location->findData(*_item->nLocationId);
    if (stored >= 0) {
      _location->setCurrentIndex(stored);
      // The box now holds the stored id itself, so save() can read it from there like any other
      // choice.
      _keepStoredLocation = false;
    } else {
      // The list does not hold the place (or never loaded): name it without offering it.
      _location->setPlaceholderText(_item->sLocationName.value_or(
          QStringLiteral("#") + QString::number(*_item->nLocationId)));
      _location->setCurrentIndex(-1);
    }
    return;
  }
  // Entry 0 has no data and maps to itself. A chosen id absent from the new rows gives -1, which
  // the next line raises to 0.
  const int again = chosen.isValid() ? _location->findData(chosen) : 0;
  _location->setCurrentIndex(std::max(0, again));
}

// Only the name is required; a blank quantity or price passes, while other text must parse.
bool AddEditEquipmentItemScreen::_validate() {
  const QString quantity = _quantity->text().trimmed();
  const QString price = _price->text().trimmed();
  const std::optional<QString> checks[] = {
      _name->text().trimmed().isEmpty()
          ? std::optional<QString>(tr2("Název je povinný", "The name is required"))
          : std::nullopt,
      !quantity.isEmpty() && !equipmentWholeNumber(quantity)
          ? std::optional<QString>(tr2("Zadejte celé číslo", "Enter a whole number"))
          : std::nullopt,
      !price.isEmpty() && !equipmentDecimalNumber(price)
          ? std::optional<QString>(tr2("Zadejte číslo", "Enter a number"))
          : std::nullopt,
  };
  // Each check runs in its own statement, since chaining the calls with && would stop at the first
  // bad field and leave the others without their message.
  const bool name = showCheck(_name, checks[0]);
  const bool count = showCheck(_quantity, checks[1]);
  const bool cost = showCheck(_price, checks[2]);
  return name && count && cost;
}

// Does nothing while another save is running, so a second press cannot send the item twice.
QCoro::Task<void> AddEditEquipmentItemScreen::save() {
  if (isSaving() || !_validate() || !_services.api) co_return;
  QPointer<AddEditEquipmentItemScreen> self(this);
  setSaving(true);
  Json body = Json::object();
  body["nGroupId"] = _groupId;
  body["sName"] = json::str(_name->text().trimmed());
  body["sType"] = json::str(_type);
  const QString note = _note->toPlainText().trimmed();
  if (!note.isEmpty()) body["sNote"] = json::str(note);
  const QString price = _price->text().trimmed();
  // The parsed optional has a value here: _validate() accepted the same trimmed text, and nothing
  // suspends in between. The same holds for the quantity.
  if (!price.isEmpty()) body["fPrice"] = *equipmentDecimalNumber(price);
  const QString document = _document->text().trimmed();
  if (!document.isEmpty()) body["sDocumentNumber"] = json::str(document);
  const QString quantity = _quantity->text().trimmed();
  if (!quantity.isEmpty()) body["nQuantity"] = *equipmentWholeNumber(quantity);
  // The kept place comes first because the box then stands at -1 and would otherwise fall through
  // to the null below. A new item without a place sends no `nLocationId` at all.
  if (_keepStoredLocation && _item && _item->nLocationId) {
    body["nLocationId"] = *_item->nLocationId;
  } else if (_location->currentIndex() > 0) {
    body["nLocationId"] = _location->currentData().toLongLong();
  } else if (isEdit()) {
    body["nLocationId"] = nullptr;  // the item leaves its place
  }
  std::optional<QString> failure;
  try {
    if (_item) {
      co_await _services.api->updateEquipmentItem(_item->nId, std::move(body));
    } else {
      co_await _services.api->createEquipmentItem(std::move(body));
    }
  } catch (const std::exception&) {
    // std::current_exception() yields the error only inside the handler, so the text is made here
    // and shown later.
    failure = describeError(std::current_exception());
  }
  // Must precede setSaving() and the snack bar, which use the page; if it has gone, the request's
  // outcome is not reported.
  if (!isMounted(self)) co_return;
  setSaving(false);
  if (failure) {
    showSnackBar(this, QStringLiteral("Chyba: ") + *failure, SnackBarVariant::Error);
    co_return;
  }
  closeSaved();
}

QCoro::Task<bool> openEquipmentItemForm(QWidget* from, std::optional<EquipmentGroup> group,
                                        std::optional<EquipmentItem> item,
                                        std::optional<qint64> groupId) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page = new AddEditEquipmentItemScreen(AddEditEquipmentItemScreen::Services::fromRegistry(),
                                              std::move(group), std::move(item), groupId);
  // Suspends until the page is closed; leaving it without a result counts as false.
  const std::optional<bool> saved = co_await pushForResult<bool>(navigator, page);
  co_return saved.value_or(false);
}
