#pragma once
// A poll as the server sends it, among the diary events of the feed and in the polls list. Read
// only: the application never writes a poll back.

#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"

struct PollOption {
  qint64 nId = 0;
  QString sText;
  qint64 nVotes = 0;

  // "nId" a number (cut to an integer), "sText" a text, "nVotes" a number or null (0).
  static PollOption fromJson(const Json& json);
};

struct Poll {
  qint64 nId = 0;
  QString sQuestion;
  QList<PollOption> aOptions;
  std::optional<qint64> nMyVote;  // the option the user voted for; none: not voted yet
  bool bClosed = false;
  std::optional<QString> dExpires;
  std::optional<QString> dTimestamp;  // "dTimestamp", else "dCreated", as received
  std::optional<QString> sOriginatorName;

  // Fails with RecordTypeError for a missing or mistyped "nId" and for a value of the wrong kind
  // under any other key; null or missing values give the defaults above.
  static Poll fromJson(const Json& json);

  // The sum of the options' votes.
  qint64 totalVotes() const;
  // The same poll with the user's vote on `optionId` and the options replaced wholesale.
  Poll copyWithVote(qint64 optionId, QList<PollOption> options) const;
  // The same poll, closed; the vote and the counts stay.
  Poll copyWithClosed() const;
};

// An option's share of `total` in whole percent, rounded from the exact fraction with halves away
// from zero (29 of 200 is 15, where the double 0.145 * 100 would round to 14); 0 without votes.
int pollOptionPercent(qint64 votes, qint64 total);
