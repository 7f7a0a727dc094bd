/*
 * Holds one process-wide pointer to the lifecycle source in use, and turns the GUI application's
 * state changes into that source's signal. An observer connects to whichever object instance()
 * returns at that moment, so a source has to be installed before its observers connect.
 */
#include "platform/lifecycle/app_lifecycle.h"

#include <QGuiApplication>

namespace {
AppLifecycleSource*& installedLifecycle() {
  static AppLifecycleSource* source = nullptr;
  return source;
}
}  // namespace

AppLifecycleSource& AppLifecycleSource::instance() {
  if (AppLifecycleSource* source = installedLifecycle()) return *source;
  static AppLifecycleSource still;
  return still;
}

void AppLifecycleSource::install(AppLifecycleSource* source) { installedLifecycle() = source; }

DesktopAppLifecycle::DesktopAppLifecycle(QObject* parent) : AppLifecycleSource(parent) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  // With this as the context, the connection ends with the source.
  connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    switch (state) {
      case Qt::ApplicationActive:
        emit stateChanged(AppLifecycleState::resumed);
        break;
      case Qt::ApplicationInactive:
        emit stateChanged(AppLifecycleState::inactive);
        break;
      case Qt::ApplicationHidden:
      case Qt::ApplicationSuspended:
        emit stateChanged(AppLifecycleState::paused);
        break;
    }
  });
}
