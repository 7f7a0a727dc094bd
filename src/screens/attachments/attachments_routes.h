#pragma once
// The route of the attachment gallery below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "attachments".
QList<AppRoute> attachmentsRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> attachmentsRenderEntries();
