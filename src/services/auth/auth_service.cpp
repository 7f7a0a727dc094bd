/*
 * Stores and reads the session's tokens and identity in secure storage, and the remembered login
 * and account values in the preferences. Secure-storage work is wrapped in a job and passed to
 * SecureStorageQueue, while preference calls go straight to PreferenceStore. A start-up job may
 * read some keys ahead; a read then looks there before it asks the store, and jobs that write or
 * delete discard those values first. The read-ahead values, the session generation and the retry
 * sleeper are process-wide, so they are shared by all instances.
 */
#include "services/auth/auth_service.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <vector>

#include "platform/preferences/preference_store.h"
#include "platform/secure_store/secure_storage_queue.h"
#include "platform/secure_store/secure_store.h"
#include "utils/spawn.h"

namespace {

// An empty function, the initial state, makes sleepFor() use the real timer.
AuthService::Sleeper& retrySleeper() {
  static AuthService::Sleeper sleeper;
  return sleeper;
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds wait) {
  if (const auto& sleeper = retrySleeper()) {
    co_await sleeper(wait);
  } else {
    co_await QCoro::sleepFor(wait);
  }
}

// Waits before the second, third and fourth try of a delete.
constexpr std::chrono::milliseconds kDeleteRetryWaits[] = {
    std::chrono::milliseconds(40), std::chrono::milliseconds(120), std::chrono::milliseconds(300)};

// Makes at most four tries, with 40 + 120 + 300 = 460 ms of waiting in total. Only
// SecureStoreError is retried; any other exception leaves at once. The key is taken by value
// because the coroutine outlives the caller's expression when it suspends.
QCoro::Task<void> removeWithRetry(SecureStore* store, QString key) {
  for (int attempt = 0;; ++attempt) {
    // C++ forbids co_await inside a catch handler, so the handler only sets this flag and the wait
    // follows after it.
    bool failed = false;
    try {
      co_await store->remove(key);
    } catch (const SecureStoreError&) {
      // After the fourth failure attempt is 3, the number of waits, so the error is passed on
      // before the array could be indexed past its end.
      if (attempt == static_cast<int>(std::size(kDeleteRetryWaits))) throw;
      failed = true;
    }
    if (!failed) co_return;
    co_await sleepFor(kDeleteRetryWaits[attempt]);
  }
}

// Starts at 1, so 0 is not a generation that a session gets.
quint64& generation() {
  static quint64 value = 1;
  return value;
}

// Values read ahead for the start-up, each taken once by the next read of its key in the same
// store. Reads and writes run in the queue, so a read behind the read-ahead finds it finished.
struct ReadAhead {
  // The values hold for this store only; a service built on another store passes them by.
  SecureStore* store = nullptr;
  // An entry holding nullopt means the key was read and nothing was stored, which is an answer in
  // itself; a missing entry means the store must still be asked.
  QHash<QString, std::optional<QString>> values;
};

ReadAhead& readAhead() {
  static ReadAhead ahead;
  return ahead;
}

// Call this inside a queued job. Called before queueing, it could run ahead of a read-ahead job
// still in the queue, which would then put back values from before the change.
void dropReadAhead() { readAhead().values.clear(); }

// These names are the keys of values already on the device; a renamed key no longer finds what was
// saved under the old one.
const QString kLastLoginUsername = QStringLiteral("last_login_username");
const QString kLastSessionUserId = QStringLiteral("last_session_user_id");
const QString kLastSessionOrigin = QStringLiteral("last_session_origin");
const QString kLastSessionUserName = QStringLiteral("last_session_user_name");
const QString kRememberedAccount = QStringLiteral("remembered_account");

}  // namespace

AuthService::AuthService(SecureStore* store) : _explicitStore(store) {}

SecureStore& AuthService::_store() {
  // Looked up at each call, so a service without a store of its own follows whichever store is
  // installed at that time.
  return _explicitStore ? *_explicitStore : SecureStore::instance();
}

quint64 AuthService::sessionGeneration() { return generation(); }

// Answers the value after the increment: with 1 current, the new session is 2, and work that still
// holds 1 no longer matches sessionGeneration().
quint64 AuthService::beginNewSession() { return ++generation(); }

void AuthService::setRetrySleeper(Sleeper sleeper) { retrySleeper() = std::move(sleeper); }

// The read-ahead lookup happens inside the job, not before it is queued, so that it comes after
// any read-ahead, write or delete queued earlier. The job captures the store pointer and not the
// service, so the store must live until the job has run.
QCoro::Task<std::optional<QString>> AuthService::_readSecureValue(QString key, bool remembered) {
  SecureStore* store = &_store();
  // Named before the co_await: GCC 12 destroys a lambda temporary of a co_await expression twice.
  std::function<QCoro::Task<std::optional<QString>>()> job =
      [store, key, remembered]() -> QCoro::Task<std::optional<QString>> {
    ReadAhead& ahead = readAhead();
    if (ahead.store == store) {
      const auto found = ahead.values.constFind(key);
      if (found != ahead.values.constEnd()) {
        // Copied out first, because the erase invalidates the iterator. After that the next read
        // of this key goes to the store.
        const std::optional<QString> value = *found;
        ahead.values.erase(found);
        co_return value;
      }
    }
    // A remembered read also takes a value read ahead if there is one; the flag matters only once
    // the store itself is asked.
    if (remembered) co_return co_await store->readRemembered(key);
    co_return co_await store->read(key);
  };
  co_return co_await SecureStorageQueue::run<std::optional<QString>>(std::move(job));
}

// Only reads queued behind this job gain from it, so it belongs before the start-up's first read.
// It uses the installed store, not one given to a constructor.
void AuthService::readAheadSession() {
  SecureStore* store = &SecureStore::instance();
  std::function<QCoro::Task<void>()> job = [store]() -> QCoro::Task<void> {
    // Gathered locally and published in one assignment at the end, so no partial set shows up
    // while the reads are waiting.
    QHash<QString, std::optional<QString>> values;
    // The token alone first: a locked keyring asks to be unlocked once, not once per key.
    const QStringList startup = startupKeys();
    const QString tokenKey = startup.first();
    try {
      const std::optional<QString> token = co_await store->read(tokenKey);
      values.insert(tokenKey, token);
    } catch (const SecureStoreError&) {
      co_return;  // nothing read ahead: the sign-in check reads and reports it itself
    }
    const QStringList keys = startup.mid(1);
    // Started together (tasks run at once up to their first wait), awaited in turn.
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    for (const QString& key : keys) reads.push_back(store->read(key));
    // The try stands inside the loop, so one failed key does not end the wait for the others, and
    // the job does not finish while a read it started is still pending.
    for (qsizetype i = 0; i < keys.size(); ++i) {
      try {
        const std::optional<QString> value = co_await std::move(reads[i]);
        values.insert(keys[i], value);
      } catch (const SecureStoreError&) {
        // Left out: the later read of this key asks the store again.
      }
    }
    // Replaces the whole set, including leftovers of an earlier read-ahead.
    readAhead() = ReadAhead{store, std::move(values)};
  };
  spawn(SecureStorageQueue::run<void>(std::move(job)), QStringLiteral("AuthService.readAhead"));
}

QCoro::Task<void> AuthService::_deleteSecureValue(QString key) {
  SecureStore* store = &_store();
  std::function<QCoro::Task<void>()> job = [store, key]() -> QCoro::Task<void> {
    dropReadAhead();
    co_await removeWithRetry(store, key);
  };
  co_await SecureStorageQueue::run<void>(std::move(job));
}

// The access token must stay first: readAheadSession() reads the first key alone and gives up if
// that read fails. The keys after it are read together.
QStringList AuthService::startupKeys() {
  return {QLatin1String(kAccessToken), QLatin1String(kUserId), QLatin1String(kUserName),
          QLatin1String(kGroupId)};
}

QCoro::Task<std::optional<QString>> AuthService::getAccessToken() {
  co_return co_await _readSecureValue(QString::fromLatin1(kAccessToken));
}
// Only an error that reports the store as unavailable becomes "no token"; a locked or failing
// store still throws, so a signed-in user's request is not quietly sent without a token.
QCoro::Task<std::optional<QString>> AuthService::getRequestAccessToken() {
  try {
    co_return co_await _readSecureValue(QString::fromLatin1(kAccessToken), true);
  } catch (const SecureStoreError& error) {
    if (!error.unavailable()) throw;
  }
  co_return std::nullopt;
}
QCoro::Task<std::optional<QString>> AuthService::getRefreshToken() {
  co_return co_await _readSecureValue(QString::fromLatin1(kRefreshToken));
}
QCoro::Task<std::optional<QString>> AuthService::getUserId() {
  co_return co_await _readSecureValue(QString::fromLatin1(kUserId));
}
QCoro::Task<std::optional<QString>> AuthService::getUserName() {
  co_return co_await _readSecureValue(QString::fromLatin1(kUserName));
}
QCoro::Task<std::optional<QString>> AuthService::getGroupId() {
  co_return co_await _readSecureValue(QString::fromLatin1(kGroupId));
}
QCoro::Task<std::optional<QString>> AuthService::getGroupName() {
  co_return co_await _readSecureValue(QString::fromLatin1(kGroupName));
}

// An empty stored token counts as signed out. A store failure is thrown on, not answered as false.
QCoro::Task<bool> AuthService::isAuthenticated() {
  const std::optional<QString> token = co_await getAccessToken();
  co_return token && !token->isEmpty();
}

QCoro::Task<void> AuthService::saveTokens(QString accessToken, QString refreshToken,
                                          std::optional<QString> userId,
                                          std::optional<QString> userName,
                                          std::optional<QString> groupId,
                                          std::optional<QString> groupName) {
  SecureStore* store = &_store();
  // Captures copies of all arguments, since the job may run long after they were passed. A write
  // that throws ends the job, and the keys written before it keep their new values.
  std::function<QCoro::Task<void>()> job = [=]() -> QCoro::Task<void> {
    dropReadAhead();
    co_await store->write(QString::fromLatin1(kAccessToken), accessToken);
    co_await store->write(QString::fromLatin1(kRefreshToken), refreshToken);
    const std::pair<const char*, const std::optional<QString>*> identity[] = {
        {kUserId, &userId}, {kUserName, &userName}, {kGroupId, &groupId}, {kGroupName, &groupName}};
    for (const auto& [key, value] : identity) {
      // The first test asks whether a value was given, not whether it has text: an empty string
      // overwrites what is stored, while nullopt leaves it alone.
      if (*value) co_await store->write(QString::fromLatin1(key), **value);
    }
  };
  co_await SecureStorageQueue::run<void>(std::move(job));
}

QCoro::Task<void> AuthService::clearTokens() {
  SecureStore* store = &_store();
  std::function<QCoro::Task<void>()> job = [store]() -> QCoro::Task<void> {
    dropReadAhead();
    // The access token goes first, so once it is gone isAuthenticated() answers false even if a
    // later delete fails and leaves the remaining keys behind.
    for (const char* key :
         {kAccessToken, kRefreshToken, kUserId, kUserName, kGroupId, kGroupName}) {
      co_await removeWithRetry(store, QString::fromLatin1(key));
    }
  };
  co_await SecureStorageQueue::run<void>(std::move(job));
}

// Kept in the preferences, so clearTokens() leaves it in place; only clearLastLoginUsername()
// removes it.
QCoro::Task<void> AuthService::saveLastLoginUsername(QString name) {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->setString(kLastLoginUsername, name);
}

QCoro::Task<std::optional<QString>> AuthService::getLastLoginUsername() {
  const auto preferences = PreferenceStore::instance();
  co_return co_await preferences->getString(kLastLoginUsername);
}

QCoro::Task<void> AuthService::clearLastLoginUsername() {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->remove(kLastLoginUsername);
}

// Also outlives clearTokens(), which lets readDataOwners() still name the last owner after a
// sign-out.
QCoro::Task<void> AuthService::saveLastSessionUserId(QString id) {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->setString(kLastSessionUserId, id);
}

QCoro::Task<std::optional<QString>> AuthService::getLastSessionUserId() {
  const auto preferences = PreferenceStore::instance();
  co_return co_await preferences->getString(kLastSessionUserId);
}

// Written separately from the user id. readDataOwners() ignores an origin without an id, and takes
// an id without an origin as belonging to the current server.
QCoro::Task<void> AuthService::saveLastSessionOrigin(QString origin) {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->setString(kLastSessionOrigin, origin);
}

QCoro::Task<std::optional<QString>> AuthService::getLastSessionOrigin() {
  const auto preferences = PreferenceStore::instance();
  co_return co_await preferences->getString(kLastSessionOrigin);
}

QCoro::Task<void> AuthService::saveLastSessionUserName(QString name) {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->setString(kLastSessionUserName, name);
}

QCoro::Task<std::optional<QString>> AuthService::getLastSessionUserName() {
  const auto preferences = PreferenceStore::instance();
  co_return co_await preferences->getString(kLastSessionUserName);
}

// All four values go into one JSON text under one key, so a single preference write replaces them
// together and a reader does not meet the id of one account with the server of another. An account
// with an empty user id or origin can be saved, but getRememberedAccount() reads it back as none.
QCoro::Task<void> AuthService::saveRememberedAccount(RememberedAccount account) {
  const auto preferences = PreferenceStore::instance();
  // Filled key by key: GCC 12 destroys the elements of a braced list in a coroutine twice.
  QJsonObject object;
  object.insert(QStringLiteral("userId"), account.userId);
  object.insert(QStringLiteral("origin"), account.origin);
  object.insert(QStringLiteral("userName"), account.userName);
  object.insert(QStringLiteral("groupId"), account.groupId);
  QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
  co_await preferences->setString(kRememberedAccount, std::move(text));
}

QCoro::Task<std::optional<RememberedAccount>> AuthService::getRememberedAccount() {
  const auto preferences = PreferenceStore::instance();
  std::optional<QString> text;
  try {
    text = co_await preferences->getString(kRememberedAccount);
  } catch (const PreferenceTypeError&) {
    co_return std::nullopt;
  }
  if (!text) co_return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
  // Text that does not parse gives a null document, which is no object, so damaged JSON ends here
  // as well.
  if (!document.isObject()) co_return std::nullopt;
  const QJsonObject object = document.object();
  RememberedAccount account;
  // The two arrays are matched by index and must keep the same order and length; the names must
  // equal the keys that saveRememberedAccount() inserts.
  QString* const fields[] = {&account.userId, &account.origin, &account.userName, &account.groupId};
  const char* const names[] = {"userId", "origin", "userName", "groupId"};
  for (size_t i = 0; i < std::size(fields); ++i) {
    // A missing key gives an undefined value, which is not a string, so an object without
    // "userName" is refused as a whole, while an empty "userName" is accepted.
    const QJsonValue value = object.value(QLatin1String(names[i]));
    // Anything but texts names nobody.
    if (!value.isString()) co_return std::nullopt;
    *fields[i] = value.toString();
  }
  // An account without its id or server names nobody.
  if (account.userId.isEmpty() || account.origin.isEmpty()) co_return std::nullopt;
  co_return account;
}

QCoro::Task<void> AuthService::clearRememberedAccount() {
  const auto preferences = PreferenceStore::instance();
  co_await preferences->remove(kRememberedAccount);
}
