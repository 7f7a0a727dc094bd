/*
 * Supplies two render entries that both start at /home/attachments: the first uses the leader
 * account and activates row 0 of the gallery, the second is built by clickingEntry with the Czech
 * label of the upload button.
 */
#include "screens/attachments/attachments_render_entries.h"

#include "registry/app_provider_registry.h"
#include "screens/attachments/attachments_routes.h"
#include "screens/attachments/attachments_screen.h"
#include "screens/placeholder_screen.h"

QList<RenderEntry> attachmentsRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("attachments-detail"),
                  QStringLiteral("/home/attachments"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return activateRow(page, 0); }},
      clickingEntry(QStringLiteral("attachments-upload"), QStringLiteral("/home/attachments"),
                    QStringLiteral("Nahrát přílohu")),
  };
}
