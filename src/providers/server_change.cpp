#include "providers/server_change.h"

#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/settings_provider.h"
#include "services/diary/pending_changes_service.h"
#include "services/downloads/private_download.h"
#include "services/storage/database_service.h"

QCoro::Task<QStringList> clearPreviousUserChanges(DataProvider* data,
                                                  std::optional<DataOwner> owner) {
  // The files are named by the records, so their paths are read before anything goes.
  const QStringList files = data->pendingFilesOf(owner);
  // The diary boxes first: their keyring step is what can refuse, and then nothing else has gone.
  co_await data->clearAllData(owner);
  // Every other subsystem's queue (each failure is logged there), then the files; a file that
  // stays is answered, not thrown: its record is gone, so it is never sent.
  clearRegisteredPendingQueues(owner);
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
  return (data ? data->pendingChangesCount(owner) : 0) + countRegisteredPendingChanges(owner);
}

QCoro::Task<bool> changeServerConfirmed(ServerChangeParts parts, ServerChangeQuestion question,
                                        ServerChangeConfirmation confirm,
                                        std::function<void()> beforeForgetting) {
  const int queued = allPendingChangesCount(parts.data.data());
  if (question == ServerChangeQuestion::always || queued > 0) {
    QCoro::Task<bool> asking = confirm(queued);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) co_return false;
  }
  if (!parts.settings) co_return false;
  // The old server's queue and cache must never reach the next one. They go first: a clearing
  // that fails has deleted nothing, and the user is then still signed in, everything as it was.
  if (parts.data) co_await clearPreviousUserChanges(parts.data.data());
  if (parts.health) co_await parts.health->clearLocalData();
  if (!parts.settings) co_return false;
  // Signing out properly ends the session on the old server and the signed-in state with it.
  if (parts.auth && parts.auth->isAuthenticated()) co_await parts.auth->logout();
  if (!parts.settings) co_return false;
  if (beforeForgetting) beforeForgetting();
  co_await parts.settings->changeServer(parts.authService);
  co_return true;
}
