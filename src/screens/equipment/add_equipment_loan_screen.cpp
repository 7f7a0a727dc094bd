/*
 * Runs the form that lends one equipment item and sends the loan when saved. The checkbox decides
 * which borrower field is shown, validated and sent. The chosen camper is held as an id in
 * `_chosenCamper`, apart from the box, so that the rows can be rebuilt whenever the data holder
 * reports a change. openEquipmentLoanForm() pushes the page and waits for its result.
 */
#include "screens/equipment/add_equipment_loan_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "utils/json.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

// Leaves `today` and `pickDate` empty; the constructor supplies their defaults.
AddEquipmentLoanScreen::Services AddEquipmentLoanScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("AddEquipmentLoanScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  DataProvider* data = registry->read<DataProvider>();
  s.campers = equipmentFormCampers(data);
  s.campersChanged = data;
  return s;
}

AddEquipmentLoanScreen::AddEquipmentLoanScreen(Services services, EquipmentItem item,
                                               QWidget* parent)
    : EquipmentFormPage(QStringLiteral("AddEquipmentLoanScreen"),
                        tr2("Půjčit: ", "Loan out: ") + item.sName, parent),
      _services(std::move(services)),
      _item(std::move(item)) {
  // pickReturnDate() calls both functions without testing them, and calling an empty std::function
  // throws std::bad_function_call.
  if (!_services.today) _services.today = [] { return QDate::currentDate(); };
  if (!_services.pickDate) _services.pickDate = pickEquipmentDate;

  _external = new QCheckBox(tr2("Externí půjčovatel", "External borrower"), this);
  _external->setObjectName(QStringLiteral("externalBorrower"));
  _external->setAccessibleName(_external->text());
  column()->addWidget(_external);
  auto* subtitle = new QLabel(tr2("Osoba není v systému", "The person is not in the system"), this);
  subtitle->setProperty("role", QStringLiteral("secondary"));
  column()->addWidget(subtitle);

  _camper = addChoice(tr2("Táborník *", "Camper *"), u"person");
  _externalName = addLine(tr2("Jméno půjčovatele *", "Borrower's name *"), u"person_outline");
  QPointer<AddEquipmentLoanScreen> self(this);
  _returnDate = addPickField(
      tr2("Vrátit do", "Return by"), u"event", tr2("Vybrat datum", "Pick a date"), [self] {
        if (self)
          spawn(self->pickReturnDate(), QStringLiteral("AddEquipmentLoanScreen.date"),
                ErrorKind::caught);
      });
  _note = addNote(tr2("Poznámka", "Note"), u"notes", 2);
  addSaveButton(tr2("Půjčit", "Loan out"), u"handshake", [this] {
    spawn(save(), QStringLiteral("AddEquipmentLoanScreen.save"), ErrorKind::caught);
  });

  // A name already typed for an outside borrower stays in its field, but save() reads it only
  // while the box is ticked.
  connect(_external, &QCheckBox::toggled, this, [this] {
    _chosenCamper.reset();  // switching either way forgets the camper
    _camper->setCurrentIndex(-1);
    _showBorrower();
  });
  // Only a user's choice emits activated, so the clearing and reselecting in _fillCampers() do not
  // disturb `_chosenCamper`.
  connect(_camper, &QComboBox::activated, this, [this](int index) {
    const QVariant id = _camper->itemData(index);
    _chosenCamper = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
  });
  if (_services.campersChanged) {
    connect(_services.campersChanged, &ChangeNotifier::changed, this,
            &AddEquipmentLoanScreen::_fillCampers);
  }
  _fillCampers();
  _showBorrower();
}

// Finds the choice again by id, not by row: if camper 12 was in row 0 and another now comes
// before, findData returns 1 and the choice holds.
void AddEquipmentLoanScreen::_fillCampers() {
  _camper->clear();
  const QList<Camper> campers = _services.campers ? _services.campers() : QList<Camper>{};
  for (const Camper& camper : campers) {
    _camper->addItem(camper.sName + u' ' + camper.sSurname, camper.nId);
  }
  const int chosen = _chosenCamper ? _camper->findData(*_chosenCamper) : -1;
  if (chosen < 0) _chosenCamper.reset();  // a camper gone from the list is no choice
  // Also needed when nothing is chosen: Qt can make the first added row current by itself, and -1
  // undoes that, so the box does not show a camper that _validate() would reject.
  _camper->setCurrentIndex(chosen);
}

void AddEquipmentLoanScreen::_showBorrower() {
  const bool external = _external->isChecked();
  setFieldVisible(_camper, !external);
  setFieldVisible(_externalName, external);
}

// Offers a week from today as the first of three dates, followed by today and the day 365 days
// ahead. Today is read once, so all three agree even around midnight. Closing the picker without a
// date keeps the earlier one.
QCoro::Task<void> AddEquipmentLoanScreen::pickReturnDate() {
  QPointer<AddEquipmentLoanScreen> self(this);
  const QDate today = _services.today();
  const std::optional<QDate> picked =
      co_await _services.pickDate(this, today.addDays(7), today, today.addDays(365));
  if (!self || !picked) co_return;
  // Date and text are set together because save() tests `_pickedDate` but sends the field's text.
  _pickedDate = picked;
  _returnDate->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
}

// Checks only the borrower field in view, as an error on the hidden one could not be seen.
bool AddEquipmentLoanScreen::_validate() {
  if (_external->isChecked()) {
    return showCheck(_externalName,
                     _externalName->text().trimmed().isEmpty()
                         ? std::optional<QString>(tr2("Jméno je povinné", "The name is required"))
                         : std::nullopt);
  }
  return showCheck(
      _camper, _chosenCamper ? std::nullopt
                             : std::optional<QString>(tr2("Vyberte táborníka", "Choose a camper")));
}

QCoro::Task<void> AddEquipmentLoanScreen::save() {
  if (isSaving() || !_validate() || !_services.api) co_return;
  QPointer<AddEquipmentLoanScreen> self(this);
  setSaving(true);
  Json body = Json::object();
  body["nEquipmentId"] = _item.nId;
  if (!_external->isChecked()) {
    // Holds a value because _validate() has just required one for this branch, with no suspension
    // in between.
    body["nPersonId"] = *_chosenCamper;
  } else if (const QString name = _externalName->text().trimmed(); !name.isEmpty()) {
    body["sExternalName"] = json::str(name);
  }
  if (_pickedDate) body["dtExpectedReturn"] = json::str(_returnDate->text());
  if (const QString note = _note->toPlainText().trimmed(); !note.isEmpty()) {
    body["sNote"] = json::str(note);
  }
  std::optional<QString> failure;
  try {
    co_await _services.api->createEquipmentLoan(std::move(body));
  } catch (const std::exception& error) {
    // The text is copied out here, as the exception ends with its handler.
    failure = QString::fromUtf8(error.what());
  }
  // The page may have been closed during the request, so this comes before its members are used.
  if (!isMounted(self)) co_return;
  setSaving(false);
  if (failure) {
    showSnackBar(this, QStringLiteral("Chyba: ") + *failure, SnackBarVariant::Error);
    co_return;
  }
  closeSaved();
}

QCoro::Task<bool> openEquipmentLoanForm(QWidget* from, EquipmentItem item) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  // Tested first because fromRegistry() throws without a registry; here the caller simply gets
  // false.
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page =
      new AddEquipmentLoanScreen(AddEquipmentLoanScreen::Services::fromRegistry(), std::move(item));
  const std::optional<bool> saved = co_await pushForResult<bool>(navigator, page);
  co_return saved.value_or(false);
}
