#include "providers/server_change.h"

#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/settings_provider.h"
#include "services/auth/account_lifecycle.h"
#include "services/diary/pending_changes_service.h"
#include "services/downloads/private_download.h"
#include "services/storage/database_service.h"

QCoro::Task<QStringList> clearPreviousUserChanges(DataProvider* data,
                                                  std::optional<DataOwner> owner,
                                                  bool keepCachedRecords) {
  // The files are named by the records, so their paths are read before anything goes.
  const QStringList files = data->pendingFilesOf(owner);
  // The diary boxes first: their keyring step is what can refuse, and then nothing else has gone.
  if (!keepCachedRecords || data->pendingChangesCount(owner) > 0)
    co_await data->clearAllData(owner);
  // Every other subsystem's queue (each failure is logged there), then the files; a file that
  // stays is answered, not thrown: its record is gone, so it is never sent.
  account_lifecycle::clearAll(owner);
  // The files opened from the server are the owner's too, and so are the QR games' copies.
  clearPrivateDownloads();
  DatabaseService::clearQrCaches();
  QStringList failed;
  for (const QString& path : files) {
    try {
      co_await deletePendingAttachmentFile(path);
    } catch (const std::exception&) {
      failed << path;
    }
  }
  co_return failed;
}

int allPendingChangesCount(const DataProvider* data, const std::optional<DataOwner>& owner) {
  return (data ? data->pendingChangesCount(owner) : 0) + account_lifecycle::countWaiting(owner);
}

int allClearedItemsCount(const DataProvider* data, const std::optional<DataOwner>& owner) {
  return (data ? data->pendingChangesCount(owner) : 0) + account_lifecycle::countAll(owner);
}

AccountItemCounts allClearedItemCounts(const DataProvider* data,
                                       const std::optional<DataOwner>& owner) {
  AccountItemCounts counts = account_lifecycle::countKinds(owner);
  if (data) counts.changes += data->pendingChangesCount(owner);
  return counts;
}

QCoro::Task<AccountExitResult> leaveAccount(AccountExit exit) {
  AccountExitResult result;
  // At a user switch the work that runs is the account signed in now, whose items are not asked
  // about (the previous owner's are held back from every send until the answer): it runs on, and
  // the question is up before anything waits.
  const bool ownWork = !exit.owner.has_value();
  // Nothing of the account runs on while it is counted and asked about: a send loop cannot take
  // an item the clear deletes. Paused only, so that a declined exit goes on as before (tracking
  // with its open trail).
  if (ownWork) co_await account_lifecycle::pauseAll();
  result.counts = allClearedItemCounts(exit.data, exit.owner);
  result.count = result.counts.total();
  if (exit.ask) {
    QCoro::Task<AccountExitAnswer> asking = exit.ask(result.counts);
    result.answer = co_await std::move(asking);
  } else {
    result.answer = AccountExitAnswer::clear;
  }
  if (result.answer == AccountExitAnswer::keep && !exit.signOutKeeping)
    result.answer = AccountExitAnswer::cancel;
  if (result.answer == AccountExitAnswer::cancel) {
    if (ownWork) account_lifecycle::resume();
    co_return result;
  }
  std::exception_ptr failure;
  try {
    // Going on: what only paused stops now (the open trail is finished, kept for its owner or
    // deleted with the rest).
    if (ownWork) co_await account_lifecycle::stopAll();
    if (result.answer == AccountExitAnswer::keep) {
      co_await exit.signOutKeeping();
      co_return result;
    }
    if (exit.data) {
      const bool keepCached = exit.keepsCachedRecords && exit.keepsCachedRecords(result.counts);
      result.failedFiles = co_await clearPreviousUserChanges(exit.data, exit.owner, keepCached);
    } else {
      account_lifecycle::clearAll(exit.owner);
    }
    if (exit.signOut) {
      co_await exit.signOut();
      co_return result;
    }
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (ownWork) account_lifecycle::resume();
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<bool> changeServerConfirmed(ServerChangeParts parts, ServerChangeQuestion question,
                                        ServerChangeConfirmation confirm,
                                        std::function<void()> beforeForgetting) {
  AccountExit exit;
  exit.data = parts.data.data();
  exit.ask = [question,
              confirm](const AccountItemCounts& queued) -> QCoro::Task<AccountExitAnswer> {
    if (question == ServerChangeQuestion::whenQueued && queued.total() <= 0)
      co_return AccountExitAnswer::clear;
    QCoro::Task<bool> asking = confirm(queued);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed ? AccountExitAnswer::clear : AccountExitAnswer::cancel;
  };
  // The old server's queue and cache must never reach the next one. They go first: a clearing
  // that fails has deleted nothing, and the user is then still signed in, everything as it was.
  // Signing out properly then ends the session on the old server and the signed-in state with it.
  exit.signOut = [parts]() -> QCoro::Task<void> {
    if (parts.health) co_await parts.health->clearLocalData();
    if (parts.auth && parts.auth->isAuthenticated()) co_await parts.auth->logout();
  };
  if (!parts.settings) co_return false;
  const AccountExitResult left = co_await leaveAccount(std::move(exit));
  if (left.answer != AccountExitAnswer::clear || !parts.settings) co_return false;
  if (beforeForgetting) beforeForgetting();
  co_await parts.settings->changeServer(parts.authService);
  co_return true;
}
