/*
 * Lists one render entry: the page at "/home/feed", shown with its control "Akce" clicked, so its
 * menu is open.
 */
#include "screens/feed/feed_render_entries.h"

#include "registry/app_provider_registry.h"
#include "screens/feed/feed_routes.h"
#include "screens/feed/social_feed_screen.h"
#include "screens/placeholder_screen.h"

QList<RenderEntry> feedRenderEntries() {
  return {clickingEntry(QStringLiteral("feed-actions"), QStringLiteral("/home/feed"),
                        QStringLiteral("Akce"))};
}
