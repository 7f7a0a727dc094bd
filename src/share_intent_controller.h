#pragma once
// Receives files shared to the application by other programs. The desktop has no share intents.

class ShareIntentController {
 public:
  ShareIntentController() = default;
};
