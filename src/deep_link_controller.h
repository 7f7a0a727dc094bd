#pragma once
// Turns links opened from outside ("orvik://…", the server's web links) into routes.
//
// A link that arrives before sign-in (or after a server switch) waits as the pending deep link; the
// router's redirect opens it after the next sign-in.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class DeepLinkController {
 public:
  DeepLinkController() = default;

  // Starts listening for links; completes at once while no link source exists.
  QCoro::Task<void> start() {
    _started = true;
    co_return;
  }
  bool isStarted() const { return _started; }

 private:
  bool _started = false;
};

// The location a link asked for while nobody could open it; consumed by the first redirect after a
// sign-in.
std::optional<QString>& pendingDeepLink();
