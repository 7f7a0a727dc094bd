/*
 * Checks the edit form's fields and keeps the state of the person management sheet until its
 * result is taken. The form checks and the sheet's result share one number parser, so both read a
 * decimal comma alike. The sheet never alters the persons and campers it was built with: its edits
 * live in the added ids, the removed ids and the points texts, and the lists it shows are worked
 * out from these on each call. The result then turns the texts into numbers.
 */
#include "services/diary/event_changes.h"

#include <cmath>

#include "utils/number_formatter.h"

std::optional<double> parseFinitePoints(const QString& text) {
  QString normalized = text.trimmed();
  normalized.replace(u',', u'.');
  if (normalized.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = normalized.toDouble(&ok);
  // toDouble reads "nan" and "inf" as numbers; they are none here.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<QString> eventNoteError(const QString& note) {
  if (note.trimmed().isEmpty()) return QStringLiteral("Poznámka je povinná");
  return std::nullopt;
}

std::optional<QString> eventPointsError(const QString& points) {
  // Blank text needs its own test first, because the parser answers none for blank and unreadable
  // text alike.
  if (points.trimmed().isEmpty()) return QStringLiteral("Body jsou povinné");
  const std::optional<double> value = parseFinitePoints(points);
  if (!value) return QStringLiteral("Neplatné číslo");
  // Both limits are allowed: "50" passes and "50,01" does not.
  if (*value < -50 || *value > 50) return QStringLiteral("Body musí být mezi -50 a 50");
  return std::nullopt;
}

std::optional<EventEditResult> buildEventEditResult(const QString& note, const QString& points) {
  if (eventNoteError(note) || eventPointsError(points)) return std::nullopt;
  // The points check has passed, so the parser is known to give a number for the same text and the
  // dereference has a value.
  return EventEditResult{note.trimmed(), *parseFinitePoints(points)};
}

QString eventEditPointsText(double points) { return jsToFixed(points, 2); }

Json EventPersonPoints::toJson() const {
  Json json = Json::object();
  json["personId"] = personId;
  json["fPoints"] = fPoints ? Json(*fPoints) : Json(nullptr);
  return json;
}

QList<Json> EventPersonManagementResult::personPointsJson() const {
  QList<Json> out;
  for (const EventPersonPoints& entry : personPoints) out << entry.toJson();
  return out;
}

namespace {

QString startPointsText(const EventPerson& person) {
  // Presence is tested, not the value: a person with 0 points of its own gets a text, one without
  // any gets the empty text.
  return person.points ? shortestDoubleText(*person.points) : QString();
}

}  // namespace

EventPersonManagement::EventPersonManagement(QList<EventPerson> persons, QList<Camper> campers)
    : _persons(std::move(persons)), _campers(std::move(campers)) {
  for (const EventPerson& person : _persons) {
    bool known = false;
    // A person listed twice gets one points entry, with the start text of its first listing.
    for (const auto& entry : _points) known |= entry.first == person.personId;
    if (!known) _points.append({person.personId, startPointsText(person)});
  }
}

const Camper* EventPersonManagement::camper(qint64 id) const {
  for (const Camper& camper : _campers) {
    // The pointer leads into `_campers`, which no method changes, so it holds as long as this
    // object does.
    if (camper.nId == id) return &camper;
  }
  return nullptr;
}

bool EventPersonManagement::isEventPerson(qint64 id) const {
  for (const EventPerson& person : _persons) {
    // This asks the event's original list, so a person already marked as removed still counts.
    if (person.personId == id) return true;
  }
  return false;
}

bool EventPersonManagement::isPrimary(qint64 personId) const {
  for (const EventPerson& person : _persons) {
    if (person.personId == personId && person.bPrimary) return true;
  }
  return false;
}

QList<EventPerson> EventPersonManagement::assignedPersons() const {
  QList<EventPerson> out;
  for (const EventPerson& person : _persons) {
    if (!_removedIds.contains(person.personId)) out << person;
  }
  return out;
}

QList<qint64> EventPersonManagement::assignedIds() const {
  QList<qint64> ids;
  for (const EventPerson& person : _persons) {
    if (!ids.contains(person.personId)) ids << person.personId;
  }
  for (const qint64 id : _addedIds) {
    if (!ids.contains(id)) ids << id;
  }
  // Removal is applied last. With persons 1 and 2, added 9 and removed 2, the answer is 1, 9.
  ids.removeIf([this](qint64 id) { return _removedIds.contains(id); });
  return ids;
}

QList<Camper> EventPersonManagement::candidates(const QString& search) const {
  const QList<qint64> assigned = assignedIds();
  const QString needle = search.toLower();
  QList<Camper> out;
  for (const Camper& camper : _campers) {
    // A removed person is no longer assigned and so is offered again if among the campers; picking
    // it takes the cancelling branch of addCamper.
    if (assigned.contains(camper.nId)) continue;
    if (!needle.isEmpty() && !camper.fullName().toLower().contains(needle) &&
        !camper.sNickname.toLower().contains(needle)) {
      continue;
    }
    out << camper;
  }
  return out;
}

QString EventPersonManagement::assignedName(const EventPerson& person) const {
  const QString display = person.displayName();
  if (!display.isEmpty()) return display;
  if (const Camper* known = camper(person.personId)) return known->fullName();
  return QStringLiteral("Neznámý");
}

QString EventPersonManagement::addedName(qint64 id) const {
  if (const Camper* known = camper(id)) return known->sName + u' ' + known->sSurname;
  return QStringLiteral("Táborník #") + QString::number(id);
}

bool EventPersonManagement::addCamper(qint64 id) {
  // This must come before the assigned check: a removed id is not assigned, so it would otherwise
  // land in `_addedIds` while still in `_removedIds`, and assignedIds would go on leaving it out.
  if (_removedIds.contains(id)) {
    // Adding back a person the sheet removed: the removal is cancelled.
    _removedIds.removeAll(id);
    for (const EventPerson& person : _persons) {
      if (person.personId == id) {
        // removePerson dropped the typed text, so the start text returns: a person opened with
        // "5.0", changed to "7" and removed comes back with "5.0".
        _points.append({id, startPointsText(person)});
        break;
      }
    }
    return true;
  }
  if (assignedIds().contains(id)) return false;
  _addedIds.append(id);
  bool hasText = false;
  // setPointsText may have stored a text for this id before it was added; that text is kept.
  for (const auto& entry : _points) hasText |= entry.first == id;
  if (!hasText) _points.append({id, QString()});
  return true;
}

bool EventPersonManagement::removePerson(qint64 personId) {
  // An added camper is no person of the event and is refused here; cancelAddition takes it out
  // instead.
  if (!isEventPerson(personId) || isPrimary(personId) || _removedIds.contains(personId)) {
    return false;
  }
  _removedIds.append(personId);
  _points.removeIf([personId](const auto& entry) { return entry.first == personId; });
  return true;
}

bool EventPersonManagement::cancelAddition(qint64 id) {
  // A person of the event is not among the added ids, so the call ends here and its points text
  // stays.
  if (!_addedIds.removeOne(id)) return false;
  _points.removeIf([id](const auto& entry) { return entry.first == id; });
  return true;
}

QString EventPersonManagement::pointsText(qint64 personId) const {
  for (const auto& entry : _points) {
    if (entry.first == personId) return entry.second;
  }
  return {};
}

void EventPersonManagement::setPointsText(qint64 personId, const QString& text) {
  for (auto& entry : _points) {
    if (entry.first == personId) {
      entry.second = text;
      return;
    }
  }
  _points.append({personId, text});
}

EventPersonManagementResult EventPersonManagement::result() const {
  EventPersonManagementResult result{_addedIds, _removedIds, {}};
  for (const auto& [id, text] : _points) {
    // Blank must be told from unreadable: the first clears the points, the second leaves the
    // person out. Texts "", "2,5" and "abc" for ids 1, 2 and 3 give none for 1, 2.5 for 2 and no
    // entry for 3.
    if (text.trimmed().isEmpty()) {
      result.personPoints.append({id, std::nullopt});
    } else if (const std::optional<double> value = parseFinitePoints(text)) {
      result.personPoints.append({id, *value});
    }
  }
  return result;
}
