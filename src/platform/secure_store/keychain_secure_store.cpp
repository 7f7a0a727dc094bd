#include "platform/secure_store/keychain_secure_store.h"

#include <QCoro/QCoroFuture>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFuture>
#include <QHash>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <utility>

#include "platform/modules/module_loader.h"
#include "platform/secure_store/keyring_module_loader.h"
#include "platform/secure_store/secret_service_lookup.h"
#include "utils/waiting_threads.h"

namespace {

// The lookup of the start-up's keys and libsecret's session, each started at most once, on the
// threads for waiting work. Every operation waits for the lookup (it fills the values below); an
// operation that needs QtKeychain then waits for the session, starting it if nobody has.
QFuture<void>& lookupAhead() {
  static QFuture<void> future;
  return future;
}
QFuture<void>& sessionAhead() {
  static QFuture<void> future;
  return future;
}
bool& sessionStarted() {
  static bool started = false;
  return started;
}

// QtKeychain reaches the keyring through libsecret, whose password calls share one back-end per
// process (the Secret Service connection with its encrypted session, opened once). Asking for that
// back-end here makes the session on this thread; the library has only an asynchronous form of
// the call, so it runs in a main context of this thread's own. Loaded by name, as QtKeychain
// loads it; the back-end's reference is kept for the process's life, so the session stays open.
struct KeyringBackendWait {
  bool done = false;
  void* backend = nullptr;
  void* (*finish)(void* result, void** error) = nullptr;
};

void keyringBackendReady(void* /*source*/, void* result, void* data) {
  auto* wait = static_cast<KeyringBackendWait*>(data);
  // Without an error location a failure gives none; the first read meets it again and reports it.
  wait->backend = wait->finish(result, nullptr);
  wait->done = true;
}

// What the lookup told of each key, by service: its text, or none for a key without an entry.
// Filled on the lookup's thread before `lookupAhead()` finishes, used and changed afterwards on the
// thread of the stores' operations only.
QHash<QString, QHash<QString, std::optional<QString>>>& valuesAhead() {
  static QHash<QString, QHash<QString, std::optional<QString>>> values;
  return values;
}

// The first read of a key takes what the lookup told of it, if anything; later reads ask the
// keyring.
std::optional<std::optional<QString>> takeValueAhead(const QString& service, const QString& key) {
  auto it = valuesAhead().find(service);
  if (it == valuesAhead().end()) return std::nullopt;
  auto entry = it->find(key);
  if (entry == it->end()) return std::nullopt;
  std::optional<QString> value = std::move(*entry);
  it->erase(entry);
  return value;
}

void dropValueAhead(const QString& service, const QString& key) {
  auto it = valuesAhead().find(service);
  if (it != valuesAhead().end()) it->remove(key);
}

// QtKeychain keeps KWallet on KDE desktops even where a Secret Service runs: values fetched from
// the Secret Service there could be others than the ones it reads.
bool keychainUsesSecretService() {
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
    const QString value = qEnvironmentVariable(name).toLower();
    if (value.contains(QLatin1String("kde")) || value.contains(QLatin1String("plasma"))) {
      return false;
    }
  }
  return qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}

void openKeyringSession() {
  QLibrary library(QStringLiteral("secret-1"), 0);
  if (!library.load()) return;  // QtKeychain then reports the missing keyring at the first read
  using Ready = void (*)(void* source, void* result, void* data);
  // void secret_backend_get(SecretBackendFlags, GCancellable *, GAsyncReadyCallback, gpointer)
  using Get = void (*)(int flags, void* cancellable, Ready ready, void* data);
  using Finish = void* (*)(void* result, void** error);
  using NewContext = void* (*)();
  using ContextCall = void (*)(void* context);
  using Iterate = int (*)(void* context, int mayBlock);
  const auto get = reinterpret_cast<Get>(library.resolve("secret_backend_get"));
  const auto finish = reinterpret_cast<Finish>(library.resolve("secret_backend_get_finish"));
  // GLib is loaded with libsecret; its symbols resolve through it.
  const auto newContext = reinterpret_cast<NewContext>(library.resolve("g_main_context_new"));
  const auto push =
      reinterpret_cast<ContextCall>(library.resolve("g_main_context_push_thread_default"));
  const auto pop =
      reinterpret_cast<ContextCall>(library.resolve("g_main_context_pop_thread_default"));
  const auto iterate = reinterpret_cast<Iterate>(library.resolve("g_main_context_iteration"));
  if (!get || !finish || !newContext || !push || !pop || !iterate) return;
  constexpr int kOpenSession = 1 << 1;  // SECRET_BACKEND_OPEN_SESSION
  // The context is never freed: the back-end's connection keeps delivering its signals to it.
  void* context = newContext();
  push(context);
  KeyringBackendWait wait;
  wait.finish = finish;
  get(kOpenSession, nullptr, keyringBackendReady, &wait);
  while (!wait.done) iterate(context, 1);
  pop(context);
}

void lookUpKeys(const QString& service, const QStringList& keys) {
  if (keys.isEmpty() || !keychainUsesSecretService()) return;
  QHash<QString, std::optional<QString>> entries = lookUpSecretServiceEntries(service, keys);
  if (!entries.isEmpty()) valuesAhead().insert(service, std::move(entries));
}

QCoro::Task<void> lookedUp() {
  QFuture<void> pending = lookupAhead();
  if (pending.isFinished()) co_return;
  co_await pending;
}

QCoro::Task<void> sessionOpened() {
  if (!sessionStarted()) KeychainSecureStore::openSessionAhead();
  QFuture<void> pending = sessionAhead();
  if (pending.isFinished()) co_return;
  co_await pending;
}

// Whether any keyring could answer: a session bus, and on it a keyring service that runs or that
// the bus would start. Asked only after a failure, to tell "no keyring on this desktop" (nothing is
// or can be stored) from a keyring that refused (locked, denied: the values are there but unknown).
bool keyringReachable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  constexpr int kBusTimeoutMs = 2000;
  const auto busCall = [&bus](const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kBusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toStringList()
               : QStringList();
  };
  const QStringList names =
      busCall(QStringLiteral("ListNames")) + busCall(QStringLiteral("ListActivatableNames"));
  for (const QString& keyringName :
       {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
        QStringLiteral("org.kde.kwalletd6")}) {
    if (names.contains(keyringName)) return true;
  }
  return false;
}

SecureStoreError keyringFailure(const QString& what, const QString& key, const QString& text) {
  const SecureStoreError::Kind kind =
      keyringReachable() ? SecureStoreError::Kind::failed : SecureStoreError::Kind::unavailable;
  return SecureStoreError(QStringLiteral("secure storage %1 of %2 failed: %3").arg(what, key, text),
                          kind);
}

// The keyring module, or the failure its loader tells (as a secure-store error). Without the
// module nothing can reach a keyring.
keyring::KeyringModule& keyringOr(const QString& what, const QString& key) {
  try {
    return keyringModule();
  } catch (const ModuleUnavailable& error) {
    throw SecureStoreError(QStringLiteral("secure storage %1 of %2 failed: %3")
                               .arg(what, key, QString::fromUtf8(error.what())),
                           SecureStoreError::Kind::unavailable);
  }
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

void KeychainSecureStore::lookUpAhead(const QStringList& keys, const QString& service) {
  // One lookup at a time fills the values.
  lookupAhead().waitForFinished();
  lookupAhead() = QtConcurrent::run(&waitingThreads(), lookUpKeys, service, keys);
}

void KeychainSecureStore::openSessionAhead() {
  if (std::exchange(sessionStarted(), true)) return;
  sessionAhead() = QtConcurrent::run(&waitingThreads(), openKeyringSession);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  co_await lookedUp();
  if (std::optional<std::optional<QString>> ahead = takeValueAhead(_service, key)) {
    co_return std::move(*ahead);
  }
  co_await sessionOpened();
  keyring::KeyringModule& module = keyringOr(QStringLiteral("read"), key);
  QCoro::Task<keyring::Outcome> reading = module.read(_service, key);
  keyring::Outcome outcome = co_await std::move(reading);
  if (outcome.status == keyring::Outcome::Status::notFound) co_return std::nullopt;
  if (outcome.status == keyring::Outcome::Status::failed) {
    throw keyringFailure(QStringLiteral("read"), key, outcome.error);
  }
  co_return std::move(outcome.value);
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
  co_await lookedUp();
  dropValueAhead(_service, key);
  co_await sessionOpened();
  keyring::KeyringModule& module = keyringOr(QStringLiteral("write"), key);
  QCoro::Task<keyring::Outcome> writing = module.write(_service, key, value);
  const keyring::Outcome outcome = co_await std::move(writing);
  if (outcome.status != keyring::Outcome::Status::done) {
    throw keyringFailure(QStringLiteral("write"), key, outcome.error);
  }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
  co_await lookedUp();
  dropValueAhead(_service, key);
  co_await sessionOpened();
  keyring::KeyringModule& module = keyringOr(QStringLiteral("delete"), key);
  QCoro::Task<keyring::Outcome> removing = module.remove(_service, key);
  const keyring::Outcome outcome = co_await std::move(removing);
  if (outcome.status == keyring::Outcome::Status::failed) {
    throw keyringFailure(QStringLiteral("delete"), key, outcome.error);
  }
}
