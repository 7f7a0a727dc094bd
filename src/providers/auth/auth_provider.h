#pragma once
// The signed-in state: whether someone is signed in, who, in which group (and so with which
// rights), whether a second factor is pending, whether the last sign-in switched to another user,
// and the error text of the last attempt.
//
// What is queued and cached on this device belongs to one owner: a (server, user id) pair, stored
// as the last session's user id and server. A sign-in of another user, or of the same user id on
// another server, is a user switch; while one is unanswered the previous owner stays stored, so a
// sign-out or a restart does not hand the previous owner's queue to the new account. The sign-in
// screens drive it, the router's redirect and the feature screens read it, and the server client
// calls `logout` when a session cannot be renewed.
//
// Every change notifies the listeners. Error texts are Czech in both locales. A failure of the
// token store or of the preferences never leaves `isLoading` set: the router would otherwise wait
// for ever.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/data_owner.h"
#include "services/auth/auth_service.h"
#include "utils/change_notifier.h"

class ApiService;
class LoginOutcome;
class SecureStoreError;

class AuthProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kNetworkError = QStringLiteral("Chyba připojení k serveru");
  static inline const QString kInvalidCredentials = QStringLiteral("Neplatné přihlašovací údaje");
  static inline const QString kSignInExpired =
      QStringLiteral("Vypršelo přihlášení, zkuste to znovu");
  static inline const QString kInvalidCode = QStringLiteral("Neplatný kód");
  static inline const QString kInvalidCodeTryAgain =
      QStringLiteral("Neplatný kód, zkuste to znovu");
  static inline const QString kChallengeExpired =
      QStringLiteral("Ověření vypršelo, přihlaste se znovu");
  static inline const QString kTooManyAttempts =
      QStringLiteral("Příliš mnoho pokusů, přihlaste se znovu");
  // The server no longer knows the session (its renewal was refused: the server was restarted, or
  // the session ended elsewhere).
  static inline const QString kSessionEnded =
      QStringLiteral("Přihlášení už neplatí, přihlaste se znovu");

  // The one error text in Czech and English: a sign-in the server accepted, but no keyring is
  // reachable to keep it (and nothing is kept anywhere else).
  static QString secureStorageUnavailableText();
  // A sign-in the server accepted, but the keyring refused to keep it (its unlock was cancelled
  // or denied); Czech and English.
  static QString keyringRefusedText();

  AuthProvider(AuthService* auth, ApiService* api, QObject* parent = nullptr);

  bool isAuthenticated() const { return _isAuthenticated; }
  bool isLoading() const { return _isLoading; }
  // The start-up check is still waiting for the keyring, and the account remembered as signed in
  // on this server is shown meanwhile: its identity is held (userId, userName, groupId, the user
  // switch), `isAuthenticated` stays false and `isLoading` true until the keyring has answered.
  // Nothing may be sent or stored for that account before then: the answer may be that nobody is
  // signed in.
  bool isRestoring() const { return _restoring; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QString>& userId() const { return _userId; }
  const std::optional<QString>& userName() const { return _userName; }
  const std::optional<QString>& groupId() const { return _groupId; }
  bool userSwitched() const { return _userSwitched; }
  const std::optional<QString>& previousUserName() const { return _previousUserName; }
  const std::optional<QString>& previousUserId() const { return _previousUserId; }
  // The server (serverOriginKey) of the previous owner, when it is known.
  const std::optional<QString>& previousUserOrigin() const { return _previousUserOrigin; }
  // The switch came from another server: everything cached belongs to that server.
  bool switchedServer() const;
  // Who queued and cached items are compared with: the signed-in account on this server, and
  // the stored owner (the previous one while a switch is unanswered, else the account itself).
  DataOwners dataOwners() const;
  const std::optional<QString>& mfaChallenge() const { return _mfaChallenge; }
  const QStringList& mfaMethods() const { return _mfaMethods; }
  const std::optional<QString>& mfaUsername() const { return _mfaUsername; }
  bool enrollmentRequired() const { return _enrollmentRequired; }

  // Group "4".
  bool isAdmin() const;
  // Group 3 or above (absent or not a number counts as 0).
  bool isManager() const;

  // The start-up check: signed in when an access token is stored (no server call). A stored owner
  // that is not the signed-in account (a switch left unanswered when the application ended) is a
  // user switch again. Where no keyring can be reached at all, nothing can be stored: signed out,
  // and nothing is thrown. The account remembered as signed in on this server is held before the
  // keyring is asked (isRestoring, notified); the answer confirms it, or signs out and forgets it.
  QCoro::Task<void> checkAuthStatus();

  // True when signed in; false when a second factor is needed (see mfaChallenge) or the attempt
  // failed (see error).
  QCoro::Task<bool> login(QString userName, QString password);
  QCoro::Task<bool> verifyMfaCode(QString code);
  // Asks the server to e-mail a code for the pending challenge; false without one.
  QCoro::Task<bool> sendMfaEmail();
  void cancelMfa();

  // Signs out: remembers the user for the next sign-in, tells the server, clears the stored tokens.
  // A call while one runs returns at once. The second-factor, user-switch and enrollment state stay
  // as they are.
  QCoro::Task<void> logout();
  // What the server client runs when a session cannot be renewed: signs out and leaves
  // kSessionEnded as the error, for the sign-in screen to say why. Signed out already (a refused
  // attempt), nothing happens, and that attempt's own error stays.
  QCoro::Task<void> logoutEndedSession();
  // Signs out and offers the user who was signed in before the last switch at the next sign-in
  // (the owner of what stays queued; none is offered when that owner's name is unknown). All of it
  // is stored before the signed-out state is announced, so the sign-in page that follows reads
  // that owner, not this account.
  QCoro::Task<void> logoutAndRestorePreviousUser();

  // Puts an error text that has a language (secureStorageUnavailableText) into the active one;
  // does not notify. For screens that show `error` on a language change.
  void retranslateError();

  // Does not notify. Signed in, the account becomes the owner of what is stored (written without
  // waiting); signed out, the stored owner stays.
  void clearUserSwitchFlag();
  void clearEnrollmentFlag();

 private:
  // The stored owner of the local data, read before a sign-in replaces anything.
  struct StoredOwner {
    std::optional<QString> userId;
    std::optional<QString> origin;
    std::optional<QString> userName;
  };
  QCoro::Task<StoredOwner> _readStoredOwner();
  QCoro::Task<void> _saveOwner(std::optional<QString> userId, std::optional<QString> origin,
                               std::optional<QString> userName);
  // Flags a switch when `owner` is not the signed-in account on the current server.
  bool _takeSwitchFrom(const StoredOwner& owner);
  QString _currentOrigin() const;
  QCoro::Task<void> _finalizeSession(QString userName, bool enrollmentRequired,
                                     StoredOwner previousOwner);
  QCoro::Task<void> _readIdentity();
  // Holds the remembered account of this server, if any, as the one being restored.
  QCoro::Task<void> _restoreRememberedAccount();
  // Remembers the signed-in account for the next start, or forgets it when signed out; a
  // preference that cannot be written only costs the next start its head start.
  QCoro::Task<void> _rememberAccount();
  QCoro::Task<void> _forgetRememberedAccount();
  // Forgets the remembered account when it is `owner`'s (none: whoever's it is).
  QCoro::Task<void> _forgetRememberedAccountOf(std::optional<DataOwner> owner);
  void _forgetIdentity();
  void _clearSwitch();
  void _failLoading();
  // logout; `keepingPreviousOwner`: the previous owner of an unanswered switch is remembered for
  // the next sign-in and stays the stored owner.
  QCoro::Task<void> _signOut(bool keepingPreviousOwner);
  static QString _storageFailureText(const SecureStoreError& error);

  AuthService* _auth;
  ApiService* _api;
  bool _isAuthenticated = false;
  bool _isLoading = false;
  bool _restoring = false;
  std::optional<RememberedAccount> _remembered;  // as the preference holds it
  std::optional<QString> _error;
  std::optional<QString> _userId;
  std::optional<QString> _userName;
  std::optional<QString> _groupId;
  bool _signingOut = false;
  bool _userSwitched = false;
  std::optional<QString> _previousUserName;
  std::optional<QString> _previousUserId;
  std::optional<QString> _previousUserOrigin;
  std::optional<QString> _mfaChallenge;
  QStringList _mfaMethods;
  std::optional<QString> _mfaUsername;
  bool _enrollmentRequired = false;
};
