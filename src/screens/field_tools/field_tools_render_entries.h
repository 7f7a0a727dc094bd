#pragma once
// The render entries of the flashlight, the noise meter and the compass: how the screens tool and
// the layout check show them (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The light on, the Morse tab sending and receiving; the noise meter in each mode, stopped,
// without permission and without a microphone.
QList<RenderEntry> fieldToolsRenderEntries();
