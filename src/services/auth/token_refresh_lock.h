#pragma once
// The lock file that makes token refreshes of several processes sharing the same tokens take turns.
//
// Holding the lock means having created "token_refresh.lock" (exclusively); releasing means
// deleting it. A lock file last modified longer ago than the staleness limit is taken for abandoned
// and deleted. While another holder's fresh file exists the file is tried again every poll
// interval, until the give-up time after the first try; then the refresh goes on without the lock.
// A lock that cannot be created for any other reason (no directory, no rights) does not delay the
// refresh at all.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

class TokenRefreshLock {
 public:
  struct Timing {
    std::chrono::milliseconds staleAfter{30000};
    std::chrono::milliseconds pollInterval{200};
    std::chrono::milliseconds giveUpAfter{30000};
  };

  static constexpr const char* kFileName = "token_refresh.lock";

  // The path of the held lock file, or none when the refresh goes on without it. Never fails.
  // `directory` empty: the application support directory.
  static QCoro::Task<std::optional<QString>> acquire(QString directory, Timing timing);
  // Deletes the lock file; a failure is ignored.
  static void release(const QString& path);
};
