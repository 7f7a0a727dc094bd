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
  poll.dTimestamp = member(json, "dTimestamp") ? optionalString(json, "dTimestamp", kPoll)
                                               : optionalString(json, "dCreated", kPoll);
  poll.sOriginatorName = optionalString(json, "sOriginatorName", kPoll);
  return poll;
}
