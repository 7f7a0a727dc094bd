#pragma once
// The whole application started in-process as main starts it (start-up, registry, root view),
// over an in-memory secure store and preferences that survive a restart of the harness, so a test
// can stop the application and start it again as a user would.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/app.h"
#include "app/app_bootstrap.h"
#include "app/app_registry.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "registry/app_provider_registry.h"
#include "support/run_task.h"

namespace testing_support {

class AppHarness {
 public:
  // The start's steps (the services, the sign-in check, the runtime) may each take a while on a
  // loaded machine under the sanitizers; each ends as soon as its step is done.
  static constexpr std::chrono::seconds kStartStepWait{60};

  AppHarness() {
    SecureStore::install(&secure);
    PreferenceStore::setInstance(preferences);
  }
  ~AppHarness() {
    stop();
    SecureStore::install(nullptr);
    PreferenceStore::setInstance(nullptr);
  }

  void start() {
    showFirstScreen();
    finishStart();
  }

  // As main up to the first frame: the window is up, while the sign-in check of a remembered
  // account may still wait for the keyring (hold the secure store to keep it waiting).
  void showFirstScreen() {
    stop();
    bootstrap = std::make_unique<AppBootstrap>(std::make_unique<StartupLogger>());
    context = runTask(bootstrap->init(), kStartStepWait);
    registry = buildAppProviderRegistry(*context);
    registry->enterViewTree();
    bootstrap->beforeRunApp();
    window = std::make_unique<MyApp>(context->authProvider(), context->settingsProvider());
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // As main after the first frame: the keyring's answer, then the runtime.
  void finishStart() {
    runTask(bootstrap->finishSignInCheck(*context), kStartStepWait);
    runTask(bootstrap->afterRunApp(*context), kStartStepWait);
  }

  // As the process ends: the window first, then the registry, then the services.
  void stop() {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    registry.reset();
    context.reset();
    bootstrap.reset();
  }

  QString location() const { return window ? window->router()->currentLocation() : QString(); }

  // Lets the event loop run until the router reports `expected` (or the time is up).
  bool waitForLocation(const QString& expected, int timeoutMs = 10000) const {
    QDeadlineTimer deadline(timeoutMs);
    while (location() != expected && !deadline.hasExpired()) QTest::qWait(10);
    return location() == expected;
  }

  QWidget* topPage() const { return window ? window->navigator()->topPage() : nullptr; }

  template <class T>
  T* waitForPage(int timeoutMs = 10000) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      if (auto* page = qobject_cast<T*>(topPage())) return page;
      QTest::qWait(10);
    }
    return qobject_cast<T*>(topPage());
  }

  FakeSecureStore secure;
  std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
  std::unique_ptr<AppBootstrap> bootstrap;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<AppProviderRegistry> registry;
  std::unique_ptr<MyApp> window;
};

}  // namespace testing_support
