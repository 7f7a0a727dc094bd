#pragma once
// The faults the layout check already knows of and that are still to be mended, one a line of
// tools/screens/known_faults.txt:  <entry> <rule> <widget path, '*' for any run of characters>.
// The check fails on any other fault; a line that matched nothing on its entry is told, so the
// list is shortened as the mends land.

#include <QList>
#include <QString>

#include "tools/screens/layout_check.h"

struct KnownFault {
  QString entry;
  QString rule;
  QString widgetPattern;
  int line = 0;
  bool matches(const QString& entryName, const LayoutFault& fault) const;
};

// The list (empty when the file is absent); `error` says what is wrong with a malformed line.
QList<KnownFault> loadKnownFaults(const QString& path, QString* error);
