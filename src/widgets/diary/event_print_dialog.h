#pragma once
// "Tisknout pro": which persons of an event get a receipt. None is ticked at first; the print
// button counts the ticked ones and stays disabled at 0; the answer lists them in the order they
// were ticked (unticking and ticking again moves one to the end). Texts are fixed Czech.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "models/diary/event.h"
#include "widgets/common/dialogs.h"

class QCheckBox;

// The nickname (or, when there is none at all, the first name) and the surname, empty parts left
// out; "Osoba <id>" when nothing is left.
QString eventPrintPersonLabel(const EventPerson& person);

class EventPrintPersonDialog : public DialogOverlay {
  Q_OBJECT
 public:
  EventPrintPersonDialog(QWidget* context, QList<EventPerson> persons);
  QList<QCheckBox*> boxes() const { return _boxes; }
  QPushButton* printButton() const { return _print; }
  QList<EventPerson> ticked() const;
  // The ticked persons as they stand, kept beyond the dialog's end.
  std::shared_ptr<const QList<EventPerson>> selection() const { return _selection; }

 private:
  void _update();

  QList<EventPerson> _persons;
  QList<QCheckBox*> _boxes;
  QList<int> _order;  // indices, in ticking order
  QPushButton* _print = nullptr;
  std::shared_ptr<QList<EventPerson>> _selection = std::make_shared<QList<EventPerson>>();
};

// The ticked persons, none when cancelled or dismissed.
QCoro::Task<std::optional<QList<EventPerson>>> showPrintPersonSelectDialog(
    QWidget* context, QList<EventPerson> persons);
