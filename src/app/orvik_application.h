#pragma once
// The QApplication of Orvik. Its notify() is the last guard around every event handler: an
// exception that escapes a handler is reported instead of ending the process.

#include <QApplication>

class OrvikApplication : public QApplication {
  Q_OBJECT
 public:
  OrvikApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
