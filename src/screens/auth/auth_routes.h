#pragma once
// The routes of signing in: the server selection, the sign-in and the second factor at the top, the
// approval of another device's sign-in below "/home", and the organisers' QR login codes below the
// management of the QR games.

#include <QList>

#include "navigation/router.h"

// "/server-selection", "/login" and "/mfa-verify".
QList<AppRoute> authRoutes();
// "login-approve-scan" below "/home".
QList<AppRoute> authHomeRoutes();
// "login-codes" below "/home/games/qr/manage".
AppRoute qrLoginCodesRoute();
