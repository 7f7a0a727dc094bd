/*
 * Reads an event's reaction counts from JSON, writes them as a line of emoji and computes the
 * state to show right after a tap. The counts are a list searched by type, which keeps their order
 * and suits the few types there are. Reading merges repeated types, and the tap update raises an
 * existing entry before it would append one, so a type stays unique. The update works on a copy of
 * the current reactions.
 */
#include "models/diary/event_reactions.h"

#include "models/record_fields.h"

namespace {

qsizetype indexOfReaction(const ReactionCounts& counts, const QString& type) {
  for (qsizetype i = 0; i < counts.size(); ++i) {
    if (counts[i].type == type) return i;
  }
  return -1;
}

// A count of 3 becomes 2 in place; a count of 1 or less removes the entry, and the entries after
// it move up one position.
void decrementReactionCount(ReactionCounts& counts, const QString& type) {
  const qsizetype at = indexOfReaction(counts, type);
  const qint64 lowered = (at >= 0 ? counts[at].count : 1) - 1;
  if (at < 0) return;  // a missing count counts as 1: it stays missing
  if (lowered <= 0) {
    counts.removeAt(at);
  } else {
    counts[at].count = lowered;
  }
}

}  // namespace

std::optional<qint64> reactionCountOf(const ReactionCounts& counts, const QString& type) {
  const qsizetype at = indexOfReaction(counts, type);
  if (at < 0) return std::nullopt;
  return counts[at].count;
}

ReactionData ReactionData::fromResponseData(const Json& data) {
  record_json::requireObject(data, "reactions");
  ReactionData reactions;
  if (const Json* counts = record_json::member(data, "counts")) {
    if (!counts->is_object()) throw RecordTypeError("reactions: \"counts\" must be an object.");
    for (const auto& [type, count] : counts->items()) {
      // A value that is no number and a number that truncateNumber has no result for fail alike,
      // so one bad count rejects the whole object.
      const std::optional<qint64> whole =
          count.is_number() ? record_json::truncateNumber(count) : std::nullopt;
      if (!whole) throw RecordTypeError("reactions: every count must be a number.");
      const QString key = QString::fromStdString(type);
      const qsizetype at = indexOfReaction(reactions.counts, key);
      // A key the server sent twice: the later value, at the first place.
      if (at >= 0) {
        reactions.counts[at].count = *whole;
      } else {
        reactions.counts.append({key, *whole});
      }
    }
  }
  reactions.myType = record_json::optionalString(data, "myType", "reactions");
  return reactions;
}

// Built once on the first call; the reference stays valid afterwards, so callers can loop over it
// without a copy.
const QList<EventReactionType>& eventReactionTypes() {
  static const QList<EventReactionType> types{
      {QStringLiteral("like"), QStringLiteral("\U0001F44D"), QStringLiteral("Líbí se mi")},
      {QStringLiteral("love"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("Srdíčko")},
      {QStringLiteral("haha"), QStringLiteral("\U0001F602"), QStringLiteral("Haha")},
      {QStringLiteral("wow"), QStringLiteral("\U0001F62E"), QStringLiteral("Wow")},
      {QStringLiteral("sad"), QStringLiteral("\U0001F622"), QStringLiteral("Smutné")},
      {QStringLiteral("angry"), QStringLiteral("\U0001F621"), QStringLiteral("Hněv")},
      {QStringLiteral("fire"), QStringLiteral("\U0001F525"), QStringLiteral("Oheň")},
      {QStringLiteral("poop"), QStringLiteral("\U0001F4A9"), QStringLiteral("Hm…")},
  };
  return types;
}

std::optional<QString> reactionEmoji(const QString& key) {
  for (const EventReactionType& type : eventReactionTypes()) {
    if (type.key == key) return type.emoji;
  }
  return std::nullopt;
}

QString buildReactionLine(const ReactionCounts& counts) {
  QStringList parts;
  for (const ReactionCount& entry : counts) {
    const std::optional<QString> emoji = reactionEmoji(entry.type);
    if (!emoji) continue;
    // The number is written from 2 upwards; any lower count, 0 included, gives the bare emoji.
    parts << (entry.count > 1 ? *emoji + QString::number(entry.count) : *emoji);
  }
  return parts.join(u' ');
}

// With like 2 and love 1, own type love, a tap on like drops love and raises like to 3; a second
// tap on like then lowers it to 2 and leaves no own type.
OptimisticReactionUpdate buildOptimisticReactionUpdate(const std::optional<ReactionData>& current,
                                                       const QString& key) {
  OptimisticReactionUpdate update;
  update.reactions.counts = current ? current->counts : ReactionCounts{};
  const std::optional<QString> mine = current ? current->myType : std::nullopt;
  // No own type equals no key, so a first reaction passes on to the raising below. On removal
  // myType keeps its default of none.
  if (mine == key) {
    decrementReactionCount(update.reactions.counts, key);
    update.isRemoval = true;
    return update;
  }
  if (mine) decrementReactionCount(update.reactions.counts, *mine);
  // Looked up only after the old type was lowered, because removing that entry can shift the
  // position of this one.
  const qsizetype at = indexOfReaction(update.reactions.counts, key);
  if (at >= 0) {
    update.reactions.counts[at].count += 1;
  } else {
    update.reactions.counts.append({key, 1});
  }
  update.reactions.myType = key;
  return update;
}
