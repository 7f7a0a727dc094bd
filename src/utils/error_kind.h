#pragma once
// How an error came to be reported: it escaped into the guarded zone (a crash), a part of the
// application caught it and reported it (caught), or the user filed a report by hand (manual). The
// report carries the kind as text; errorKindText gives that text where the report is written.

#include <QString>

enum class ErrorKind { crash, caught, manual };

inline QString errorKindText(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::crash:
      return QStringLiteral("crash");
    case ErrorKind::caught:
      return QStringLiteral("caught");
    case ErrorKind::manual:
      return QStringLiteral("manual");
  }
  return QStringLiteral("crash");
}
