#include "login_request_navigation_controller.h"

void showPendingLoginRequestAfterFrameIfAny() {
  // Requests are parked by the push handlers and shown by the number dialog, which come with the
  // sign-in approval; until then the slot stays empty.
}
