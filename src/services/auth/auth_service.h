#pragma once
// The token store: the signed-in user's tokens and identity in secure storage, and two remembered
// values of the sign-in screen in the preferences.
//
// AuthService has no state of its own: every instance sees the same stored values. All
// secure-storage work of the process runs one job at a time through SecureStorageQueue, in the
// order it was asked for, so a token pair being written is never read half-written. A failed job
// fails only its caller. Deletes are retried after 40, 120 and 300 ms (storage back-ends fail
// transiently while a keyring is being unlocked); reads and writes are not retried.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class SecureStore;

// Who was signed in when this device last knew it: the identity of the account (no token), kept in
// the preferences so that a start can show that account's own data while the keyring is still
// being asked. None once that account signed out or the keyring held no session for it.
struct RememberedAccount {
  QString userId;
  QString origin;  // serverOriginKey of its server
  QString userName;
  QString groupId;

  bool operator==(const RememberedAccount&) const = default;
};

class AuthService {
 public:
  // Keys in secure storage.
  static constexpr const char* kAccessToken = "access_token";
  static constexpr const char* kRefreshToken = "refresh_token";
  static constexpr const char* kUserId = "user_id";
  static constexpr const char* kUserName = "user_name";
  static constexpr const char* kGroupId = "group_id";
  static constexpr const char* kGroupName = "group_name";
  // What a start-up reads before its first screen: whether someone is signed in (the access token,
  // first), and who.
  static QStringList startupKeys();

  // Uses SecureStore::instance() (the keyring unless a test installed another) when `store` is
  // null.
  explicit AuthService(SecureStore* store = nullptr);

  QCoro::Task<std::optional<QString>> getAccessToken();
  QCoro::Task<std::optional<QString>> getRefreshToken();
  QCoro::Task<std::optional<QString>> getUserId();
  QCoro::Task<std::optional<QString>> getUserName();
  QCoro::Task<std::optional<QString>> getGroupId();
  QCoro::Task<std::optional<QString>> getGroupName();

  // The access token a request sends: as getAccessToken, but none when no keyring can be reached
  // at all (nothing is stored there, so nobody is signed in and the request goes out without one).
  // Any other failure of the store reaches the caller. Read as one queued job like the others, but
  // the store may answer it from the copy it keeps of what this process last read or wrote
  // (SecureStore::readRemembered): a request reads it every time.
  QCoro::Task<std::optional<QString>> getRequestAccessToken();

  // A stored, non-empty access token; no server call, the refresh token is not looked at.
  QCoro::Task<bool> isAuthenticated();

  // One job: writes the access token, the refresh token, then each identity value that is given
  // (user id, user name, group id, group name); values not given keep what is stored.
  QCoro::Task<void> saveTokens(QString accessToken, QString refreshToken,
                               std::optional<QString> userId = std::nullopt,
                               std::optional<QString> userName = std::nullopt,
                               std::optional<QString> groupId = std::nullopt,
                               std::optional<QString> groupName = std::nullopt);

  // One job: deletes the six keys in the order above, each with the retry. When a delete still
  // fails, the job stops there (the later keys stay) and the failure reaches the caller.
  QCoro::Task<void> clearTokens();

  // Preferences (not queued).
  QCoro::Task<void> saveLastLoginUsername(QString name);
  QCoro::Task<std::optional<QString>> getLastLoginUsername();
  QCoro::Task<void> clearLastLoginUsername();
  QCoro::Task<void> saveLastSessionUserId(QString id);
  QCoro::Task<std::optional<QString>> getLastSessionUserId();
  // The server (serverOriginKey) of the last session's user: with the user id it names who owns
  // what is queued and cached on this device.
  QCoro::Task<void> saveLastSessionOrigin(QString origin);
  QCoro::Task<std::optional<QString>> getLastSessionOrigin();
  // That user's name, kept with the owner, so that a question about the owner's queue names the
  // owner and not whoever signed in last.
  QCoro::Task<void> saveLastSessionUserName(QString name);
  QCoro::Task<std::optional<QString>> getLastSessionUserName();
  // The account a start shows before the keyring answers (see RememberedAccount). A value that
  // cannot be read counts as none.
  QCoro::Task<void> saveRememberedAccount(RememberedAccount account);
  QCoro::Task<std::optional<RememberedAccount>> getRememberedAccount();
  QCoro::Task<void> clearRememberedAccount();

  // The signed-in session of the process, shared by every instance: sign-in and sign-out each
  // begin a new one. Requests and sync runs keep the generation they were started in; one whose
  // generation is no longer current belongs to an account that has left, and must neither send
  // nor store anything more.
  static quint64 sessionGeneration();
  // Begins a new session and answers its generation.
  static quint64 beginNewSession();

  // How the retry waits between deletes; tests record the waits instead of sleeping.
  using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
  static void setRetrySleeper(Sleeper sleeper);  // empty restores the timer

  // Starts reading what the start-up's sign-in check reads (the access token, then the user id,
  // name and group at once) from the installed store, so that the keyring's first answer, slow
  // on a desktop, arrives while the rest of the start runs. The next read of each key takes its
  // value once; any write or delete through this service drops what was read ahead.
  static void readAheadSession();

 private:
  // `remembered`: the store may answer from its copy (SecureStore::readRemembered).
  QCoro::Task<std::optional<QString>> _readSecureValue(QString key, bool remembered = false);
  QCoro::Task<void> _deleteSecureValue(QString key);

  SecureStore& _store();

  SecureStore* _explicitStore;
};
