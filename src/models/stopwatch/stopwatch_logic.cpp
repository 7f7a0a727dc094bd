/*
 * Pure functions over values the caller passes in: they format times, split laps, rank results and
 * choose campers, and keep no state between calls. The picker filter builds on the shared camper
 * sort, and all the sorts are stable, so entries that compare equal stay in the order they came
 * in.
 */
#include "models/stopwatch/stopwatch_logic.h"

#include <QHash>
#include <algorithm>

#include "utils/initials.h"

QString formatStopwatchElapsed(qint64 microseconds) {
  // From here on all is in whole milliseconds. For 3,725,678 ms the parts are 1 hour, 62 % 60 = 2
  // minutes, 3725 % 60 = 5 seconds and 678 / 10 = 67 hundredths, giving 1:02:05.67.
  const qint64 ms = std::max<qint64>(0, microseconds / 1000);
  const qint64 hours = ms / 3'600'000;
  const qint64 minutes = (ms / 60'000) % 60;
  const qint64 seconds = (ms / 1000) % 60;
  const qint64 hundredths = (ms % 1000) / 10;
  const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const QString rest = two(minutes) + u':' + two(seconds) + u'.' + two(hundredths);
  if (hours > 0) return QString::number(hours) + u':' + rest;
  return rest;
}

QList<qint64> stopwatchLapDurations(const QList<qint64>& marks) {
  QList<qint64> own;
  // Marks count from the start of the run, so the first is measured from 0: marks 1000, 2500, 4500
  // give 1000, 1500, 2000.
  qint64 previous = 0;
  for (const qint64 mark : marks) {
    own << mark - previous;
    previous = mark;
  }
  return own;
}

QList<StopwatchCamperResults> summarizeStopwatchResults(
    const QList<std::shared_ptr<StopwatchResult>>& results) {
  QList<StopwatchCamperResults> campers;
  // Maps a camperId to its position in campers. The positions hold only while campers is appended
  // to, so the final sort must come after the last lookup.
  QHash<qint64, qsizetype> at;
  for (const auto& result : results) {
    if (!result) continue;
    const auto found = at.constFind(result->camperId);
    if (found == at.constEnd()) {
      at.insert(result->camperId, campers.size());
      campers.append(StopwatchCamperResults{nullptr, {result}});
    } else {
      campers[*found].attempts << result;
    }
  }
  for (StopwatchCamperResults& camper : campers) {
    std::stable_sort(camper.attempts.begin(), camper.attempts.end(),
                     [](const auto& a, const auto& b) {
                       return a->elapsedMilliseconds < b->elapsedMilliseconds;
                     });
    // A group is created together with its first result, so attempts is never empty here. The best
    // is the same shared object as the first attempt, not a copy.
    camper.best = camper.attempts.first();
  }
  // Needs best set for every camper, which the loop above has just done.
  std::stable_sort(campers.begin(), campers.end(), [](const auto& a, const auto& b) {
    return a.best->elapsedMilliseconds < b.best->elapsedMilliseconds;
  });
  return campers;
}

QList<Camper> selectStopwatchRaceParticipants(const QList<Camper>& campers,
                                              const QList<qint64>& ids) {
  QList<Camper> chosen;
  if (ids.isEmpty()) return chosen;
  for (const Camper& camper : campers) {
    // Looping over campers rather than ids means a repeated id adds nobody twice and an unknown id
    // is ignored.
    if (ids.contains(camper.nId)) chosen << camper;
  }
  return chosen;
}

void sortStopwatchCampers(QList<Camper>& campers) {
  // QString's operator< compares UTF-16 code units: "Ž" comes after "Z".
  std::stable_sort(campers.begin(), campers.end(), [](const Camper& a, const Camper& b) {
    if (a.sGroupName != b.sGroupName) return a.sGroupName < b.sGroupName;
    return a.sSurname < b.sSurname;
  });
}

QList<Camper> filterStopwatchCamperPickerOptions(const QList<Camper>& campers,
                                                 const QString& search) {
  QList<Camper> offered;
  for (const Camper& camper : campers) {
    if (camper.bDisabled != 1) offered << camper;
  }
  // Sorting before the search lets the matches below come out already in order.
  sortStopwatchCampers(offered);
  if (search.isEmpty()) return offered;
  const QString needle = search.toLower();
  QList<Camper> found;
  for (const Camper& camper : offered) {
    if (camper.fullName().toLower().contains(needle) ||
        camper.sNickname.toLower().contains(needle)) {
      found << camper;
    }
  }
  return found;
}

QString stopwatchCamperInitial(const Camper& camper) { return avatarLetter(camper.sName); }
