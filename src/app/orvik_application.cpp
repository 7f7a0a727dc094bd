/*
 * Names the application and wraps Qt's event delivery, so an exception leaving a handler becomes a
 * report and an undelivered event.
 */
#include "orvik_application.h"

#include "utils/spawn.h"

OrvikApplication::OrvikApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt derives its default settings and data locations from these two names.
  setApplicationName(QStringLiteral("orvik"));
  setOrganizationName(QStringLiteral("orvik"));
  setApplicationDisplayName(QStringLiteral("Orvik"));
  setApplicationVersion(QStringLiteral(ORVIK_VERSION));
}

bool OrvikApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const QString context = receiver ? QString::fromLatin1(receiver->metaObject()->className())
                                     : QStringLiteral("widgets");
    reportUncaught(std::current_exception(), context);
    return false;
  }
}
