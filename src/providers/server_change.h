#pragma once
// Queued and cached data belong to one (server, user id). Here is what ends that owner's data on
// this device, and the one way to leave the server in use: the settings screen, the sign-in
// screen's server button and a link for another server all go through `changeServerConfirmed`,
// so none of them can hand one server's queue to the next.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/data_owner.h"
#include "services/auth/account_lifecycle.h"

class AuthProvider;
class AuthService;
class DataProvider;
class HealthSyncProvider;
class SettingsProvider;

// Everything the previous owner left queued, so that nothing is sent under the next owner's name:
// the four diary queues with the local reference data and its sync marks, then every other queue
// (QR scans, chat messages...) and the private downloads, then the queued photo, video and voice
// files. With `owner` (the previous owner of an answered user switch) the queues whose items carry
// their owner give up that owner's items alone, and keep what the account signed in now queued
// meanwhile (the diary's, the chat's and the QR scans' among them). When the keyring
// refuses to let the queued campers' passwords go (PendingCamperPasswordsNotRemoved), it throws
// before anything is deleted. Files that could not be deleted are answered (their records are gone
// all the same: they must never be sent).
// With `keepCachedRecords` the diary's records downloaded from the server (campers, events, groups,
// the summary and the sync marks) stay: an exit that deletes none of the diary's queued items and
// stays on the same server keeps what its next run would download again.
QCoro::Task<QStringList> clearPreviousUserChanges(DataProvider* data,
                                                  std::optional<DataOwner> owner = std::nullopt,
                                                  bool keepCachedRecords = false);
// The changes waiting to be sent: the four diary queues and every other queue of the account
// lifecycle (of `owner` alone where the items carry one), for the badges.
int allPendingChangesCount(const DataProvider* data,
                           const std::optional<DataOwner>& owner = std::nullopt);
// Everything clearPreviousUserChanges would delete that cannot be had again from the server: the
// changes waiting, the saved games, the error reports... The question before an exit names it.
int allClearedItemsCount(const DataProvider* data,
                         const std::optional<DataOwner>& owner = std::nullopt);
// The same by kind (the changes are allPendingChangesCount's), for the question's words.
AccountItemCounts allClearedItemCounts(const DataProvider* data,
                                       const std::optional<DataOwner>& owner = std::nullopt);

// How the question before an exit was answered.
enum class AccountExitAnswer {
  cancel,  // nothing happens; the stopped work starts again
  clear,   // the owner's items are deleted, then the exit signs out where it does
  keep,    // nothing is deleted; the exit signs out keeping the items for their owner
};
// The question, given how many items of each kind the clear would delete.
using AccountExitQuestion =
    std::function<QCoro::Task<AccountExitAnswer>(const AccountItemCounts& counts)>;

struct AccountExit {
  DataProvider* data = nullptr;
  // Whose items go: none for every owner's (a sign-out, a change of server, clearing local data),
  // or the previous owner of an answered user switch.
  std::optional<DataOwner> owner;
  // None: nothing is asked, the items are cleared.
  AccountExitQuestion ask;
  // After the clear; none: the account stays signed in, and its stopped work starts again.
  std::function<QCoro::Task<void>()> signOut;
  // The sign-out of an answer `keep`; none: a keep is a cancel.
  std::function<QCoro::Task<void>()> signOutKeeping;
  // Given what was counted, whether a clear keeps the diary's downloaded records
  // (clearPreviousUserChanges); none: they go.
  std::function<bool(const AccountItemCounts& counts)> keepsCachedRecords;
};

struct AccountExitResult {
  AccountExitAnswer answer = AccountExitAnswer::cancel;
  int count = 0;
  AccountItemCounts counts;
  // The queued files that could not be deleted (their records are gone all the same).
  QStringList failedFiles;
};

// The one order of every exit: pause every member of the account lifecycle
// (services/auth/account_lifecycle.h), count what the clear deletes, ask, stop every member (or,
// declined, resume them), clear (clearPreviousUserChanges), sign out. An exit with an `owner` (the
// previous owner at a user switch) leaves the members running: their work is the account signed
// in now. A stop that fails has still stopped. A clearing that fails
// has deleted nothing and reaches the caller, as does a failing sign-out; the stopped work then
// starts again.
QCoro::Task<AccountExitResult> leaveAccount(AccountExit exit);

// The long-lived holders a server change works on; any of them may be gone by the time it is
// reached (then its step is skipped, or the change stops before the server is forgotten).
struct ServerChangeParts {
  QPointer<AuthProvider> auth;
  QPointer<SettingsProvider> settings;
  QPointer<DataProvider> data;
  QPointer<HealthSyncProvider> health;
  AuthService* authService = nullptr;
};

enum class ServerChangeQuestion {
  always,      // the change signs out: asked every time
  whenQueued,  // already signed out: asked only when something would be deleted
};

// The question, given what the change deletes; true goes on.
using ServerChangeConfirmation = std::function<QCoro::Task<bool>(const AccountItemCounts& queued)>;

// Asks (as `question` says), then: deletes every queue with its files and the cached data (a
// clearing that fails has deleted nothing: the change stops there, still signed in with the queue
// kept, and the error reaches the caller), signs out properly while signed in (the old server
// revokes its refresh token; a sign-out that fails stops the change there and reaches the
// caller), runs `beforeForgetting`, and forgets the server with the tokens
// (SettingsProvider::changeServer), after which the router shows the server selection. Answers
// whether the server was left.
QCoro::Task<bool> changeServerConfirmed(ServerChangeParts parts, ServerChangeQuestion question,
                                        ServerChangeConfirmation confirm,
                                        std::function<void()> beforeForgetting = {});
