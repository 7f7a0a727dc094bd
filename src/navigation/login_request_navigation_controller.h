#pragma once
// Sign-in requests from other devices, confirmed here by number matching: the device signing in
// shows one number, this application offers several, and the user picks the same one.
//
// A request that arrives while no screen exists waits in one pending slot (a newer request
// replaces it) until the sign-in lifecycle shows it after a fresh sign-in.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "services/api/api_service.h"
#include "services/auth/login_request_payload.h"

class AppLocalizations;

struct LoginRequest {
  QString challenge;
  QList<int> numbers;
  bool operator==(const LoginRequest&) const = default;
};

// Without a navigator: parks the request and returns. With fewer than two numbers: nothing.
// Otherwise shows the number dialog (a tap outside does not close it); a chosen number is sent to
// the server and the outcome shown in a snack bar; Cancel sends nothing. Completes when the dialog
// has closed and the outcome is shown. Never fails.
QCoro::Task<void> showLoginNumberDialog(QString challenge, QList<int> numbers);

// When a request is pending: empties the slot and shows it after the next frame; otherwise nothing.
void showPendingLoginRequestAfterFrameIfAny();
// The request waiting in the slot, if any.
std::optional<LoginRequest> pendingLoginRequest();

// The text the snack bar shows for an outcome, in the language of `l10n`.
QString loginRespondMessage(const AppLocalizations& l10n, PushRespondResult result);
