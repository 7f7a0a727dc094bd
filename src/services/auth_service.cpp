/*
 * Keeps the signed-in user's tokens and identity in the secure store, and the last login name and
 * last session user id in QSettings. Work on the secure store is handed to SecureStorageQueue as
 * jobs; saveTokens and clearTokens each hand over their whole series as a single job. Deletes go
 * through removeWithRetry, which waits a little longer after each failure. The preference methods
 * bypass the queue and finish without suspending.
 */
#include "services/auth_service.h"

#include <QCoro/QCoroTimer>
#include <QSettings>

#include "platform/secure_store/secure_storage_queue.h"
#include "platform/secure_store/secure_store.h"

namespace {

// One sleeper serves every AuthService object, so setRetrySleeper changes the waits of all of
// them; while it is empty, sleepFor waits on a real timer.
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
constexpr std::chrono::milliseconds kDeleteRetryWaits[] = {std::chrono::milliseconds(40),
                                                           std::chrono::milliseconds(120),
                                                           std::chrono::milliseconds(300)};

// Makes up to four tries: failures of attempts 0, 1 and 2 are followed by waits of 40, 120 and 300
// ms, and a failure of attempt 3 is rethrown. Only SecureStoreError is retried; other exceptions
// leave at once.
QCoro::Task<void> removeWithRetry(SecureStore* store, QString key) {
  for (int attempt = 0;; ++attempt) {
    bool failed = false;
    try {
      co_await store->remove(key);
    } catch (const SecureStoreError&) {
      if (attempt == static_cast<int>(std::size(kDeleteRetryWaits))) throw;
      // C++ forbids co_await inside a catch handler, so the flag carries the failure out to the
      // wait below.
      failed = true;
    }
    if (!failed) co_return;
    co_await sleepFor(kDeleteRetryWaits[attempt]);
  }
}

std::optional<QString> readPreference(const QString& key) {
  QSettings settings;
  const QVariant value = settings.value(key);
  // An invalid variant means the key is not set, which is reported as none and not as an empty
  // text.
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

void writePreference(const QString& key, const std::optional<QString>& value) {
  QSettings settings;
  if (value) {
    settings.setValue(key, *value);
  } else {
    settings.remove(key);
  }
  // setValue and remove report nothing themselves; sync writes the change out now, so that status
  // can show a failure.
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    throw std::runtime_error("preferences could not be written");
  }
}

const QString kLastLoginUsername = QStringLiteral("last_login_username");
const QString kLastSessionUserId = QStringLiteral("last_session_user_id");

}  // namespace

AuthService::AuthService(SecureStore* store) : _explicitStore(store) {}

// Looked up at each call: the store given to the constructor, or the shared instance when that is
// null.
SecureStore& AuthService::_store() { return _explicitStore ? *_explicitStore : SecureStore::instance(); }

void AuthService::setRetrySleeper(Sleeper sleeper) { retrySleeper() = std::move(sleeper); }

QCoro::Task<std::optional<QString>> AuthService::_readSecureValue(QString key) {
  SecureStore* store = &_store();
  // The job captures the store pointer and the key but not this object, so it does not depend on
  // the service while it runs.
  co_return co_await SecureStorageQueue::run<std::optional<QString>>(
      [store, key]() -> QCoro::Task<std::optional<QString>> { co_return co_await store->read(key); });
}

QCoro::Task<void> AuthService::_deleteSecureValue(QString key) {
  SecureStore* store = &_store();
  co_await SecureStorageQueue::run<void>(
      [store, key]() -> QCoro::Task<void> { co_await removeWithRetry(store, key); });
}

QCoro::Task<std::optional<QString>> AuthService::getAccessToken() {
  co_return co_await _readSecureValue(QString::fromLatin1(kAccessToken));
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

QCoro::Task<bool> AuthService::isAuthenticated() {
  const std::optional<QString> token = co_await getAccessToken();
  // Only the presence of a token counts; whether it has expired is not looked at.
  co_return token && !token->isEmpty();
}

QCoro::Task<void> AuthService::saveTokens(QString accessToken, QString refreshToken,
                                          std::optional<QString> userId, std::optional<QString> userName,
                                          std::optional<QString> groupId, std::optional<QString> groupName) {
  SecureStore* store = &_store();
  // Both tokens are written before the identity. A write that throws ends the series there, with
  // the earlier values already written.
  co_await SecureStorageQueue::run<void>([=]() -> QCoro::Task<void> {
    co_await store->write(QString::fromLatin1(kAccessToken), accessToken);
    co_await store->write(QString::fromLatin1(kRefreshToken), refreshToken);
    const std::pair<const char*, const std::optional<QString>*> identity[] = {
        {kUserId, &userId}, {kUserName, &userName}, {kGroupId, &groupId}, {kGroupName, &groupName}};
    for (const auto& [key, value] : identity) {
      // A value not given is skipped, not cleared: saving new tokens with no userId keeps the
      // stored user id.
      if (*value) co_await store->write(QString::fromLatin1(key), **value);
    }
  });
}

QCoro::Task<void> AuthService::clearTokens() {
  SecureStore* store = &_store();
  co_await SecureStorageQueue::run<void>([store]() -> QCoro::Task<void> {
    // The access token goes first, so once it is deleted isAuthenticated answers false, even if a
    // later key fails all its tries and ends the loop.
    for (const char* key : {kAccessToken, kRefreshToken, kUserId, kUserName, kGroupId, kGroupName}) {
      co_await removeWithRetry(store, QString::fromLatin1(key));
    }
  });
}

QCoro::Task<void> AuthService::saveLastLoginUsername(QString name) {
  // A failed write throws std::runtime_error, which reaches the caller when it awaits the task.
  writePreference(kLastLoginUsername, name);
  co_return;
}

QCoro::Task<std::optional<QString>> AuthService::getLastLoginUsername() {
  co_return readPreference(kLastLoginUsername);
}

QCoro::Task<void> AuthService::clearLastLoginUsername() {
  // Passing none removes the key, so the next read gives none.
  writePreference(kLastLoginUsername, std::nullopt);
  co_return;
}

QCoro::Task<void> AuthService::saveLastSessionUserId(QString id) {
  writePreference(kLastSessionUserId, id);
  co_return;
}

QCoro::Task<std::optional<QString>> AuthService::getLastSessionUserId() {
  co_return readPreference(kLastSessionUserId);
}
