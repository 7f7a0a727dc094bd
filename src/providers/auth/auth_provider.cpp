#include "providers/auth/auth_provider.h"

#include <QPointer>

#include "config/api_config.h"
#include "config/server_origin.h"
#include "l10n/app_localizations.h"
#include "models/auth/login_outcome.h"
#include "platform/preferences/preference_store.h"
#include "platform/secure_store/secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/downloads/private_download.h"
#include "services/storage/database_service.h"
#include "utils/spawn.h"

AuthProvider::AuthProvider(AuthService* auth, ApiService* api, QObject* parent)
    : ChangeNotifier(parent), _auth(auth), _api(api) {
  // The account a start shows before the keyring answers is one account's: a clear of that
  // account's data forgets it as its sign-out does, so no later start shows its home.
  QPointer<AuthProvider> self(this);
  account_lifecycle::join(
      AccountMember{.name = QStringLiteral("remembered_account"),
                    .clear =
                        [self](const std::optional<DataOwner>& owner) {
                          if (!self) return;
                          spawn(self->_forgetRememberedAccountOf(owner),
                                QStringLiteral("AuthProvider.forgetRememberedAccount"),
                                ErrorKind::caught);
                        }},
      this);
}

namespace {
const QString kStorageUnavailableCs =
    QStringLiteral("Zabezpečené úložiště není dostupné, přihlášení nelze uložit.");
const QString kStorageUnavailableEn =
    QStringLiteral("Secure storage is not available; the sign-in cannot be stored.");
const QString kKeyringRefusedCs =
    QStringLiteral("Klíčenka odmítla uložit přihlášení. Odemkněte ji a přihlaste se znovu.");
const QString kKeyringRefusedEn =
    QStringLiteral("The keyring refused to store the sign-in. Unlock it and sign in again.");
}  // namespace

QString AuthProvider::secureStorageUnavailableText() {
  return AppLocalizations::pair(kStorageUnavailableCs, kStorageUnavailableEn);
}

QString AuthProvider::keyringRefusedText() {
  return AppLocalizations::pair(kKeyringRefusedCs, kKeyringRefusedEn);
}

QString AuthProvider::_storageFailureText(const SecureStoreError& error) {
  return error.unavailable() ? secureStorageUnavailableText() : keyringRefusedText();
}

void AuthProvider::retranslateError() {
  if (_error == kStorageUnavailableCs || _error == kStorageUnavailableEn) {
    _error = secureStorageUnavailableText();
  } else if (_error == kKeyringRefusedCs || _error == kKeyringRefusedEn) {
    _error = keyringRefusedText();
  }
}

bool AuthProvider::isAdmin() const { return _groupId == QStringLiteral("4"); }

bool AuthProvider::isManager() const {
  bool ok = false;
  const qint64 group = _groupId.value_or(QStringLiteral("0")).toLongLong(&ok, 10);
  return ok && group > 2;
}

QString AuthProvider::_currentOrigin() const {
  return serverOriginKey(_api ? _api->baseUrl() : ApiConfig::currentBaseUrl());
}

bool AuthProvider::switchedServer() const {
  return _userSwitched && _previousUserOrigin && *_previousUserOrigin != _currentOrigin();
}

DataOwners AuthProvider::dataOwners() const {
  DataOwners owners;
  const QString origin = _currentOrigin();
  if (_isAuthenticated && _userId) owners.signedIn = DataOwner{origin, *_userId};
  if (_userSwitched && _previousUserId) {
    // An owner stored before owners carried their server is of this server.
    owners.stored = DataOwner{_previousUserOrigin.value_or(origin), *_previousUserId};
  } else if (owners.signedIn) {
    owners.stored = *owners.signedIn;
  }
  return owners;
}

QCoro::Task<AuthProvider::StoredOwner> AuthProvider::_readStoredOwner() {
  AuthService* auth = _auth;
  StoredOwner owner;
  owner.userId = co_await auth->getLastSessionUserId();
  owner.origin = co_await auth->getLastSessionOrigin();
  owner.userName = co_await auth->getLastSessionUserName();
  co_return owner;
}

QCoro::Task<void> AuthProvider::_saveOwner(std::optional<QString> userId,
                                           std::optional<QString> origin,
                                           std::optional<QString> userName) {
  AuthService* auth = _auth;
  if (userId) co_await auth->saveLastSessionUserId(*userId);
  if (origin) co_await auth->saveLastSessionOrigin(*origin);
  // The owner's own name, or none: a name left from an earlier owner would name the wrong one.
  co_await auth->saveLastSessionUserName(userName.value_or(QString()));
}

bool AuthProvider::_takeSwitchFrom(const StoredOwner& owner) {
  if (!owner.userId) return false;
  const bool otherUser = owner.userId != _userId;
  // An owner stored before the server was stored with it is taken to be of this server.
  const bool otherServer = owner.origin && *owner.origin != _currentOrigin();
  if (!otherUser && !otherServer) return false;
  _userSwitched = true;
  // An owner stored before names were stored with it has none: the question then names no one.
  _previousUserName = owner.userName && !owner.userName->isEmpty() ? owner.userName : std::nullopt;
  _previousUserId = owner.userId;
  _previousUserOrigin = owner.origin;
  return true;
}

void AuthProvider::_failLoading() {
  // A check that failed confirms nobody: the account held while it waited is not signed in.
  if (_restoring) {
    _forgetIdentity();
    _clearSwitch();
    _restoring = false;
  }
  _isLoading = false;
  notifyListeners();
}

void AuthProvider::_forgetIdentity() {
  _userId.reset();
  _userName.reset();
  _groupId.reset();
}

void AuthProvider::_clearSwitch() {
  _userSwitched = false;
  _previousUserName.reset();
  _previousUserId.reset();
  _previousUserOrigin.reset();
}

QCoro::Task<void> AuthProvider::_readIdentity() {
  QPointer<AuthProvider> self(this);
  AuthService* auth = _auth;
  const std::optional<QString> userId = co_await auth->getUserId();
  const std::optional<QString> userName = co_await auth->getUserName();
  const std::optional<QString> groupId = co_await auth->getGroupId();
  if (!self) co_return;
  _userId = userId;
  _userName = userName;
  _groupId = groupId;
}

QCoro::Task<void> AuthProvider::_restoreRememberedAccount() {
  QPointer<AuthProvider> self(this);
  AuthService* auth = _auth;
  std::optional<RememberedAccount> account;
  StoredOwner owner;
  try {
    account = co_await auth->getRememberedAccount();
    if (account && account->origin == _currentOrigin()) owner = co_await _readStoredOwner();
  } catch (const PreferenceTypeError&) {
    // Without the preferences the check goes on as without a remembered account.
    account.reset();
  }
  if (!self) co_return;
  _remembered = account;
  if (!account || account->origin != _currentOrigin()) co_return;
  _restoring = true;
  _userId = account->userId;
  _userName = account->userName.isEmpty() ? std::nullopt : std::optional(account->userName);
  _groupId = account->groupId.isEmpty() ? std::nullopt : std::optional(account->groupId);
  _takeSwitchFrom(owner);
  notifyListeners();
}

QCoro::Task<void> AuthProvider::_rememberAccount() {
  QPointer<AuthProvider> self(this);
  AuthService* auth = _auth;
  std::optional<RememberedAccount> account;
  if (_isAuthenticated && _userId) {
    account = RememberedAccount{*_userId, _currentOrigin(), _userName.value_or(QString()),
                                _groupId.value_or(QString())};
  }
  if (account == _remembered) co_return;
  if (!account) {
    co_await _forgetRememberedAccount();
    co_return;
  }
  try {
    co_await auth->saveRememberedAccount(*account);
  } catch (const PreferenceWriteError&) {
    co_return;
  }
  if (self) _remembered = account;
}

QCoro::Task<void> AuthProvider::_forgetRememberedAccount() {
  QPointer<AuthProvider> self(this);
  AuthService* auth = _auth;
  try {
    co_await auth->clearRememberedAccount();
  } catch (const PreferenceWriteError&) {
    co_return;
  }
  if (self) _remembered.reset();
}

QCoro::Task<void> AuthProvider::_forgetRememberedAccountOf(std::optional<DataOwner> owner) {
  QPointer<AuthProvider> self(this);
  AuthService* auth = _auth;
  const std::optional<RememberedAccount> account = co_await auth->getRememberedAccount();
  if (!self || !account || !isOwnersItem(owner, account->origin, account->userId)) co_return;
  co_await _forgetRememberedAccount();
}

QCoro::Task<void> AuthProvider::checkAuthStatus() {
  QPointer<AuthProvider> self(this);
  _isLoading = true;
  notifyListeners();
  co_await _restoreRememberedAccount();
  if (!self) co_return;
  bool noKeyring = false;
  try {
    const bool signedIn = co_await _auth->isAuthenticated();
    if (!self) co_return;
    _isAuthenticated = signedIn;
    if (signedIn) {
      co_await _readIdentity();
      if (!self) co_return;
      const StoredOwner owner = co_await _readStoredOwner();
      if (!self) co_return;
      // Decided from the keyring's account: the remembered one may have been another.
      _clearSwitch();
      _takeSwitchFrom(owner);
    } else if (_restoring) {
      _forgetIdentity();
      _clearSwitch();
    }
  } catch (const SecureStoreError& error) {
    // A desktop without any keyring has nobody signed in, and the start goes on to the sign-in;
    // a keyring that is there but refused leaves the stored state unknown, and is passed on.
    if (!error.unavailable()) {
      if (self) _failLoading();
      throw;
    }
    noKeyring = true;
  } catch (...) {
    if (self) _failLoading();
    throw;
  }
  if (!self) co_return;
  if (noKeyring) {
    _isAuthenticated = false;
    _forgetIdentity();
    if (_restoring) _clearSwitch();
  }
  _restoring = false;
  co_await _rememberAccount();
  if (!self) co_return;
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<void> AuthProvider::_finalizeSession(QString userName, bool enrollmentRequired,
                                                 StoredOwner previousOwner) {
  QPointer<AuthProvider> self(this);
  _isAuthenticated = true;
  _enrollmentRequired = enrollmentRequired;
  co_await _readIdentity();
  if (!self) co_return;
  co_await _auth->saveLastLoginUsername(userName);
  if (!self) co_return;
  // Decided afresh: the owner who left an earlier question unanswered may be the one back now.
  _clearSwitch();
  co_await _rememberAccount();
  if (!self) co_return;
  if (_takeSwitchFrom(previousOwner)) {
    // The previous owner's downloaded files are not this account's to open, nor the copies of
    // the QR games the previous owner played (also when nothing of theirs is queued).
    clearPrivateDownloads();
    DatabaseService::clearQrCaches();
    co_return;
  }
  // The account owns what is stored from now on; a switch keeps the previous owner stored until
  // it is answered.
  co_await _saveOwner(_userId, _currentOrigin(), _userName);
}

QCoro::Task<bool> AuthProvider::login(QString userName, QString password) {
  QPointer<AuthProvider> self(this);
  _isLoading = true;
  _error.reset();
  _mfaChallenge.reset();
  _mfaMethods.clear();
  notifyListeners();

  StoredOwner previousOwner;
  try {
    previousOwner = co_await _readStoredOwner();
  } catch (...) {
    if (self) _failLoading();
    throw;
  }
  if (!self) co_return false;

  try {
    const LoginOutcome outcome = co_await _api->login(userName, password);
    if (!self) co_return false;
    if (outcome.success()) {
      co_await _finalizeSession(userName, outcome.success()->enrollmentRequired,
                                std::move(previousOwner));
      if (!self) co_return false;
      _isLoading = false;
      notifyListeners();
      co_return true;
    }
    if (const LoginMfaRequired* mfa = outcome.mfaRequired()) {
      _mfaChallenge = mfa->challenge;
      _mfaMethods = mfa->methods;
      _mfaUsername = userName;
      _isAuthenticated = false;
    } else {
      _isAuthenticated = false;
      _error = outcome.failure()->reason == LoginFailureReason::network ? kNetworkError
                                                                        : kInvalidCredentials;
    }
  } catch (const SecureStoreError& error) {
    if (!self) co_return false;
    // The server let the user in; what failed is keeping the session, and the user is told so.
    _error = _storageFailureText(error);
    _isAuthenticated = false;
  } catch (const std::exception&) {
    if (!self) co_return false;
    _error = kNetworkError;
    _isAuthenticated = false;
  }
  _isLoading = false;
  notifyListeners();
  co_return false;
}

QCoro::Task<bool> AuthProvider::verifyMfaCode(QString code) {
  QPointer<AuthProvider> self(this);
  if (!_mfaChallenge || !_mfaUsername) {
    _error = kSignInExpired;
    notifyListeners();
    co_return false;
  }
  _isLoading = true;
  _error.reset();
  notifyListeners();

  const QString challenge = *_mfaChallenge;
  try {
    StoredOwner previousOwner = co_await _readStoredOwner();
    if (!self) co_return false;
    const LoginOutcome outcome = co_await _api->loginVerify(challenge, code);
    if (!self) co_return false;
    if (outcome.success()) {
      const QString userName = _mfaUsername.value_or(QString());
      _mfaChallenge.reset();
      _mfaMethods.clear();
      _mfaUsername.reset();
      co_await _finalizeSession(userName, outcome.success()->enrollmentRequired,
                                std::move(previousOwner));
      if (!self) co_return false;
      _isLoading = false;
      notifyListeners();
      co_return true;
    }
    if (outcome.mfaRequired()) {
      _error = kInvalidCode;
    } else {
      switch (outcome.failure()->reason) {
        case LoginFailureReason::invalidCredentials:
          _error = kInvalidCode;
          break;
        case LoginFailureReason::invalidCode:
          _error = kInvalidCodeTryAgain;
          break;
        case LoginFailureReason::expiredChallenge:
          _error = kChallengeExpired;
          cancelMfa();
          break;
        case LoginFailureReason::tooManyAttempts:
          _error = kTooManyAttempts;
          cancelMfa();
          break;
        case LoginFailureReason::network:
          _error = kNetworkError;
          break;
      }
    }
  } catch (const SecureStoreError& error) {
    if (!self) co_return false;
    // The code was right, but the session cannot be kept; the challenge is spent, so the sign-in
    // starts over (with the text shown there).
    _error = _storageFailureText(error);
    _isAuthenticated = false;
    cancelMfa();
  } catch (...) {
    if (self) _failLoading();
    throw;
  }
  _isLoading = false;
  notifyListeners();
  co_return false;
}

QCoro::Task<bool> AuthProvider::sendMfaEmail() {
  if (!_mfaChallenge) co_return false;
  co_return co_await _api->mfaSendEmail(*_mfaChallenge);
}

void AuthProvider::cancelMfa() {
  _mfaChallenge.reset();
  _mfaMethods.clear();
  _mfaUsername.reset();
  notifyListeners();
}

QCoro::Task<void> AuthProvider::logout() { return _signOut(false); }

QCoro::Task<void> AuthProvider::_signOut(bool keepingPreviousOwner) {
  if (_signingOut) co_return;
  QPointer<AuthProvider> self(this);
  _signingOut = true;
  AuthService* auth = _auth;
  const bool keeping = keepingPreviousOwner && _userSwitched;
  const std::optional<QString> previousUserName = _previousUserName;
  const std::optional<QString> previousUserId = _previousUserId;
  const std::optional<QString> previousUserOrigin = _previousUserOrigin;
  try {
    // Forgotten first: a start after a sign-out that did not finish waits for the keyring. One
    // that cannot be forgotten is shown at the next start only until the keyring says no token.
    co_await _forgetRememberedAccount();
    if (!self) co_return;
    if (keeping) {
      // The sign-in page greets, and warns about, the owner of what stays queued.
      if (previousUserName) {
        co_await auth->saveLastLoginUsername(*previousUserName);
      } else {
        co_await auth->clearLastLoginUsername();
      }
      if (!self) co_return;
      if (previousUserId) co_await auth->saveLastSessionUserId(*previousUserId);
      if (previousUserOrigin) co_await auth->saveLastSessionOrigin(*previousUserOrigin);
      // The owner is the previous user again, and so is the name the next question gives.
      co_await auth->saveLastSessionUserName(previousUserName.value_or(QString()));
    } else {
      if (_userName) co_await auth->saveLastLoginUsername(*_userName);
      if (!self) co_return;
      // While a switch is unanswered what is stored is still the previous owner's: that owner
      // stays.
      if (!_userSwitched) co_await _saveOwner(_userId, _currentOrigin(), _userName);
    }
    if (!self) co_return;
    co_await _api->logout();
    if (!self) co_return;
  } catch (...) {
    if (self) _signingOut = false;
    throw;
  }
  _isAuthenticated = false;
  _userId.reset();
  _userName.reset();
  _groupId.reset();
  _error.reset();
  // What was downloaded to be opened is this user's: the next one at the desk must not find it.
  clearPrivateDownloads();
  notifyListeners();
  _signingOut = false;
}

QCoro::Task<void> AuthProvider::logoutEndedSession() {
  if (!_isAuthenticated) co_return;
  QPointer<AuthProvider> self(this);
  co_await logout();
  if (!self || _isAuthenticated) co_return;
  _error = kSessionEnded;
  notifyListeners();
}

QCoro::Task<void> AuthProvider::logoutAndRestorePreviousUser() { return _signOut(true); }

void AuthProvider::clearUserSwitchFlag() {
  const bool wasSwitched = _userSwitched;
  _userSwitched = false;
  _previousUserName.reset();
  _previousUserId.reset();
  _previousUserOrigin.reset();
  // Answered while signed in: the previous owner's data is gone, this account owns what follows.
  if (wasSwitched && _isAuthenticated && _userId) {
    spawn(_saveOwner(_userId, _currentOrigin(), _userName),
          QStringLiteral("AuthProvider.saveOwner"), ErrorKind::caught);
  }
}

void AuthProvider::clearEnrollmentFlag() {
  _enrollmentRequired = false;
  notifyListeners();
}
