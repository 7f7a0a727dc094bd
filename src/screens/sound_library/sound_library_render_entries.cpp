/*
 * Lists two entries at the sound library's route; their labels are the same Czech texts that
 * retranslate gives the add and propose buttons of the screen in sound_library_screen.cpp.
 */
#include "screens/sound_library/sound_library_render_entries.h"

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/sound_library/sound_library_routes.h"
#include "screens/sound_library/sound_library_screen.h"

QList<RenderEntry> soundLibraryRenderEntries() {
  return {
      clickingEntry(QStringLiteral("sound-library-add"), QStringLiteral("/home/sound-library"),
                    QStringLiteral("Přidat zvuk")),
      clickingEntry(QStringLiteral("sound-library-propose"), QStringLiteral("/home/sound-library"),
                    QStringLiteral("Navrhnout zvuk")),
  };
}
