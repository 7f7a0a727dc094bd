#pragma once
// Microseconds since the epoch for names of files written one after another: never the same twice
// in this process, so two files made within one microsecond still get names of their own.

#include <QDateTime>

inline qint64 uniqueMicrosSinceEpoch() {
  static qint64 last = 0;
  qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
  if (now <= last) now = last + 1;
  last = now;
  return now;
}
