#pragma once
// A log file handed to the problem report screen to go with the report. A least form until the
// error reports land.

#include <QByteArray>
#include <QString>

struct ReportLogAttachment {
  QString fileName;
  QByteArray content;
};
