#pragma once
// The route tree of the application (see router.h for how routes match).

#include <QList>
#include <QStringList>
#include <any>
#include <optional>

#include "navigation/router.h"

// The five top-level routes with the tree below "/home".
QList<AppRoute> appRoutes();
// The children of "/home".
QList<AppRoute> homeRoutes();
// The path segments of the single-player arcade games below "/home/games", in the router's order.
const QStringList& arcadeGameSegments();

// What the redirect decides on, read from the authentication and settings holders.
struct RedirectFacts {
  bool hasServer = false;
  bool authLoading = false;
  bool authenticated = false;
  bool mfaPending = false;
  // A remembered account is shown while the start-up's check waits for the keyring.
  bool authRestoring = false;

  static RedirectFacts of(const AuthProvider& auth, const SettingsProvider& settings);
};

// Where a location may go instead; none to stay. Consumes the pending deep link when it sends a
// freshly signed-in user on.
std::optional<QString> appRedirect(const RedirectFacts& facts, const RouteState& state);
// Locations that match nothing: links of the application's own scheme are left to the link
// handler, anything else goes home.
void appRouteException(AppRouter& router, const QString& location);

// Every route's full path ("/home/events/:id"), parents first.
QStringList appRoutePaths();
// Whether `location` (its query aside) is one of the route `path`'s: each ":name" segment takes any
// one segment.
bool routeMatchesLocation(const QString& path, const QString& location);
