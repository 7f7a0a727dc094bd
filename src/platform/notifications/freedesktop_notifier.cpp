/*
 * Shows toasts through D-Bus calls that are awaited rather than blocked on. setUp probes the
 * service and, only once it has answered, keeps the application's name that show sends with each
 * toast, so setUp goes first. connectAhead can send the probe earlier from a pool thread, and
 * setUp then picks up that call.
 */
#include "platform/notifications/freedesktop_notifier.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroFuture>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFuture>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>
#include <utility>

#include "utils/waiting_threads.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// With an empty error name and message, trimming leaves just `what` and its colon.
[[noreturn]] void fail(const QString& what, const QDBusError& error) {
  throw std::runtime_error(
      (what + QStringLiteral(": ") + error.name() + QStringLiteral(" ") + error.message())
          .trimmed()
          .toStdString());
}

QDBusMessage serverInformationCall() {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                        QStringLiteral("GetServerInformation"));
}

// The question the first set-up asks, sent ahead on the session bus; taken once, by a notifier on
// that bus.
struct ProbeAhead {
  QFuture<QDBusPendingCall> call;
  // Starts true so that without connectAhead setUp never awaits the empty future.
  bool taken = true;
};

ProbeAhead& probeAhead() {
  static ProbeAhead probe;
  return probe;
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection)
    : _connection(std::move(connection)) {}

void FreedesktopNotifier::connectAhead() {
  // The session bus is one connection per process, kept by Qt and safe to use from any thread.
  probeAhead().call = QtConcurrent::run(&waitingThreads(), [] {
    return QDBusConnection::sessionBus().asyncCall(serverInformationCall(), kCallTimeoutMs);
  });
  probeAhead().taken = false;
}

QCoro::Task<void> FreedesktopNotifier::setUp(QString appName) {
  if (!_connection.isConnected()) {
    fail(QStringLiteral("No D-Bus session bus"), _connection.lastError());
  }
  const bool sessionBus = _connection.name() == QDBusConnection::sessionBus().name();
  // The exchange runs only on the session bus, so a notifier on another connection leaves the
  // probe untaken. A repeated setUp finds it taken and asks afresh instead of reusing an old
  // answer.
  QFuture<QDBusPendingCall> asked = sessionBus && !std::exchange(probeAhead().taken, true)
                                        ? probeAhead().call
                                        : QtFuture::makeReadyFuture(_connection.asyncCall(
                                              serverInformationCall(), kCallTimeoutMs));
  // Waits until the call has been sent, at once for a ready future; the next await is for the
  // reply.
  QDBusPendingCall call = co_await asked;
  co_await call;
  if (call.isError()) fail(QStringLiteral("No desktop notification service"), call.error());
  _appName = std::move(appName);
}

QCoro::Task<void> FreedesktopNotifier::show(DesktopToast toast) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  if (toast.silent) hints.insert(QStringLiteral("suppress-sound"), true);
  // The casts set the D-Bus types: a bare 0 would go out signed, while Notify takes an unsigned
  // id, 0 replacing no earlier toast.
  message << _appName << quint32(0) << QString() << toast.title << toast.body << QStringList()
          << hints << qint32(-1);
  QDBusPendingCall call = _connection.asyncCall(message, kCallTimeoutMs);
  co_await call;
  if (call.isError()) fail(QStringLiteral("Desktop notification refused"), call.error());
}

namespace {
DesktopNotifier* gInstalledNotifier = nullptr;
}

DesktopNotifier& DesktopNotifier::instance() {
  // Checked at every call, so the session notifier is not built while another is installed.
  if (gInstalledNotifier) return *gInstalledNotifier;
  static FreedesktopNotifier sessionNotifier;
  return sessionNotifier;
}

void DesktopNotifier::install(DesktopNotifier* notifier) { gInstalledNotifier = notifier; }
