#pragma once
// The application's lifecycle as the state holders that poll see it: resumed while a window is
// shown, paused while every window is hidden or minimised (losing focus only makes it inactive,
// so clicking another window stops nothing).
//
// Observers connect to `stateChanged` of the installed source; the application installs the
// desktop source at start-up, tests a FakeAppLifecycle.

#include <QObject>

enum class AppLifecycleState { resumed, inactive, paused, detached };

class AppLifecycleSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The source in use: the one installed, else one that never changes state. The caller keeps
  // ownership of an installed source and resets it (nullptr) before destroying it.
  static AppLifecycleSource& instance();
  static void install(AppLifecycleSource* source);

 signals:
  void stateChanged(AppLifecycleState state);
};

// Follows the GUI application's state (Active: resumed, Inactive: inactive, Hidden or Suspended:
// paused). Without a GUI application it never changes.
class DesktopAppLifecycle : public AppLifecycleSource {
  Q_OBJECT
 public:
  explicit DesktopAppLifecycle(QObject* parent = nullptr);
};
