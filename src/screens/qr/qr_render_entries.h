#pragma once
// The render entries of the QR games, their management and the QR log: how the screens tool and the
// layout check show them (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> qrRenderEntries();
