#include "platform/secure_store/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFuture>
#include <QHash>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The session opened ahead, awaited by the first operations; finished (or never started)
// afterwards.
QFuture<void>& sessionAhead() {
  static QFuture<void> future;
  return future;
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

// Values fetched ahead, by service and key. Filled on the pool thread before `sessionAhead()`
// finishes, used and changed afterwards on the thread of the stores' operations only.
QHash<QString, QHash<QString, QString>>& valuesAhead() {
  static QHash<QString, QHash<QString, QString>> values;
  return values;
}

// The first read of a key takes its value looked up ahead, if any; later reads ask the keyring.
std::optional<QString> takeValueAhead(const QString& service, const QString& key) {
  auto it = valuesAhead().find(service);
  if (it == valuesAhead().end()) return std::nullopt;
  auto entry = it->find(key);
  if (entry == it->end()) return std::nullopt;
  QString value = std::move(*entry);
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

// One key's search for the paths of its entries, answered on this thread's context.
struct PathSearch {
  using Finish = int (*)(void* service, void* result, char*** unlocked, char*** locked,
                         void** error);
  Finish finish = nullptr;
  void (*errorFree)(void* error) = nullptr;
  bool done = false;
  bool found = false;
  char** unlocked = nullptr;
  char** locked = nullptr;
};

void pathSearchDone(void* source, void* result, void* data) {
  auto* search = static_cast<PathSearch*>(data);
  void* error = nullptr;
  search->found = search->finish(source, result, &search->unlocked, &search->locked, &error) != 0;
  if (error) search->errorFree(error);
  search->done = true;
}

// Looks the service's keys up as QtKeychain stores them through libsecret (schema
// "org.qt.keychain"; the key in "user", the service in "server", text values typed "plaintext"):
// one search per key, then every secret in one call, all without unlocking anything. A key whose
// entry is missing, locked, not text or not unique is left out, and so is every key when a call
// fails.
QHash<QString, QString> lookUpAhead(QLibrary& library, void* backend, void* context,
                                    int (*iterate)(void* context, int mayBlock),
                                    const QString& service, const QStringList& keys) {
  QHash<QString, QString> values;
  using GetType = unsigned long (*)();
  using IsA = int (*)(void* instance, unsigned long type);
  using Ready = void (*)(void* source, void* result, void* data);
  using SearchPaths = void (*)(void* service, const void* schema, void* attributes,
                               void* cancellable, Ready ready, void* data);
  using GetSecrets = void* (*)(void* service, const char** paths, void* cancellable, void** error);
  using HashFunction = unsigned (*)(const void*);
  using EqualFunction = int (*)(const void*, const void*);
  using HashNew = void* (*)(HashFunction, EqualFunction);
  using HashInsert = int (*)(void* table, void* key, void* value);
  using HashLookup = void* (*)(void* table, const void* key);
  using Unref = void (*)(void*);
  using StrvFree = void (*)(char** strings);
  using ErrorFree = void (*)(void* error);
  using GetText = const char* (*)(void* value);
  const auto serviceType = reinterpret_cast<GetType>(library.resolve("secret_service_get_type"));
  const auto isA = reinterpret_cast<IsA>(library.resolve("g_type_check_instance_is_a"));
  const auto searchPaths =
      reinterpret_cast<SearchPaths>(library.resolve("secret_service_search_for_dbus_paths"));
  const auto searchFinish = reinterpret_cast<PathSearch::Finish>(
      library.resolve("secret_service_search_for_dbus_paths_finish"));
  const auto getSecrets = reinterpret_cast<GetSecrets>(
      library.resolve("secret_service_get_secrets_for_dbus_paths_sync"));
  const auto strHash = reinterpret_cast<HashFunction>(library.resolve("g_str_hash"));
  const auto strEqual = reinterpret_cast<EqualFunction>(library.resolve("g_str_equal"));
  const auto hashNew = reinterpret_cast<HashNew>(library.resolve("g_hash_table_new"));
  const auto hashInsert = reinterpret_cast<HashInsert>(library.resolve("g_hash_table_insert"));
  const auto hashLookup = reinterpret_cast<HashLookup>(library.resolve("g_hash_table_lookup"));
  const auto hashUnref = reinterpret_cast<Unref>(library.resolve("g_hash_table_unref"));
  const auto strvFree = reinterpret_cast<StrvFree>(library.resolve("g_strfreev"));
  const auto errorFree = reinterpret_cast<ErrorFree>(library.resolve("g_error_free"));
  const auto getText = reinterpret_cast<GetText>(library.resolve("secret_value_get_text"));
  if (!serviceType || !isA || !searchPaths || !searchFinish || !getSecrets || !strHash ||
      !strEqual || !hashNew || !hashInsert || !hashLookup || !hashUnref || !strvFree ||
      !errorFree || !getText) {
    return values;
  }
  // The back-end just opened, the one QtKeychain's calls use, with its session: asking for the
  // service by its own call would open a second session. Another kind of back-end (a local file)
  // is left to the reads.
  void* secretService = backend;
  if (!isA(secretService, serviceType())) return values;
  const QByteArray serviceName = service.toUtf8();
  // The searches go out together and are answered in one round trip's time.
  std::vector<PathSearch> searches(size_t(keys.size()));
  std::vector<QByteArray> users;
  users.reserve(searches.size());
  for (size_t i = 0; i < searches.size(); ++i) {
    users.push_back(keys[qsizetype(i)].toUtf8());
    void* attributes = hashNew(strHash, strEqual);
    hashInsert(attributes, const_cast<char*>("xdg:schema"), const_cast<char*>("org.qt.keychain"));
    hashInsert(attributes, const_cast<char*>("server"), const_cast<char*>(serviceName.data()));
    hashInsert(attributes, const_cast<char*>("user"), users.back().data());
    hashInsert(attributes, const_cast<char*>("type"), const_cast<char*>("plaintext"));
    searches[i].finish = searchFinish;
    searches[i].errorFree = errorFree;
    searchPaths(secretService, nullptr, attributes, nullptr, pathSearchDone, &searches[i]);
    hashUnref(attributes);
  }
  const auto allDone = [&searches] {
    return std::all_of(searches.begin(), searches.end(),
                       [](const PathSearch& search) { return search.done; });
  };
  while (!allDone()) iterate(context, 1);
  QHash<QString, QByteArray> pathOfKey;
  bool failed = false;
  for (size_t i = 0; i < searches.size(); ++i) {
    const PathSearch& search = searches[i];
    int unlockedCount = 0;
    while (search.unlocked && search.unlocked[unlockedCount]) ++unlockedCount;
    const bool anyLocked = search.locked && search.locked[0];
    // No text entry found leaves the key to its read: an entry typed otherwise may exist.
    if (!search.found) {
      failed = true;
    } else if (unlockedCount == 1 && !anyLocked) {
      pathOfKey.insert(keys[qsizetype(i)], QByteArray(search.unlocked[0]));
    }
    if (search.unlocked) strvFree(search.unlocked);
    if (search.locked) strvFree(search.locked);
  }
  if (!failed && !pathOfKey.isEmpty()) {
    std::vector<const char*> paths;
    for (const QByteArray& path : std::as_const(pathOfKey)) paths.push_back(path.constData());
    paths.push_back(nullptr);
    void* error = nullptr;
    void* secrets = getSecrets(secretService, paths.data(), nullptr, &error);
    if (error) errorFree(error);
    if (!secrets) {
      failed = true;
    } else {
      for (auto it = pathOfKey.cbegin(); it != pathOfKey.cend(); ++it) {
        void* secret = hashLookup(secrets, it.value().constData());
        const char* text = secret ? getText(secret) : nullptr;
        if (text) values.insert(it.key(), QString::fromUtf8(text));
      }
      hashUnref(secrets);
    }
  }
  if (failed) values.clear();
  return values;
}

void openKeyringSession(const QString& readAheadService, const QStringList& readAheadKeys) {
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
  if (wait.backend && !readAheadKeys.isEmpty() && keychainUsesSecretService()) {
    QHash<QString, QString> values =
        lookUpAhead(library, wait.backend, context, iterate, readAheadService, readAheadKeys);
    if (!values.isEmpty()) valuesAhead().insert(readAheadService, std::move(values));
  }
  pop(context);
}

QCoro::Task<void> sessionOpened() {
  QFuture<void> pending = sessionAhead();
  if (pending.isFinished()) co_return;
  co_await pending;
}

struct JobDeleter {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString& service, const QString& key) {
  auto* job = new JobType(service);
  job->setAutoDelete(false);
  job->setKey(key);
  return std::unique_ptr<JobType, JobDeleter>(job);
}

QCoro::Task<void> runJob(QKeychain::Job* job) {
  // Some back-ends finish a job inside start(); the flag catches that.
  auto done = std::make_shared<bool>(false);
  QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
  job->start();
  if (!*done) co_await qCoro(job, &QKeychain::Job::finished);
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

void KeychainSecureStore::openSessionAhead(const QStringList& readAheadKeys,
                                           const QString& readAheadService) {
  sessionAhead() = QtConcurrent::run(openKeyringSession, readAheadService, readAheadKeys);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  co_await sessionOpened();
  if (std::optional<QString> ahead = takeValueAhead(_service, key)) co_return ahead;
  auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
  co_await runJob(job.get());
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) {
    throw SecureStoreError(
        QStringLiteral("secure storage read of %1 failed: %2").arg(key, job->errorString()));
  }
  co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
  co_await sessionOpened();
  dropValueAhead(_service, key);
  auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
  job->setTextData(value);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError) {
    throw SecureStoreError(
        QStringLiteral("secure storage write of %1 failed: %2").arg(key, job->errorString()));
  }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
  co_await sessionOpened();
  dropValueAhead(_service, key);
  auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw SecureStoreError(
        QStringLiteral("secure storage delete of %1 failed: %2").arg(key, job->errorString()));
  }
}
