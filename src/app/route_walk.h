#pragma once
// A walk over every route of the route table in the real executable, for the end-to-end test that
// starts the built client against the built stand-in server. Only orvik_walk, the client built
// with the walk, has it (the shipped executable is built without this file and without the render
// entries the walk takes its locations from); it runs only when ORVIK_ROUTE_WALK names a server.
//
//   ORVIK_ROUTE_WALK           the server's origin ("http://127.0.0.1:<port>"); every outside
//                              map service is pointed at it as well
//   ORVIK_ROUTE_WALK_USER      the user to sign in as
//   ORVIK_ROUTE_WALK_PASSWORD  the user's password
//   ORVIK_ROUTE_WALK_PREFIX    only the routes whose path begins with it (all when unset)
//
// The walk chooses the server, signs in (a second factor's code is asked for on the standard
// output and read as one line from the standard input: the stand-in prints the codes it mails),
// opens every route below "/home" once (the games catalogue's every section too), and reports each
// step on the standard output as a line beginning with "walk: ". Each page is given until it comes
// to rest (its first loads done, nothing moving); a page that is a stand-in of a screen still to
// come, or whose first load failed (the no-connection page, an error snack bar), is told ("walk:
// fault …") and fails the walk once every route has been opened. Its last line is "walk: done" (or
// "walk: failed …"); the application then stays open until it is ended.

class MyApp;
class AppContext;

// Whether this run walks (ORVIK_ROUTE_WALK is set).
bool routeWalkAsked();
// Starts the walk in `window` over `context`; both outlive it (the walk stops when the window
// goes).
void startRouteWalk(MyApp* window, AppContext* context);
