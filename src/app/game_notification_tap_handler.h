#pragma once
// The start-up hook for taps on game notifications. It holds no state. A tap on a game
// notification reaches the game through the push coordinator's tap slot; what this hook adds is the
// platform's side of such taps, and the desktop build has no push transport, so its initialisation
// completes at once.

#include <QCoro/QCoroTask>

class GameNotificationTapHandler {
 public:
  QCoro::Task<void> init();
};
