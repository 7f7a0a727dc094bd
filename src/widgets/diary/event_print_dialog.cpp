/*
 * Lets the user tick persons of an event and answers a waiting coroutine with them in ticking
 * order. Each toggle updates a list of positions in _persons, which _update() turns into the
 * button's count and a shared list of persons. The caller takes hold of that shared list before
 * opening the dialog and reads it once the answer has arrived.
 */
#include "widgets/diary/event_print_dialog.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString eventPrintPersonLabel(const EventPerson& person) {
  QStringList parts;
  // A nickname that is set but empty still wins over the first name, so such a person is labelled
  // by the surname alone.
  const std::optional<QString> first = person.sNickname ? person.sNickname : person.sName;
  if (first && !first->isEmpty()) parts << *first;
  if (person.sSurname && !person.sSurname->isEmpty()) parts << *person.sSurname;
  const QString label = parts.join(QLatin1Char(' '));
  return label.isEmpty() ? QStringLiteral("Osoba ") + QString::number(person.personId) : label;
}

EventPrintPersonDialog::EventPrintPersonDialog(QWidget* context, QList<EventPerson> persons)
    : DialogOverlay(context), _persons(std::move(persons)) {
  setTitle(QStringLiteral("Tisknout pro"));
  for (int i = 0; i < _persons.size(); ++i) {
    auto* box = new QCheckBox(eventPrintPersonLabel(_persons[i]), this);
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      // Removing first keeps an index from appearing twice. Ticking 2, then 0, then unticking and
      // ticking 2 again leaves 0, 2.
      _order.removeAll(i);
      if (on) _order << i;
      _update();
    });
    body()->addWidget(box);
    _boxes << box;
  }
  addButton(QStringLiteral("Zrušit"), QStringLiteral("text"), [this] { finish(std::nullopt); });
  _print = addButton(QString(), QString(), [this] {
    // The count only marks the answer as confirmed; the persons themselves travel through the
    // shared selection.
    if (!_order.isEmpty()) finish(QVariant(_order.size()));
  });
  _update();
}

QList<EventPerson> EventPrintPersonDialog::ticked() const {
  QList<EventPerson> result;
  for (int index : _order) result << _persons[index];
  return result;
}

void EventPrintPersonDialog::_update() {
  _print->setText(QStringLiteral("Tisknout (%1×)").arg(_order.size()));
  _print->setEnabled(!_order.isEmpty());
  *_selection = ticked();
}

QCoro::Task<std::optional<QList<EventPerson>>> showPrintPersonSelectDialog(
    QWidget* context, QList<EventPerson> persons) {
  auto* dialog = new EventPrintPersonDialog(context, std::move(persons));
  // The dialog deletes itself once it has answered; its selection outlives it.
  const std::shared_ptr<const QList<EventPerson>> chosen = dialog->selection();
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return *chosen;
}
