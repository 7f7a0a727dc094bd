#pragma once
// The route of the sound library below "/home".

#include <QList>

#include "navigation/router.h"

// "sound-library"; "?tab=moderation" asks for the moderation tab.
QList<AppRoute> soundLibraryRoutes();
