#pragma once
// How a multiplayer widget opens a page: the location of its route, with the session (or nothing)
// as the extra. The screen that makes the widget hands it one; in the application, the router's
// push.

#include <QString>
#include <any>
#include <functional>

using GamePagePush = std::function<void(const QString& location, std::any extra)>;
