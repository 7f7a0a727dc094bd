/*
 * Checks how events are ordered and searched when one is chosen for an attachment. The sort is
 * tried on a short list with a known result and on a long mixed one, where only the rules of the
 * order are checked. The two searches run over one table of events, which shows where the picker's
 * search and the link's search differ.
 */
#include <gtest/gtest.h>

#include "services/attachments/attachment_event_choice.h"

namespace {

// Without a stamp, dtTimeStamp stays unset, which is what the tests call an undated event.
Event choiceEvent(qint64 id, std::optional<QString> stamp, std::optional<QString> note = {},
                  std::optional<QString> person = {}, std::optional<QString> author = {}) {
  Event event;
  event.nId = id;
  if (stamp) event.dtTimeStamp = EventTimestamp::fromText(*stamp);
  event.sNote = std::move(note);
  event.sPersonName = std::move(person);
  event.sOriginatorName = std::move(author);
  return event;
}

QList<qint64> idsOf(const QList<Event>& events) {
  QList<qint64> ids;
  for (const Event& event : events) ids << event.nId;
  return ids;
}

TEST(AttachmentEventChoiceTest, NewestFirstWithUndatedEventsLastInTheirOrder) {
  // Undated events between dated ones: a comparison that calls an undated event equal to every
  // other is no ordering, so the dated ones must still come out sorted and the undated ones after.
  const QList<Event> events = {
      choiceEvent(1, {}),
      choiceEvent(2, "2024-07-01 10:00:00"),
      choiceEvent(3, {}),
      choiceEvent(4, "2024-07-03 10:00:00"),
      choiceEvent(5, "2024-07-02 10:00:00"),
      choiceEvent(6, {}),
      choiceEvent(7, "2024-07-03 10:00:00"),
  };
  // Events 4 and 7 share 3 July and keep their input order, then come 5 (2 July) and 2 (1 July),
  // and the undated 1, 3 and 6 close the list.
  EXPECT_EQ(idsOf(sortEventsNewestFirst(events)), (QList<qint64>{4, 7, 5, 2, 1, 3, 6}));

  // Many undated events mixed in: still a valid order of the whole range.
  QList<Event> many;
  for (int i = 0; i < 200; ++i) {
    // Every third event is undated. The others get days 01 to 28, so days repeat: 1 and 29 both
    // fall on 2 July.
    many << (i % 3 == 0 ? choiceEvent(i, {})
                        : choiceEvent(i, QStringLiteral("2024-07-%1 10:00:00")
                                             .arg(1 + i % 28, 2, 10, QLatin1Char('0'))));
  }
  const QList<Event> sorted = sortEventsNewestFirst(many);
  ASSERT_EQ(sorted.size(), many.size());
  bool undatedSeen = false;
  // Starts below the smallest id, since event 0 is itself undated.
  qint64 lastUndated = -1;
  for (int i = 0; i < sorted.size(); ++i) {
    if (!sorted[i].dtTimeStamp) {
      undatedSeen = true;
      EXPECT_GT(sorted[i].nId, lastUndated) << "undated keep their order";
      lastUndated = sorted[i].nId;
      continue;
    }
    EXPECT_FALSE(undatedSeen) << "a dated event after an undated one";
    if (i > 0) {
      // Equal neighbours are allowed because the days repeat.
      EXPECT_GE(sorted[i - 1].dtTimeStamp->dateTime(), sorted[i].dtTimeStamp->dateTime());
    }
  }
}

TEST(AttachmentEventChoiceTest, SearchesLookAtTheirOwnFields) {
  const Event byId = choiceEvent(512, {}, QStringLiteral("Výlet"));
  const Event byNote = choiceEvent(1, {}, QStringLiteral("Hra 12"));
  const Event byPerson = choiceEvent(2, {}, {}, QStringLiteral("Eva 12"));
  const Event byAuthor = choiceEvent(3, {}, {}, {}, QStringLiteral("Vedoucí 12"));
  const Event none = choiceEvent(4, {}, QStringLiteral("nic"));
  struct Case {
    const Event* event;
    QString search;
    bool picker;
    bool link;
  };
  // Both searches read the note and the person, but only the picker looks at the id, where 12 is
  // found inside 512, and at the author. An empty search matches everything tried here, and "HRA"
  // finds "Hra 12", so case is ignored.
  const QList<Case> cases = {
      {&byId, "12", true, false},     {&byNote, "12", true, true}, {&byPerson, "12", true, true},
      {&byAuthor, "12", true, false}, {&none, "12", false, false}, {&none, "", true, true},
      {&byNote, "HRA", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search.toStdString() + " on " + std::to_string(c.event->nId));
    EXPECT_EQ(eventMatchesPickerSearch(*c.event, c.search), c.picker);
    EXPECT_EQ(eventMatchesLinkSearch(*c.event, c.search), c.link);
  }
}

}  // namespace
