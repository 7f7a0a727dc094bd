#pragma once
// The camper form. Without a camper it adds one: the entries become a queued camper that the next
// sync run sends (so it works offline), and a sync starts at once when the last run found the
// server. With a camper it edits that camper on the server at once, only while the last sync found
// it reachable. A successful save closes the page with true; a failure shows its text on red and
// keeps the form as it was. Its texts follow the application's language.
//
// The password block shows when adding, and when editing oneself or as a manager.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/camper.h"
#include "utils/json.h"

class DataProvider;
class QAction;
class ProgressRing;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The field checks; none when the text passes.
std::optional<QString> camperRequiredError(const QString& text, const QString& message);
std::optional<QString> camperEmailError(const QString& text);
std::optional<QString> camperPhoneError(const QString& text);
std::optional<QString> camperPasswordError(const QString& text);

class AddEditCamperScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataProvider* data = nullptr;
    // Whether the last sync run found the server (SyncProvider.isOnline).
    std::function<bool()> isOnline;
    std::function<std::optional<int>()> selectedYear;
    // Starts a sync run of the year without waiting for it.
    std::function<void(std::optional<int>)> requestSync;
    std::function<std::optional<QString>()> userId;
    std::function<bool()> isManager;
    // PATCH of the camper; the answer's body.
    std::function<QCoro::Task<Json>(qint64 id, Json changes)> updateCamper;
    // Closes the page with the result (the navigator's popWith when empty).
    std::function<void(bool)> close;
    static Services fromRegistry();
  };

  AddEditCamperScreen(Services services, std::optional<Camper> camper, QWidget* parent = nullptr);

  bool isEditing() const { return _camper.has_value(); }
  bool showsPassword() const;
  bool isSaving() const { return _saving; }

  QLineEdit* nameField() const { return _name; }
  QLineEdit* surnameField() const { return _surname; }
  QLineEdit* nicknameField() const { return _nickname; }
  QLineEdit* emailField() const { return _email; }
  QLineEdit* phoneField() const { return _phone; }
  QLineEdit* passwordField() const { return _password; }
  QComboBox* groupField() const { return _group; }
  QComboBox* recipientField() const { return _recipient; }
  QPushButton* saveButton() const { return _save; }
  // The messages standing under the fields after a save, in field order.
  QStringList errorTexts() const;
  // "<length>/<maximum>" under a field with a maximum length; empty for other fields.
  QString counterText(const QLineEdit* field) const;
  // The white ring that stands in for the save icon while saving.
  ProgressRing* savingRing() const { return _savingRing; }

  QCoro::Task<void> save();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool _validate();
  void _retranslate();
  // The counters' grey and the errors' red, from the current scheme.
  void _recolour();
  QCoro::Task<void> _add();
  QCoro::Task<void> _edit();
  void _setSaving(bool saving);

  Services _services;
  std::optional<Camper> _camper;
  bool _saving = false;
  QLineEdit* _name = nullptr;
  QLineEdit* _surname = nullptr;
  QLineEdit* _nickname = nullptr;
  QLineEdit* _email = nullptr;
  QLineEdit* _phone = nullptr;
  QLineEdit* _password = nullptr;
  QComboBox* _group = nullptr;
  QComboBox* _recipient = nullptr;
  QWidget* _passwordBlock = nullptr;
  QPushButton* _save = nullptr;
  ProgressRing* _savingRing = nullptr;
  QHash<const QLineEdit*, QLabel*> _counters;
  QList<QLabel*> _errors;  // name, surname, group, e-mail, telephone, password
  // The fields' leading icons by name, drawn again on a switch of scheme.
  QList<std::pair<QAction*, QString>> _fieldIcons;
  // Each sets one text of the form in the current language.
  QList<std::function<void()>> _texts;
};

// Pushes the form (for `camper`, or empty to add one) and waits for it: true after a save, false
// when it was left otherwise or there is no navigator.
QCoro::Task<bool> openCamperForm(std::optional<Camper> camper);
