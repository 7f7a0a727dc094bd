#include "platform/secure_store/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFuture>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace {

// The session opened ahead, awaited by the first operations; finished (or never started)
// afterwards.
QFuture<void>& sessionAhead() {
  static QFuture<void> future;
  return future;
}

// QtKeychain reaches the keyring through libsecret, which keeps one shared Secret Service
// connection per process and opens its session once. Asking for that connection with a session,
// blocking, is what the library offers for threads. The library is loaded by name, as QtKeychain
// loads it.
void openKeyringSession() {
  QLibrary library(QStringLiteral("secret-1"), 0);
  if (!library.load()) return;  // QtKeychain then reports the missing keyring at the first read
  // SecretService *secret_service_get_sync(SecretServiceFlags, GCancellable *, GError **)
  using GetSync = void* (*)(int flags, void* cancellable, void** error);
  constexpr int kOpenSession = 1 << 1;  // SECRET_SERVICE_OPEN_SESSION
  const auto getSync = reinterpret_cast<GetSync>(library.resolve("secret_service_get_sync"));
  if (!getSync) return;
  // Without an error location a failure returns null and the first read meets it again and reports
  // it. The reference is kept for the process's life: the shared connection must not close between
  // this and the first read.
  [[maybe_unused]] void* service = getSync(kOpenSession, nullptr, nullptr);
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

void KeychainSecureStore::openSessionAhead() {
  sessionAhead() = QtConcurrent::run(openKeyringSession);
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  co_await sessionOpened();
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
  auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw SecureStoreError(
        QStringLiteral("secure storage delete of %1 failed: %2").arg(key, job->errorString()));
  }
}
