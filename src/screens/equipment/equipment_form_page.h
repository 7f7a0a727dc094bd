#pragma once
// The frame the equipment forms share: a title row with the back control, a scrolling column of
// outlined fields with their leading icons and the messages under them, and the full-width save
// button whose progress ring takes its icon's place while saving. A form checks its fields only
// when the button is pressed; while it saves the fields stay editable and only the button waits.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class DataProvider;
class ProgressRing;
struct Camper;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// A date picker between `first` and `last`, opened at `initial`; none when cancelled.
using EquipmentDatePicker = std::function<QCoro::Task<std::optional<QDate>>(
    QWidget* context, QDate initial, QDate first, QDate last)>;
// The picker of the forms: a calendar in a dialog.
QCoro::Task<std::optional<QDate>> pickEquipmentDate(QWidget* context, QDate initial, QDate first,
                                                    QDate last);

// The campers of `data` as values, read again at each call (the forms' technician and borrower
// lists).
std::function<QList<Camper>()> equipmentFormCampers(DataProvider* data);

class EquipmentFormPage : public QWidget {
  Q_OBJECT
 public:
  bool isSaving() const { return _saving; }
  QPushButton* saveButton() const { return _save; }
  ProgressRing* savingRing() const { return _ring; }
  // The messages shown under the fields, in field order.
  QStringList errorTexts() const;

 protected:
  EquipmentFormPage(const QString& objectName, const QString& title, QWidget* parent);

  QLineEdit* addLine(const QString& label, QStringView icon);
  QPlainTextEdit* addNote(const QString& label, QStringView icon, int lines);
  QComboBox* addChoice(const QString& label, QStringView icon);
  // A read-only field that calls `open` when clicked or when Space or Enter is pressed on it.
  QLineEdit* addPickField(const QString& label, QStringView icon, const QString& hint,
                          std::function<void()> open);
  QVBoxLayout* column() const { return _column; }
  void addSaveButton(const QString& text, QStringView icon, std::function<void()> onClick);

  // Shows the message under `field` (none hides it); false when there was one.
  bool showCheck(QWidget* field, const std::optional<QString>& message);
  // Shows or hides a field with its label; a hidden field's message goes with it.
  void setFieldVisible(QWidget* field, bool visible);
  void setSaving(bool saving);
  // Leaves with true when this form is the top page of its navigator.
  void closeSaved();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _content = nullptr;
  QVBoxLayout* _column = nullptr;
  QPushButton* _save = nullptr;
  ProgressRing* _ring = nullptr;
  QString _saveIcon;
  bool _saving = false;
  QList<QWidget*> _fields;
  QHash<QWidget*, QLabel*> _errors;
  QHash<QWidget*, QWidget*> _captions;
  QHash<QObject*, std::function<void()>> _pickers;
};
