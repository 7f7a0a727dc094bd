#pragma once
// What the two event choosers of the attachment views decide: the order of the locally stored
// events and which of them a search text finds.

#include <QList>
#include <QString>

#include "models/diary/event.h"

// A sorted copy: newest first by the time stamp's date-time; events without a time stamp last, in
// the order given. Stable, so events of the same moment keep their order too.
QList<Event> sortEventsNewestFirst(QList<Event> events);

// The single-choice dialog: the id's digits, the camper, the author or the note holds the
// lower-cased text. An empty text finds every event.
bool eventMatchesPickerSearch(const Event& event, const QString& search);
// The multi-choice sheet: the note or the camper holds the lower-cased text.
bool eventMatchesLinkSearch(const Event& event, const QString& search);
