/*
 * Builds one line of text from an event's people, preferring the person list over the event's
 * single stored name.
 */
#include "models/diary/event_labels.h"

#include <QStringList>

#include "models/diary/event.h"

QString buildEventPersonsLabel(const Event& event) {
  const QString unknown = QStringLiteral("Neznámý");
  if (event.aPersons && !event.aPersons->isEmpty()) {
    QStringList names;
    for (const EventPerson& person : *event.aPersons) {
      const QString name = person.displayName();
      names << (name.isEmpty() ? unknown : name);
    }
    return names.join(QStringLiteral(", "));
  }
  // An empty list also ends here; an sPersonName that is present but empty is returned as it is.
  return event.sPersonName.value_or(unknown);
}
