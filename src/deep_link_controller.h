#pragma once
// Turns links opened from outside ("orvik://…", the server's web links) into routes.

class DeepLinkController {
 public:
  DeepLinkController() = default;
};
