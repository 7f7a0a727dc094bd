#pragma once
// The render entries of the whole route table, for the screens tool, the layout check and the walk
// of the real binaries (none of them is part of the shipped client).

#include <QList>
#include <QStringList>

#include "navigation/render_entry.h"

// Every route's render entries: one for each route without parameters (a location alone shows
// it), and those the features list beside their routes (the extras their openers pass, what their
// pages open). Names are unique.
QList<RenderEntry> appRenderEntries();
// The routes' paths ("/home/events/:id") that no entry shows.
QStringList routesWithoutRenderEntry(const QList<RenderEntry>& entries);
