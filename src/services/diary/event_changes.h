#pragma once
// The rules behind the dialogs and the sheet that change an event on the server: the edit form's
// checks and what it hands to its action, and the state of the person management sheet with the
// person changes it hands to its action. Views hold one of these and show what it says; the
// requests are the opener's.

#include <QList>
#include <QString>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "utils/json.h"

// ---- Edit dialog ----

// What the edit dialog hands to its save action.
struct EventEditResult {
  QString note;   // trimmed
  double points;  // finite, from -50 to 50, unrounded
};

// The trimmed text with every "," read as ".", as a finite number; none for anything else (an
// empty text, "abc", "nan", "inf", "1e999").
std::optional<double> parseFinitePoints(const QString& text);

// The check of the note field: "Poznámka je povinná" when blank, else none.
std::optional<QString> eventNoteError(const QString& note);
// The checks of the points field, in this order: "Body jsou povinné" when blank, "Neplatné číslo"
// when no finite number, "Body musí být mezi -50 a 50" outside -50..50; else none.
std::optional<QString> eventPointsError(const QString& points);
// The dialog's result for fields that passed both checks; none when either check fails.
std::optional<EventEditResult> buildEventEditResult(const QString& note, const QString& points);
// The points field's start text: exactly two decimals with a point (5 → "5.00", -2.5 → "-2.50").
QString eventEditPointsText(double points);

// ---- Person management ----

// One person's own points as the update sends them: none clears them (the person shares the
// event's points).
struct EventPersonPoints {
  qint64 personId = 0;
  std::optional<double> fPoints;
  // {"personId": id, "fPoints": number or null}
  Json toJson() const;
  bool operator==(const EventPersonPoints&) const = default;
};

// What the person management sheet hands to its save action.
struct EventPersonManagementResult {
  QList<qint64> addedIds;    // in the order they were added
  QList<qint64> removedIds;  // in the order they were removed
  QList<EventPersonPoints> personPoints;
  QList<Json> personPointsJson() const;
};

// The sheet's state from its opening to its closing.
//
// Every person of the event starts with a points text: its own points as shortestDoubleText gives
// them (5 → "5.0"), empty when it has none. A removed person's text is dropped; an added camper
// gets an empty one. Adding a camper whose removal is still pending cancels that removal (the
// person is listed again with its start text, now at the end of the points order), so no id is
// ever both added and removed, nor added twice.
class EventPersonManagement {
 public:
  EventPersonManagement(QList<EventPerson> persons, QList<Camper> campers);

  // The event's persons that are not removed, in the event's order.
  QList<EventPerson> assignedPersons() const;
  const QList<qint64>& addedIds() const { return _addedIds; }
  const QList<qint64>& removedIds() const { return _removedIds; }
  // The event's persons plus the added ids minus the removed ids.
  QList<qint64> assignedIds() const;
  // Campers not assigned, in list order (disabled ones included), whose full name or nickname
  // contains `search` without regard to case; every unassigned camper for an empty search.
  QList<Camper> candidates(const QString& search) const;

  // The name of an assigned row: the person's display name, else the camper's full name, else
  // "Neznámý".
  QString assignedName(const EventPerson& person) const;
  // The name of an added row: the camper's name and surname, else "Táborník #" and the id.
  QString addedName(qint64 id) const;
  bool isPrimary(qint64 personId) const;

  // False (nothing changes) for an id already assigned.
  bool addCamper(qint64 id);
  // Removes a non-primary person of the event; false for the primary one or an unknown id.
  bool removePerson(qint64 personId);
  // Takes an added id out again; false when it was not added.
  bool cancelAddition(qint64 id);

  QString pointsText(qint64 personId) const;
  void setPointsText(qint64 personId, const QString& text);

  // Copies of the added and removed ids, and the person points: for each points text in its order
  // (remaining persons in the event's order, then the added ones), trimmed with "," read as ".":
  // empty gives null, a finite number that number (no range check), anything else no entry.
  EventPersonManagementResult result() const;

 private:
  const Camper* camper(qint64 id) const;
  bool isEventPerson(qint64 id) const;

  QList<EventPerson> _persons;
  QList<Camper> _campers;
  QList<qint64> _addedIds;
  QList<qint64> _removedIds;
  QList<QPair<qint64, QString>> _points;  // in insertion order
};
