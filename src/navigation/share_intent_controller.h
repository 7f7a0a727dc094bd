#pragma once
// Receives files shared to the application by other programs. The desktop has no share intents, so
// starting completes at once.

#include <QCoro/QCoroTask>

class ShareIntentController {
 public:
  ShareIntentController() = default;

  QCoro::Task<void> start() { co_return; }
};
