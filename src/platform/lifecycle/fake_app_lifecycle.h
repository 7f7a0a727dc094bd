#pragma once
// The lifecycle of tests. A stand-in for tests and the screens tool: the shipped client links none
// of the fakes.

#include "platform/lifecycle/app_lifecycle.h"

// Tells exactly what a test says.
class FakeAppLifecycle : public AppLifecycleSource {
  Q_OBJECT
 public:
  using AppLifecycleSource::AppLifecycleSource;
  void set(AppLifecycleState state) { emit stateChanged(state); }
};
