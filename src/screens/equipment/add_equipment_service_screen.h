#pragma once
// The form that adds a service record to an item or changes one: kind, title, date, mileage,
// fuel, cost, technician and note. A save closes the page with true; a failure shows "Chyba: "
// and the error on red and keeps the form. Czech, or English with the English localisation.
//
// An edited record keeps its own date unless the user picks another: a date text that cannot be
// read as a day is sent back as it came rather than replaced by today.

#include <QList>
#include <optional>

#include "models/diary/camper.h"
#include "models/equipment/equipment_records.h"
#include "screens/equipment/equipment_form_page.h"

class ApiService;
class ChangeNotifier;

class AddEquipmentServiceScreen : public EquipmentFormPage {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    std::function<QList<Camper>()> campers;
    ChangeNotifier* campersChanged = nullptr;        // DataProvider: its change rereads `campers`
    std::function<std::optional<QString>()> userId;  // the signed-in user's id text
    std::function<QDate()> today;                    // default: the local date
    EquipmentDatePicker pickDate;                    // default: pickEquipmentDate
    static Services fromRegistry();
  };

  AddEquipmentServiceScreen(Services services, EquipmentItem item,
                            std::optional<EquipmentServiceRecord> record,
                            QWidget* parent = nullptr);

  bool isEdit() const { return _record.has_value(); }
  std::optional<qint64> technician() const { return _technician; }
  QComboBox* typeField() const { return _typeBox; }
  QLineEdit* titleField() const { return _title; }
  QLineEdit* dateField() const { return _date; }
  QLineEdit* mileageField() const { return _mileage; }
  QLineEdit* litersField() const { return _liters; }
  QLineEdit* costField() const { return _cost; }
  QComboBox* technicianField() const { return _technicianBox; }
  QPlainTextEdit* noteField() const { return _note; }

  QCoro::Task<void> pickDate();
  QCoro::Task<void> save();

 private:
  void _fillTechnicians();
  bool _validate();

  Services _services;
  EquipmentItem _item;
  std::optional<EquipmentServiceRecord> _record;
  QString _type = QStringLiteral("service");
  std::optional<qint64> _technician;
  QDate _chosenDate;
  // The edited record's date text when it names no readable day; cleared by a picked date.
  std::optional<QString> _keptDate;

  QComboBox* _typeBox = nullptr;
  QLineEdit* _title = nullptr;
  QLineEdit* _date = nullptr;
  QLineEdit* _mileage = nullptr;
  QLineEdit* _liters = nullptr;
  QLineEdit* _cost = nullptr;
  QComboBox* _technicianBox = nullptr;
  QPlainTextEdit* _note = nullptr;
};

// Pushes the service form on `from`'s navigator and waits for it: true after a save.
QCoro::Task<bool> openEquipmentServiceForm(QWidget* from, EquipmentItem item,
                                           std::optional<EquipmentServiceRecord> record);
