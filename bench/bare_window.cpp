// The start-up benchmark's yardstick: the least a Qt Widgets program does to put a window on the
// screen (a label, a line edit and a button), with the client's start-up probe, so both report
// their first painted frame the same way.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "app/startup_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // No steps of its own: its window is built at once.
  startupStepsDone();
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(1100, 760);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Jméno"), &window));
  layout->addWidget(new QLineEdit(&window));
  layout->addWidget(new QPushButton(QStringLiteral("Přihlásit se"), &window));
  installStartupProbe(&window);
  window.show();
  // Nothing runs after the first frame here: start-up has settled with it.
  startupSettled();
  return app.exec();
}
