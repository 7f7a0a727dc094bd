#include <QApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "app.h"
#include "app/app_registry.h"
#include "app_bootstrap.h"
#include "orvik_application.h"
#include "platform/app_links/incoming_link_source.h"
#include "platform/app_links/single_instance_channel.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/modules/module_loader.h"
#include "platform/network/network_module_loader.h"
#include "platform/notifications/freedesktop_notifier.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "platform/secure_store/keyring_module_loader.h"
#include "registry/app_provider_registry.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/storage/database_service.h"
#include "startup_probe.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "utils/startup_heap.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"

#ifdef ORVIK_ROUTE_WALK
#include "route_walk.h"
#endif

namespace {

// Uncaught errors of framework and platform code after start-up become fatal crash reports.
void _installErrorHandlers() {
  std::set_terminate([] {
    reportUncaught(std::current_exception(), QStringLiteral("platform"));
    std::abort();
  });
}

struct Running {
  std::unique_ptr<AppBootstrap> bootstrap;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<AppProviderRegistry> registry;
  std::unique_ptr<MyApp> window;
};

QCoro::Task<void> afterFirstFrame(Running* running) {
  // The runtime's first requests need the network module, its first keyring writes the keyring
  // module: they load now, off the main thread.
  loadNetworkModuleAhead();
  loadKeyringModuleAhead();
  // Later keyring operations go through libsecret's session: it opens now, off the main thread.
  KeychainSecureStore::openSessionAhead();
  // A remembered account is on the screen before the keyring has answered for it: the runtime
  // (sync, polling, links) starts only once the answer is in.
  co_await running->bootstrap->finishSignInCheck(*running->context);
  co_await running->bootstrap->afterRunApp(*running->context);
  // A box that cannot be opened is reported and stays closed; its readers see the engine's error.
  QCoro::Task<void> opening = DatabaseService::openWaitingBoxes();
  try {
    co_await std::move(opening);
  } catch (const std::exception&) {
    reportUncaught(std::current_exception(), QStringLiteral("DatabaseService.openWaitingBoxes"),
                   ErrorKind::caught, false);
  }
  startupSettled();
#ifdef ORVIK_ROUTE_WALK
  if (routeWalkAsked()) startRouteWalk(running->window.get(), running->context.get());
#endif
}

QCoro::Task<void> runApp(Running* running) {
  running->bootstrap = std::make_unique<AppBootstrap>(std::make_unique<StartupLogger>());
  try {
    running->context = co_await running->bootstrap->init();
  } catch (...) {
    // A failure outside the guarded steps: nothing can be shown. No report service exists yet, so
    // the error is only logged, and the process ends rather than lingering without a window.
    reportUncaught(std::current_exception(), QStringLiteral("zone"));
    QCoreApplication::exit(1);
    co_return;
  }
  ErrorReporter::setService(running->context->errorReports());
  _installErrorHandlers();
  // The registry sits above the root view: every screen finds the services through it.
  running->registry = buildAppProviderRegistry(*running->context);
  running->registry->enterViewTree();
  running->bootstrap->beforeRunApp();
  startupStepsDone();
  running->window = std::make_unique<MyApp>(running->context->authProvider(),
                                            running->context->settingsProvider());
  // What the first screen does not show waits for its frame: the runtime (the signed-in services,
  // the link controllers) and the boxes nobody has read yet.
  onFirstFrame(running->window.get(),
               [running] { spawn(afterFirstFrame(running), QStringLiteral("zone")); });
  // Installed last, so it sees the first paint first and reports before that work runs.
  installStartupProbe(running->window.get());
  running->window->show();
}

}  // namespace

int main(int argc, char** argv) {
  prepareStartupHeap();
  pinLocalTimeZone();
  // One instance per user: a later launch with a link hands the link over and ends, before it
  // starts anything of a start. Its end would wait for what it started: a keyring read ahead, on a
  // session bus that does not answer, kept it running for good.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::optional<QUrl> launchLink = IncomingLinkSource::linkFromArguments(arguments);
  SingleInstanceChannel links;
  if (launchLink && links.handOver(*launchLink)) return 0;
  // The keyring answers the start-up's first reads: they are asked for beside the next steps.
  KeychainSecureStore::lookUpAhead(AuthService::startupKeys());
  OrvikApplication app(argc, argv);
  links.listen();
  IncomingLinkSource::instance()->setInitialLink(launchLink);
  QObject::connect(&links, &SingleInstanceChannel::linkReceived, IncomingLinkSource::instance(),
                   &IncomingLinkSource::deliver);

  // The guarded zone: whatever escapes asynchronous work becomes a fatal crash report.
  setUncaughtErrorHandler([](const UncaughtError& error) {
    ErrorReporter::report(error.context, error.error, error.stack, error.kind, error.fatal);
  });

  // The pollers and the chat follow the windows: paused while all are hidden or minimised.
  DesktopAppLifecycle lifecycle;
  AppLifecycleSource::install(&lifecycle);

  Running running;
  // Sound, video and Bluetooth need the devices module, the server and the chat the network module:
  // when one cannot be loaded, the user learns why the first time it is needed.
  setModuleFailureHandler([&running](const QString& text) {
    QWidget* window = QApplication::activeWindow();
    if (!window) window = running.window.get();
    if (window) showSnackBar(window, text, SnackBarVariant::Error);
  });
  // A link from a later launch brings the window to the front.
  QObject::connect(&links, &SingleInstanceChannel::linkReceived, &app, [&running] {
    if (!running.window) return;
    running.window->showNormal();
    running.window->raise();
    running.window->activateWindow();
  });
  QTimer::singleShot(0, &app, [&running] { spawn(runApp(&running), QStringLiteral("zone")); });
  // Work that the first frame needs and the start-up does not, done beside it on another core: the
  // font database (loaded when the first text is measured; its functions are thread-safe), then
  // the icon font (loaded when the first icon is drawn) with its list of names. One task, in that
  // order: the list checks each name against the font file, which sets up the font configuration
  // as the database does, and two threads setting it up at once each did all of it.
  QThreadPool::globalInstance()->start([] {
    QFontDatabase::families();
    loadMaterialIconFont();
  });
  FreedesktopNotifier::connectAhead();
  const int code = app.exec();
  // Widgets must go before the QApplication, and before the registry and services they point into.
  setModuleFailureHandler(nullptr);
  running.window.reset();
  running.registry.reset();
  AppLifecycleSource::install(nullptr);
  return code;
}
