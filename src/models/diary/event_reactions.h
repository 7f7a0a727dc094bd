#pragma once
// Reactions on diary events: the eight reaction types every view shows, the counts of one event in
// the order the server gave them, the guess shown while a tap is on its way, and the one line of
// emoji the events list, the dashboard and the feed write under an event.

#include <QList>
#include <QString>
#include <optional>

#include "utils/json.h"

// One reaction type of an event and how many users chose it.
struct ReactionCount {
  QString type;
  qint64 count = 0;
  bool operator==(const ReactionCount&) const = default;
};

// The counts of one event in the server's order ({"wow": 1, "like": 2} keeps wow first); a type
// occurs at most once.
using ReactionCounts = QList<ReactionCount>;

// The count of `type`, none when the type is not listed.
std::optional<qint64> reactionCountOf(const ReactionCounts& counts, const QString& type);

// The reactions of one event: how many of each type, and the signed-in user's own.
struct ReactionData {
  ReactionCounts counts;
  std::optional<QString> myType;

  // From the object under "data": "counts" an object of numbers (cut to integers) or absent, and
  // "myType" a text or absent; anything else fails with RecordTypeError.
  static ReactionData fromResponseData(const Json& data);
  bool operator==(const ReactionData&) const = default;
};

// A reaction type as the views show it; the label is Czech in both languages.
struct EventReactionType {
  QString key;
  QString emoji;
  QString label;
};

// The eight types in display order: like, love, haha, wow, sad, angry, fire, poop.
const QList<EventReactionType>& eventReactionTypes();
// The emoji of a known key; none for any other key.
std::optional<QString> reactionEmoji(const QString& key);

// The reactions line of an event row: the counts in their order, only the known types, each as
// its emoji followed by the count ("👍2"), the bare emoji for a count of 1, joined by blanks.
// Empty when nothing is known.
QString buildReactionLine(const ReactionCounts& counts);

// What a tap on `key` shows at once, before the server answers.
struct OptimisticReactionUpdate {
  ReactionData reactions;
  bool isRemoval = false;  // the tap takes the user's own reaction back
};

// Tapping one's own type takes it back (its count lowered, no own type); tapping another type
// moves the user's reaction there (the old type lowered, the new one raised, a missing count
// counting as 0). A lowered count that reaches 0 drops the type; a missing one counts as 1.
// `current` is left alone; none counts as no reactions.
OptimisticReactionUpdate buildOptimisticReactionUpdate(const std::optional<ReactionData>& current,
                                                       const QString& key);
