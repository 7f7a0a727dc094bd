/*
 * Builds polls from the server's JSON and derives vote sums, changed copies and percentages from
 * them. Parsing is all or nothing: a fault in a single option escapes Poll::fromJson and no poll
 * is returned. The copy methods leave their source untouched, so a change is visible only in the
 * returned poll.
 */
#include "models/diary/poll.h"

namespace {
constexpr const char* kPoll = "Poll";
constexpr const char* kPollOption = "PollOption";
}  // namespace

PollOption PollOption::fromJson(const Json& json) {
  record_json::requireObject(json, kPollOption);
  PollOption option;
  option.nId = record_json::requiredNumberAsInt(json, "nId", kPollOption);
  option.sText = record_json::requiredString(json, "sText", kPollOption);
  option.nVotes = record_json::optionalNumberAsInt(json, "nVotes", kPollOption).value_or(0);
  return option;
}

Poll Poll::fromJson(const Json& json) {
  using namespace record_json;
  requireObject(json, kPoll);
  Poll poll;
  poll.nId = requiredNumberAsInt(json, "nId", kPoll);
  poll.sQuestion = optionalString(json, "sQuestion", kPoll).value_or(QString());
  if (const Json* options = member(json, "aOptions")) {
    if (!options->is_array()) throw RecordTypeError("Poll: \"aOptions\" must be a list or null.");
    for (const Json& option : *options) poll.aOptions << PollOption::fromJson(option);
  }
  poll.nMyVote = optionalNumberAsInt(json, "nMyVote", kPoll);
  if (const Json* closed = member(json, "bClosed")) {
    if (!closed->is_boolean()) throw RecordTypeError("Poll: \"bClosed\" must be a boolean.");
    poll.bClosed = closed->get<bool>();
  }
  poll.dExpires = optionalString(json, "dExpires", kPoll);
  // The choice depends on "dTimestamp" being present, not on its being valid: a value of the wrong
  // kind there throws instead of falling back to "dCreated".
  poll.dTimestamp = member(json, "dTimestamp") ? optionalString(json, "dTimestamp", kPoll)
                                               : optionalString(json, "dCreated", kPoll);
  poll.sOriginatorName = optionalString(json, "sOriginatorName", kPoll);
  return poll;
}

qint64 Poll::totalVotes() const {
  qint64 total = 0;
  for (const PollOption& option : aOptions) total += option.nVotes;
  return total;
}

// The counts are taken from `options` as given and nothing is added for the new vote, so the
// caller must pass options that already include it.
Poll Poll::copyWithVote(qint64 optionId, QList<PollOption> options) const {
  Poll copy = *this;
  copy.nMyVote = optionId;
  copy.aOptions = std::move(options);
  return copy;
}

Poll Poll::copyWithClosed() const {
  Poll copy = *this;
  copy.bClosed = true;
  return copy;
}

// Each share is rounded on its own, so shares need not add up to 100: three options with one vote
// each give 33, 33 and 33.
int pollOptionPercent(qint64 votes, qint64 total) {
  if (total == 0) return 0;
  // round(100 * votes / total) in integers: (200 * votes + total) / (2 * total), mirrored for a
  // negative quotient so halves go away from zero either way.
  const bool negative = (votes < 0) != (total < 0);
  // Integer division cuts toward zero, so the rounding works on magnitudes and the sign is put
  // back at the end: -1 of 8 gives (200 + 8) / 16 = 13, returned as -13.
  const qint64 v = votes < 0 ? -votes : votes;
  const qint64 t = total < 0 ? -total : total;
  const qint64 rounded = (200 * v + t) / (2 * t);
  return static_cast<int>(negative ? -rounded : rounded);
}
