#pragma once
// Developer diagnostics ("📤 …", "✅ …") that exist only in debug builds. The argument is not
// evaluated in release builds, so it may be costly to build.

#include <QDebug>
#include <QString>

#ifdef ORVIK_DEBUG
#define ORVIK_DEBUG_LOG(message) (qDebug().noquote() << QString(message))
#else
#define ORVIK_DEBUG_LOG(message) \
  do {                           \
  } while (false)
#endif
