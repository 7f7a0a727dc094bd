/*
 * Each operation makes one QtKeychain job, starts it, suspends its coroutine until the job has
 * finished and turns the job's error code into an Outcome; a keyring failure comes back as a
 * status, not as an exception.
 */
#include "platform/secure_store/module/qt_keyring_module.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <memory>

namespace {

// The coroutine may resume from within the job's own finished signal, so the job is deleted later
// from the event loop, not while it is still emitting.
struct JobDeleter {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString& service, const QString& key) {
  auto* job = new JobType(service);
  // By default a QtKeychain job deletes itself once finished; here the unique_ptr owns it, and its
  // result is read after that signal.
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

keyring::Outcome outcomeOf(const QKeychain::Job& job) {
  keyring::Outcome outcome;
  if (job.error() == QKeychain::EntryNotFound) {
    outcome.status = keyring::Outcome::Status::notFound;
  } else if (job.error() != QKeychain::NoError) {
    outcome.status = keyring::Outcome::Status::failed;
    outcome.error = job.errorString();
  }
  return outcome;
}

class QtKeyringModule final : public keyring::KeyringModule {
 public:
  QCoro::Task<keyring::Outcome> read(QString service, QString key) override {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    co_await runJob(job.get());
    keyring::Outcome outcome = outcomeOf(*job);
    // Only a successful read fills the value, so the status, not an empty value, tells a missing
    // entry from a stored empty text.
    if (outcome.status == keyring::Outcome::Status::done) outcome.value = job->textData();
    co_return outcome;
  }

  QCoro::Task<keyring::Outcome> write(QString service, QString key, QString value) override {
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    co_return outcomeOf(*job);
  }

  QCoro::Task<keyring::Outcome> remove(QString service, QString key) override {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    co_await runJob(job.get());
    co_return outcomeOf(*job);
  }
};

}  // namespace

keyring::KeyringModule& qtKeyringModule() {
  static QtKeyringModule module;
  return module;
}
