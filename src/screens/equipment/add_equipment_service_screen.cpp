/*
 * Builds and runs the form behind a new or edited service record. The constructor creates the
 * fields, fills them from the record or from defaults, and connects the signals last. Kind and
 * technician are held as values beside their boxes, because the boxes may be unable to show a
 * stored value or may be refilled; the other fields are read from their widgets. Saving validates
 * the numbers, gathers a JSON body and sends it as an update when a record was given, otherwise as
 * a create. The opener pushes the page and turns its result into a plain yes or no.
 */
#include "screens/equipment/add_equipment_service_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_item_rules.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/json.h"
#include "utils/spawn.h"
#include "utils/user_person_id.h"
#include "widgets/common/snack_bar.h"

namespace {

QString serviceFormText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// The record kinds, the value sent with its Czech and English label, in the order offered.
constexpr const char* kServiceFormKinds[][3] = {{"service", "Servis", "Service"},
                                                {"inspection", "Prohlídka", "Inspection"},
                                                {"repair", "Oprava", "Repair"},
                                                {"fuel", "Tankování", "Fuel"},
                                                {"other", "Ostatní", "Other"}};

// A technician who is none of the local campers: the record's name, else "#<id>".
QString serviceFormExistingPerson(const std::optional<EquipmentServiceRecord>& record, qint64 id) {
  // Blank parts are skipped, so a name " Jan " with an empty surname gives "Jan". With both parts
  // missing, id 42 gives "#42".
  QStringList parts;
  if (record) {
    for (const std::optional<QString>& part : {record->sPersonName, record->sPersonSurname}) {
      if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
    }
  }
  if (parts.isEmpty()) return QStringLiteral("#") + QString::number(id);
  return parts.join(u' ');
}

}  // namespace

// Leaves `today` and `pickDate` empty for the constructor to fill. It throws without a registry,
// so callers have to check for one first, as openEquipmentServiceForm does.
AddEquipmentServiceScreen::Services AddEquipmentServiceScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("AddEquipmentServiceScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  DataProvider* data = registry->read<DataProvider>();
  // One provider plays both roles: it supplies the camper list and announces when that list has to
  // be read again.
  s.campers = equipmentFormCampers(data);
  s.campersChanged = data;
  AuthProvider* auth = registry->read<AuthProvider>();
  // The id is read when the function is called, not here, so the provider must still exist at that
  // point.
  s.userId = [auth] { return auth->userId(); };
  return s;
}

// The base class is built before the members, so the title reads `record` and `item` before they
// are moved from. Keep any use of these parameters in the body on the members instead.
AddEquipmentServiceScreen::AddEquipmentServiceScreen(Services services, EquipmentItem item,
                                                     std::optional<EquipmentServiceRecord> record,
                                                     QWidget* parent)
    : EquipmentFormPage(QStringLiteral("AddEquipmentServiceScreen"),
                        (record ? serviceFormText("Upravit záznam: ", "Edit record: ")
                                : serviceFormText("Servisní záznam: ", "Service record: ")) +
                            item.sName,
                        parent),
      _services(std::move(services)),
      _item(std::move(item)),
      _record(std::move(record)) {
  if (!_services.today) _services.today = [] { return QDate::currentDate(); };
  if (!_services.pickDate) _services.pickDate = pickEquipmentDate;

  _typeBox = addChoice(serviceFormText("Typ záznamu *", "Record type *"), u"category");
  // The untranslated code is stored as item data, so the selection and the saved value do not
  // depend on the display language.
  for (const auto& kind : kServiceFormKinds) {
    _typeBox->addItem(serviceFormText(kind[1], kind[2]), QString::fromLatin1(kind[0]));
  }
  _title = addLine(serviceFormText("Název / popis", "Title / description"), u"title");
  QPointer<AddEquipmentServiceScreen> self(this);
  _date = addPickField(serviceFormText("Datum *", "Date *"), u"calendar_today", QString(), [self] {
    if (self)
      spawn(self->pickDate(), QStringLiteral("AddEquipmentServiceScreen.date"), ErrorKind::caught);
  });
  _mileage = addLine(serviceFormText("Stav tachometru (km)", "Mileage (km)"), u"speed");
  // The hints only suggest a keyboard layout and do not restrict what can be typed; _validate does
  // the checking.
  _mileage->setInputMethodHints(Qt::ImhDigitsOnly);
  _liters = addLine(serviceFormText("Litry (l)", "Liters (l)"), u"local_gas_station");
  _liters->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _cost = addLine(serviceFormText("Náklady (Kč)", "Cost (CZK)"), u"payments");
  _cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _technicianBox = addChoice(serviceFormText("Technik", "Technician"), u"engineering");
  _note = addNote(serviceFormText("Poznámka", "Note"), u"notes", 3);
  addSaveButton(isEdit() ? serviceFormText("Uložit změny", "Save changes")
                         : serviceFormText("Uložit záznam", "Save record"),
                u"save", [this] {
                  spawn(save(), QStringLiteral("AddEquipmentServiceScreen.save"),
                        ErrorKind::caught);
                });

  // Today is the starting point for a new record, and also where the picker opens when an edited
  // record's date cannot be read.
  _chosenDate = _services.today();
  if (_record) {
    _type = _record->sType;
    _title->setText(_record->sTitle.value_or(QString()));
    _note->setPlainText(_record->sNote.value_or(QString()));
    // Two fixed decimals with a dot in any locale: 1234.5 is shown as "1234.50".
    if (_record->fCost) _cost->setText(QString::number(*_record->fCost, 'f', 2));
    if (_record->nMileage) _mileage->setText(QString::number(*_record->nMileage));
    if (_record->fLiters) _liters->setText(QString::number(*_record->fLiters, 'f', 2));
    _technician = _record->personId;
    if (_record->dtDate) {
      if (const std::optional<QDate> day = equipmentServiceDate(*_record->dtDate)) {
        _chosenDate = *day;
      } else {
        _keptDate = *_record->dtDate;
      }
    }
  } else if (_services.userId) {
    // A new record starts with the signed-in user as technician, while an edited one keeps what it
    // had, even if that is nobody.
    _technician = parseUserPersonId(_services.userId());
  }
  // The text shown here is also the text that save sends, which is how an unreadable date goes
  // back untouched.
  _date->setText(_keptDate.value_or(_chosenDate.toString(QStringLiteral("yyyy-MM-dd"))));
  // A kind outside the five shows no choice and goes back unchanged unless one is picked.
  _typeBox->setCurrentIndex(_typeBox->findData(_type));
  // This signal comes from the user's choice and not from setCurrentIndex, so showing no selection
  // for an unknown kind does not overwrite _type.
  connect(_typeBox, &QComboBox::activated, this,
          [this](int index) { _type = _typeBox->itemData(index).toString(); });
  connect(_technicianBox, &QComboBox::activated, this, [this](int index) {
    const QVariant id = _technicianBox->itemData(index);
    // The "No technician" entry carries no data, so its variant is invalid and clears the id.
    _technician = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    // Refilling drops the extra entry for an unlisted technician once somebody else, or nobody, is
    // chosen.
    _fillTechnicians();
  });
  if (_services.campersChanged) {
    connect(_services.campersChanged, &ChangeNotifier::changed, this,
            &AddEquipmentServiceScreen::_fillTechnicians);
  }
  // Has to run after _technician is set, since the fill takes its selection from there.
  _fillTechnicians();
}

// Rebuilds the whole box and restores the selection from _technician, so a changed camper list
// does not lose the choice. It can be called any number of times.
void AddEquipmentServiceScreen::_fillTechnicians() {
  _technicianBox->clear();
  _technicianBox->addItem(serviceFormText("Bez technika", "No technician"));
  bool listed = false;
  const QList<Camper> campers = _services.campers ? _services.campers() : QList<Camper>{};
  for (const Camper& camper : campers) {
    _technicianBox->addItem(camper.fullName(), camper.nId);
    // An empty _technician equals no id, so `listed` stays false without a technician.
    listed = listed || camper.nId == _technician;
  }
  // Without this entry findData would return -1 and the box would look empty although an id is
  // still going to be saved.
  if (_technician && !listed) {
    _technicianBox->addItem(serviceFormExistingPerson(_record, *_technician), *_technician);
  }
  _technicianBox->setCurrentIndex(_technician ? _technicianBox->findData(*_technician) : 0);
}

// Offers days from 1 January 2000 to 30 days ahead: on 10 May the last one is 9 June.
QCoro::Task<void> AddEquipmentServiceScreen::pickDate() {
  QPointer<AddEquipmentServiceScreen> self(this);
  const QDate today = _services.today();
  const std::optional<QDate> picked =
      co_await _services.pickDate(this, _chosenDate, QDate(2000, 1, 1), today.addDays(30));
  // The page may have been destroyed while the picker was open, so this is checked before any
  // member is touched. A cancelled picker changes nothing.
  if (!self || !picked) co_return;
  _chosenDate = *picked;
  _keptDate.reset();
  _date->setText(_chosenDate.toString(QStringLiteral("yyyy-MM-dd")));
}

// Empty fields pass, as these numbers are optional. Text is trimmed exactly as in save, which
// relies on this result when it unwraps the parsed numbers.
bool AddEquipmentServiceScreen::_validate() {
  const auto whole = [](QLineEdit* field) -> std::optional<QString> {
    const QString text = field->text().trimmed();
    if (text.isEmpty() || equipmentWholeNumber(text)) return std::nullopt;
    return serviceFormText("Zadejte celé číslo", "Enter a whole number");
  };
  const auto decimal = [](QLineEdit* field) -> std::optional<QString> {
    const QString text = field->text().trimmed();
    if (text.isEmpty() || equipmentDecimalNumber(text)) return std::nullopt;
    return serviceFormText("Zadejte číslo", "Enter a number");
  };
  // Each check runs on its own line because joining the calls with && would stop at the first bad
  // field and leave the others without their message.
  const bool mileage = showCheck(_mileage, whole(_mileage));
  const bool liters = showCheck(_liters, decimal(_liters));
  const bool cost = showCheck(_cost, decimal(_cost));
  return mileage && liters && cost;
}

// Does nothing while another save is running, when a number is invalid or when there is no API.
QCoro::Task<void> AddEquipmentServiceScreen::save() {
  if (isSaving() || !_validate() || !_services.api) co_return;
  QPointer<AddEquipmentServiceScreen> self(this);
  // Set before the first wait, so a second press during the request ends at the guard above.
  setSaving(true);
  // Empty optional fields add no key to the body at all, rather than an empty string or a zero.
  Json body = Json::object();
  body["nEquipmentId"] = _item.nId;
  body["sType"] = json::str(_type);
  body["dtDate"] = json::str(_date->text());
  if (const QString title = _title->text().trimmed(); !title.isEmpty())
    body["sTitle"] = json::str(title);
  if (const QString note = _note->toPlainText().trimmed(); !note.isEmpty()) {
    body["sNote"] = json::str(note);
  }
  if (const QString cost = _cost->text().trimmed(); !cost.isEmpty()) {
    // The parse has a value here because _validate accepted the same trimmed text and nothing has
    // been awaited since.
    body["fCost"] = *equipmentDecimalNumber(cost);
  }
  if (const QString mileage = _mileage->text().trimmed(); !mileage.isEmpty()) {
    body["nMileage"] = *equipmentWholeNumber(mileage);
  }
  if (const QString liters = _liters->text().trimmed(); !liters.isEmpty()) {
    body["fLiters"] = *equipmentDecimalNumber(liters);
  }
  if (_technician) body["nPersonId"] = *_technician;
  // The error is kept as text so that the check for a destroyed page comes before any widget is
  // used, on success and failure alike.
  std::optional<QString> failure;
  try {
    if (_record) {
      co_await _services.api->updateEquipmentServiceRecord(_record->nId, std::move(body));
    } else {
      co_await _services.api->createEquipmentServiceRecord(std::move(body));
    }
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self)) co_return;
  // Released on both outcomes, so the user can correct the form and try again after a failure.
  setSaving(false);
  if (failure) {
    showSnackBar(this, serviceFormText("Chyba: ", "Error: ") + *failure, SnackBarVariant::Error);
    co_return;
  }
  closeSaved();
}

// The item and record are taken by value because the coroutine outlives the caller's expression.
// Returns false at once when there is no navigator or no registry.
QCoro::Task<bool> openEquipmentServiceForm(QWidget* from, EquipmentItem item,
                                           std::optional<EquipmentServiceRecord> record) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page = new AddEquipmentServiceScreen(AddEquipmentServiceScreen::Services::fromRegistry(),
                                             std::move(item), std::move(record));
  const std::optional<bool> saved = co_await pushForResult<bool>(navigator, page);
  // A page left without a result counts as not saved.
  co_return saved.value_or(false);
}
