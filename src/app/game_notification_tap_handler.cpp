/*
 * Completes without suspending, so a caller that awaits it continues at once.
 */
#include "game_notification_tap_handler.h"

QCoro::Task<void> GameNotificationTapHandler::init() { co_return; }
