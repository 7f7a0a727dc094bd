#pragma once
// The chat's routes below "/home".

#include <QList>

#include "navigation/router.h"

// "chat" (the rooms) and its child ":room" (a conversation; the extra map's "title" is shown).
QList<AppRoute> chatRoutes();
