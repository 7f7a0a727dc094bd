#pragma once
// The event detail's two dialogs that change an event on the server: "Upravit událost" (note and
// points) and "Smazat událost". Neither calls the server: the opener hands an action that answers
// success. While it runs the buttons are disabled; success closes the dialog with true, failure
// leaves it open and usable again. Dismissing the dialog stays possible while the action runs; the
// action runs on and the opener still gets its outcome. Texts are fixed Czech.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "services/diary/event_changes.h"
#include "widgets/common/dialogs.h"

class EventChangeActionRun;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

using EventEditAction = std::function<QCoro::Task<bool>(EventEditResult result)>;
using EventDeleteAction = std::function<QCoro::Task<bool>()>;

class EventEditDialog : public DialogOverlay {
  Q_OBJECT
 public:
  EventEditDialog(QWidget* context, const QString& note, double points, EventEditAction onSave);

  QPlainTextEdit* noteField() const { return _note; }
  QLineEdit* pointsField() const { return _points; }
  QString noteError() const;
  QString pointsError() const;
  QPushButton* saveButton() const { return _save; }
  QPushButton* cancelButton() const { return _cancel; }
  bool isSaving() const;
  const std::shared_ptr<EventChangeActionRun>& run() const { return _run; }
  // Checks the fields and, when they pass, runs the save action.
  void save();

 private:
  void _setSaving(bool saving);

  EventEditAction _onSave;
  std::shared_ptr<EventChangeActionRun> _run;
  QPlainTextEdit* _note = nullptr;
  QLineEdit* _points = nullptr;
  QLabel* _noteError = nullptr;
  QLabel* _pointsError = nullptr;
  QPushButton* _save = nullptr;
  QPushButton* _cancel = nullptr;
};

class EventDeleteConfirmationDialog : public DialogOverlay {
  Q_OBJECT
 public:
  EventDeleteConfirmationDialog(QWidget* context, qint64 eventId, EventDeleteAction onDelete);

  QString message() const;
  QPushButton* deleteButton() const { return _delete; }
  QPushButton* cancelButton() const { return _cancel; }
  bool isDeleting() const;
  const std::shared_ptr<EventChangeActionRun>& run() const { return _run; }
  void confirm();

 private:
  void _setDeleting(bool deleting);

  EventDeleteAction _onDelete;
  std::shared_ptr<EventChangeActionRun> _run;
  QLabel* _message = nullptr;
  QPushButton* _delete = nullptr;
  QPushButton* _cancel = nullptr;
};

// True when the dialog closed after a successful save; false when it was cancelled or dismissed
// before a save started. Dismissed while the save runs: the save's outcome.
QCoro::Task<bool> showEventEditDialog(QWidget* context, QString note, double points,
                                      EventEditAction onSave);
// The same for the delete confirmation.
QCoro::Task<bool> showEventDeleteConfirmationDialog(QWidget* context, qint64 eventId,
                                                    EventDeleteAction onDelete);
