/*
 * Two modal dialogs gather an edit or a confirmation and hand it to an action given by the opener.
 * The main button starts that action through a shared run object, and the callback either closes
 * the dialog with true or makes its buttons usable again. The show functions take their own
 * reference to the run before opening the dialog, so they can still await its outcome once the
 * dialog has been dismissed.
 */
#include "widgets/diary/event_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_change_action.h"

namespace {

// Compared with QString::size(), so it counts UTF-16 units: an emoji outside the basic plane uses
// two of the 500.
constexpr int kEventNoteMaxLength = 500;

QString eventDialogText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(TextStyle::LabelLarge));
  return label;
}

QLabel* errorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("fieldError"));
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().error)));
  label->hide();
  return label;
}

// An empty optional both clears and hides the label. The hidden flag is what noteError() and
// pointsError() go by, so text and visibility have to change together here.
void showFieldError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

}  // namespace

EventEditDialog::EventEditDialog(QWidget* context, const QString& note, double points,
                                 EventEditAction onSave)
    : DialogOverlay(context), _onSave(std::move(onSave)), _run(makeEventChangeActionRun()) {
  setObjectName(QStringLiteral("EventEditDialog"));
  setTitle(eventDialogText("Upravit událost", "Edit event"));
  body()->addWidget(fieldLabel(eventDialogText("Poznámka", "Note"), this));
  _note = new QPlainTextEdit(this);
  _note->setObjectName(QStringLiteral("noteField"));
  _note->setAccessibleName(eventDialogText("Poznámka", "Note"));
  // Cut before the handler below is connected, so the first text is already within the limit.
  _note->setPlainText(note.left(kEventNoteMaxLength));
  _note->setFixedHeight(_note->fontMetrics().lineSpacing() * 3 + 16);
  // Tab moves on to the points field instead of putting a tab character into the note.
  _note->setTabChangesFocus(true);
  connect(_note, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = _note->toPlainText();
    // setPlainText() emits textChanged again, but the nested call finds exactly 500 units and
    // stops. Pasting up to 520 units keeps the first 500.
    if (text.size() > kEventNoteMaxLength) _note->setPlainText(text.left(kEventNoteMaxLength));
  });
  body()->addWidget(_note);
  _noteError = errorLabel(this);
  body()->addWidget(_noteError);

  body()->addWidget(fieldLabel(eventDialogText("Body", "Points"), this));
  _points = new QLineEdit(this);
  _points->setObjectName(QStringLiteral("pointsField"));
  _points->setAccessibleName(eventDialogText("Body", "Points"));
  _points->setPlaceholderText(eventDialogText("-50 až 50", "-50 to 50"));
  _points->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _points->setText(eventEditPointsText(points));
  body()->addWidget(_points);
  _pointsError = errorLabel(this);
  body()->addWidget(_pointsError);

  QPointer<EventEditDialog> guard(this);
  _cancel = addButton(eventDialogText("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(false);
  });
  _save = addButton(eventDialogText("Uložit", "Save"), QString(), [guard] {
    if (guard) guard->save();
  });
  setInitialFocus(_note);
}

// Asks isHidden() rather than isVisible(): the latter is also false while the dialog itself is not
// on screen, which would lose an error that is set.
QString EventEditDialog::noteError() const {
  return _noteError->isHidden() ? QString() : _noteError->text();
}

QString EventEditDialog::pointsError() const {
  return _pointsError->isHidden() ? QString() : _pointsError->text();
}

bool EventEditDialog::isSaving() const { return _run->isRunning(); }

void EventEditDialog::_setSaving(bool saving) {
  _save->setEnabled(!saving);
  _cancel->setEnabled(!saving);
  setButtonBusy(_save, saving, eventDialogText("Uložit", "Save"));
}

// Both field errors are updated before the result is built, so two bad fields are reported at once
// and a corrected one loses its old message. Without a result nothing is started and the dialog
// stays as it is. A call during a running save is ignored.
void EventEditDialog::save() {
  if (_run->isRunning()) return;
  const QString note = _note->toPlainText();
  const QString points = _points->text();
  showFieldError(_noteError, eventNoteError(note));
  showFieldError(_pointsError, eventPointsError(points));
  const std::optional<EventEditResult> result = buildEventEditResult(note, points);
  if (!result) return;
  _setSaving(true);
  // The action and the values are copied into the lambda, so it reads nothing from the dialog,
  // which may be dismissed while the save goes on.
  EventEditAction action = _onSave;
  const EventEditResult values = *result;
  QPointer<EventEditDialog> guard(this);
  _run->start([action, values] { return action(values); }, this,
              [guard](bool ok) {
                // The run can end after the dialog is gone; the guard is null then and there is no
                // dialog left to close or to enable.
                if (!guard) return;
                if (ok) {
                  guard->finish(true);
                } else {
                  guard->_setSaving(false);
                }
              });
}

EventDeleteConfirmationDialog::EventDeleteConfirmationDialog(QWidget* context, qint64 eventId,
                                                             EventDeleteAction onDelete)
    : DialogOverlay(context), _onDelete(std::move(onDelete)), _run(makeEventChangeActionRun()) {
  setObjectName(QStringLiteral("EventDeleteConfirmationDialog"));
  setTitle(eventDialogText("Smazat událost", "Delete event"));
  _message =
      new QLabel(eventDialogText("Opravdu chcete smazat událost #%1? Tuto akci nelze vrátit zpět.",
                                 "Do you really want to delete event #%1? This cannot be undone.")
                     .arg(eventId),
                 this);
  _message->setTextFormat(Qt::PlainText);
  _message->setWordWrap(true);
  body()->addWidget(_message);
  QPointer<EventDeleteConfirmationDialog> guard(this);
  _cancel = addButton(eventDialogText("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(false);
  });
  _delete = addButton(eventDialogText("Smazat", "Delete"), QStringLiteral("danger"), [guard] {
    if (guard) guard->confirm();
  });
  // Focus starts on Cancel, so a stray key press does not land on the deleting button.
  setInitialFocus(_cancel);
}

QString EventDeleteConfirmationDialog::message() const { return _message->text(); }

bool EventDeleteConfirmationDialog::isDeleting() const { return _run->isRunning(); }

void EventDeleteConfirmationDialog::_setDeleting(bool deleting) {
  _delete->setEnabled(!deleting);
  _cancel->setEnabled(!deleting);
  setButtonBusy(_delete, deleting, eventDialogText("Smazat", "Delete"));
  // buttonRing() may give null, for which the colour is skipped; setButtonBusy() has to come first
  // so that the ring of this state is the one coloured.
  if (ProgressRing* ring = buttonRing(_delete)) ring->setColor(QColor(Qt::white));
}

void EventDeleteConfirmationDialog::confirm() {
  if (_run->isRunning()) return;
  _setDeleting(true);
  QPointer<EventDeleteConfirmationDialog> guard(this);
  _run->start(_onDelete, this, [guard](bool ok) {
    if (!guard) return;
    if (ok) {
      guard->finish(true);
    } else {
      guard->_setDeleting(false);
    }
  });
}

namespace {

// The dialog's answer; when it was dismissed while its action ran, that action's outcome.
QCoro::Task<bool> answerOf(ModalOverlay* dialog, std::shared_ptr<EventChangeActionRun> run) {
  // The run is held by value in the coroutine, so it lives across both waits even when the dialog
  // does not.
  const std::optional<QVariant> answer = co_await dialog->result();
  if (answer && answer->toBool()) co_return true;
  // Checks for done as well as running, because the action may have ended before this line is
  // reached. Neither means that nothing was started, and waiting for an outcome would make no
  // sense.
  const bool ran = run->isRunning() || run->isDone();
  if (!ran) co_return false;
  const bool ok = co_await run->outcome();
  co_return ok;
}

}  // namespace

QCoro::Task<bool> showEventEditDialog(QWidget* context, QString note, double points,
                                      EventEditAction onSave) {
  auto* dialog = new EventEditDialog(context, note, points, std::move(onSave));
  // Taken before the wait: after it the dialog may no longer exist, so its run could not be asked
  // for.
  std::shared_ptr<EventChangeActionRun> run = dialog->run();
  dialog->open();
  const bool ok = co_await answerOf(dialog, run);
  co_return ok;
}

QCoro::Task<bool> showEventDeleteConfirmationDialog(QWidget* context, qint64 eventId,
                                                    EventDeleteAction onDelete) {
  auto* dialog = new EventDeleteConfirmationDialog(context, eventId, std::move(onDelete));
  std::shared_ptr<EventChangeActionRun> run = dialog->run();
  dialog->open();
  const bool ok = co_await answerOf(dialog, run);
  co_return ok;
}
