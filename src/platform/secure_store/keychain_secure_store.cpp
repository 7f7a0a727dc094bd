#include "platform/secure_store/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <memory>

namespace {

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

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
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
  auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
  job->setTextData(value);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError) {
    throw SecureStoreError(
        QStringLiteral("secure storage write of %1 failed: %2").arg(key, job->errorString()));
  }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw SecureStoreError(
        QStringLiteral("secure storage delete of %1 failed: %2").arg(key, job->errorString()));
  }
}
