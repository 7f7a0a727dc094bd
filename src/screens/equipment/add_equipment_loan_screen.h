#pragma once
// The form that lends one item, to a camper of the local list or to an outside borrower typed by
// name, with an optional return date and note. A save closes the page with true; a failure shows
// "Chyba: " and the failure's own text on red and keeps the form. Texts are fixed Czech. The
// camper list follows the data holder's changes while the form is open.

#include <QList>
#include <optional>

#include "models/diary/camper.h"
#include "models/equipment/equipment_records.h"
#include "screens/equipment/equipment_form_page.h"

class ApiService;
class ChangeNotifier;
class QCheckBox;

class AddEquipmentLoanScreen : public EquipmentFormPage {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    std::function<QList<Camper>()> campers;
    ChangeNotifier* campersChanged = nullptr;  // DataProvider: its change rereads `campers`
    std::function<QDate()> today;              // default: the local date
    EquipmentDatePicker pickDate;              // default: pickEquipmentDate
    static Services fromRegistry();
  };

  AddEquipmentLoanScreen(Services services, EquipmentItem item, QWidget* parent = nullptr);

  QCheckBox* externalSwitch() const { return _external; }
  QComboBox* camperField() const { return _camper; }
  QLineEdit* externalNameField() const { return _externalName; }
  QLineEdit* returnDateField() const { return _returnDate; }
  QPlainTextEdit* noteField() const { return _note; }

  QCoro::Task<void> pickReturnDate();
  QCoro::Task<void> save();

 private:
  void _fillCampers();
  void _showBorrower();
  bool _validate();

  Services _services;
  EquipmentItem _item;
  std::optional<qint64> _chosenCamper;
  std::optional<QDate> _pickedDate;
  QCheckBox* _external = nullptr;
  QWidget* _camperBlock = nullptr;
  QWidget* _nameBlock = nullptr;
  QComboBox* _camper = nullptr;
  QLineEdit* _externalName = nullptr;
  QLineEdit* _returnDate = nullptr;
  QPlainTextEdit* _note = nullptr;
};

// Pushes the lending form on `from`'s navigator and waits for it: true after a save.
QCoro::Task<bool> openEquipmentLoanForm(QWidget* from, EquipmentItem item);
