#pragma once
// The territory competition the stand-in computes from its explorer data: for "cell" one hex per
// explored cell, for the territorial levels a few demo units around the demo camp (rings, a
// circle, a unit without "shape", one whose steps ranking is empty), ranked by both metrics.

#include <QList>
#include <QString>

#include "devserver/dev_server.h"

namespace devserver {

struct CompetitionPerson {
  qint64 pid = 0;
  QString name;
  // The person's explored cells as stored: "h3Index", "lat", "lng", "steps"?
  QList<Json> cells;
};

// The object under the answer's "data"; `people` in their ranking order.
Json competitionData(const QString& level, qint64 limit, const QList<CompetitionPerson>& people);

}  // namespace devserver
