#pragma once
// The stopwatch's pure rules that the screens share: the time format, the per-camper summary of
// results, the choice of race participants and the campers a picker offers.

#include <QList>
#include <QString>
#include <memory>

#include "models/diary/camper.h"
#include "models/stopwatch/stopwatch_records.h"

// MM:SS.cc below an hour; from one hour on H:MM:SS.cc (so 62 minutes never reads like 2). The
// hundredths are truncated; a negative time reads as zero.
QString formatStopwatchElapsed(qint64 microseconds);
inline QString formatStopwatchMs(qint64 milliseconds) {
  return formatStopwatchElapsed(milliseconds * 1000);
}

// The own time of each lap: its mark less the previous mark (the first lap's own time is its mark).
QList<qint64> stopwatchLapDurations(const QList<qint64>& marks);

struct StopwatchCamperResults {
  std::shared_ptr<StopwatchResult> best;
  QList<std::shared_ptr<StopwatchResult>> attempts;  // fastest first
};

// Grouped by camperId (in the order campers first occur), each camper's attempts fastest first,
// campers by their best time, fastest first.
QList<StopwatchCamperResults> summarizeStopwatchResults(
    const QList<std::shared_ptr<StopwatchResult>>& results);

// The campers whose nId is among `ids`, in the order of `campers`.
QList<Camper> selectStopwatchRaceParticipants(const QList<Camper>& campers,
                                              const QList<qint64>& ids);

// By sGroupName, then sSurname, each by plain character-code comparison.
void sortStopwatchCampers(QList<Camper>& campers);

// The campers a picker offers for `search`: none disabled, sorted as above; a non-empty search
// (lower-cased, not trimmed) keeps those whose lower-cased full name or nickname contains it.
QList<Camper> filterStopwatchCamperPickerOptions(const QList<Camper>& campers,
                                                 const QString& search);

// The first character of sName upper-cased; "?" when it is blank.
QString stopwatchCamperInitial(const Camper& camper);
