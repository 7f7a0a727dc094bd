#pragma once
// The lock file that makes token refreshes of several processes sharing the same tokens take turns.
//
// Holding the lock means having created "token_refresh.lock" (exclusively); releasing means
// deleting it. A lock file last modified longer ago than the staleness limit is taken for abandoned
// and deleted. While another holder's fresh file exists the file is tried again every poll
// interval, until the give-up time after the first try; then the refresh goes on without the lock.
// A lock that cannot be created for any other reason (no directory, no rights) does not delay the
// refresh at all.
//
// The holder writes a mark of its own into the file and touches the file while it holds it, so a
// refresh that waits long for the server is never taken for abandoned; it deletes the file only
// while it still holds its own mark, never a lock that another process took after this one was
// deemed stale.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QTimer;

class TokenRefreshLock {
 public:
  struct Timing {
    std::chrono::milliseconds staleAfter{30000};
    std::chrono::milliseconds pollInterval{200};
    std::chrono::milliseconds giveUpAfter{30000};
  };

  static constexpr const char* kFileName = "token_refresh.lock";

  // A lock taken: its file and the holder's mark in it. Copies share one toucher, which runs
  // (every third of the staleness limit) until release.
  struct Held {
    QString path;
    QByteArray mark;
    std::shared_ptr<QTimer> toucher;
  };

  // The held lock, or none when the refresh goes on without it. Never fails.
  // `directory` empty: the application support directory.
  static QCoro::Task<std::optional<Held>> acquire(QString directory, Timing timing);
  // Stops touching and deletes the lock file if it still holds this holder's mark; a failure is
  // ignored.
  static void release(const Held& held);
};
