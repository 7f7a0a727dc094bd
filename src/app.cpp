#include "app.h"

#include <QProgressBar>
#include <QVBoxLayout>

MyApp::MyApp(AuthProvider* auth, QWidget* parent) : QWidget(parent) {
  (void)auth;
  setWindowTitle(QStringLiteral("Orvik"));
  resize(1100, 760);
  auto* layout = new QVBoxLayout(this);
  // The page "/": a centred busy indicator while the first real page is decided.
  auto* progress = new QProgressBar(this);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(160);
  progress->setAccessibleName(QStringLiteral("Načítání"));
  layout->addStretch();
  layout->addWidget(progress, 0, Qt::AlignCenter);
  layout->addStretch();
}
