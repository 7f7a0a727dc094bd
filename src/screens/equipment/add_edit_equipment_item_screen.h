#pragma once
// The form that adds an item to a group or changes one. It loads the group's places once when it
// opens (a failed load leaves only "— bez umístění —") and sends the whole item when saved;
// nothing is kept locally. A save closes the page with true; a failure shows "Chyba: " and the
// error on red and keeps the form. Texts are fixed Czech.
//
// An edited item whose place the loaded list does not hold (or that never loaded) shows that
// place's stored name and keeps its `nLocationId` unless another entry, "— bez umístění —"
// included, is chosen: a failed load never clears the place.

#include <QList>
#include <optional>

#include "models/equipment/equipment_records.h"
#include "screens/equipment/equipment_form_page.h"

class ApiService;

class AddEditEquipmentItemScreen : public EquipmentFormPage {
  Q_OBJECT
 public:
  struct Services {
    ApiService* api = nullptr;
    static Services fromRegistry();
  };

  AddEditEquipmentItemScreen(Services services, std::optional<EquipmentGroup> group,
                             std::optional<EquipmentItem> item, std::optional<qint64> groupId,
                             QWidget* parent = nullptr);

  bool isEdit() const { return _item.has_value(); }
  qint64 groupId() const { return _groupId; }
  bool locationsLoaded() const { return _locationsLoaded; }
  QLineEdit* nameField() const { return _name; }
  QComboBox* typeField() const { return _typeBox; }
  QComboBox* locationField() const { return _location; }
  QLineEdit* quantityField() const { return _quantity; }
  QLineEdit* priceField() const { return _price; }
  QLineEdit* documentField() const { return _document; }
  QPlainTextEdit* noteField() const { return _note; }

  QCoro::Task<void> save();

 private:
  QCoro::Task<void> _loadLocations();
  void _fillLocations();
  bool _validate();

  Services _services;
  std::optional<EquipmentItem> _item;
  qint64 _groupId = 0;
  QString _type = QStringLiteral("general");
  QList<EquipmentLocation> _locations;
  bool _locationsLoaded = false;
  // The stored place is kept until an entry of the place list is chosen.
  bool _keepStoredLocation = false;

  QLineEdit* _name = nullptr;
  QComboBox* _typeBox = nullptr;
  QComboBox* _location = nullptr;
  QLineEdit* _quantity = nullptr;
  QLineEdit* _price = nullptr;
  QLineEdit* _document = nullptr;
  QPlainTextEdit* _note = nullptr;
};

// Pushes the form on `from`'s navigator and waits for it: true after a save.
QCoro::Task<bool> openEquipmentItemForm(QWidget* from, std::optional<EquipmentGroup> group,
                                        std::optional<EquipmentItem> item,
                                        std::optional<qint64> groupId);
