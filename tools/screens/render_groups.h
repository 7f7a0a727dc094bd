#pragma once
// The render entries of the application, and the group (feature) each belongs to: the layout
// check runs each group in a process of its own.

#include <QList>
#include <QString>

#include "navigation/render_entry.h"

// "/home/equipment/barcode" → "equipment", "/home" → "dashboard", "/login" → "auth".
QString renderGroupOf(const RenderEntry& entry);

// The entries whose name or location is one of `wanted` (all when it is empty).
QList<RenderEntry> selectRenderEntries(const QStringList& wanted);
