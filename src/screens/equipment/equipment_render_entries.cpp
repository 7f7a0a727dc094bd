#include "screens/equipment/equipment_render_entries.h"

#include <QPushButton>
#include <QTabWidget>

#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "screens/equipment/equipment_routes.h"
#include "screens/placeholder_screen.h"

namespace {

// The group's detail, then the detail of its `row`-th item.
bool openEquipmentItemForRender(QWidget* page, int row) {
  using namespace render_steps;
  if (!activateRow(page, 0)) return false;
  wait(800);
  QWidget* window = page->window();
  return activateRow(window->findChild<QWidget*>(QStringLiteral("EquipmentGroupDetailScreen")),
                     row) ||
         activateRow(window, row);
}

// The attachments section of the `row`-th item's detail.
bool openEquipmentAttachments(QWidget* page, int row) {
  using namespace render_steps;
  if (!openEquipmentItemForRender(page, row)) return false;
  wait(800);
  auto* item = page->window()->findChild<EquipmentItemDetailScreen*>();
  if (!item) return false;
  // The wide layout's section row, or the narrow one's tab.
  if (auto* section = item->findChild<QPushButton*>(QStringLiteral("section_2"));
      section && section->isVisible()) {
    section->click();
  } else {
    item->tabs()->setCurrentIndex(2);
  }
  wait(400);
  return true;
}

}  // namespace

QList<RenderEntry> equipmentRenderEntries() {
  using namespace render_steps;
  return {
      // A code found on an item and on a place: both headings, a row of each kind.
      RenderEntry{QStringLiteral("barcode"), QStringLiteral("/home/barcode?code=EQ-15")},
      RenderEntry{QStringLiteral("equipment-group"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return activateRow(page, 0); }},
      RenderEntry{QStringLiteral("equipment-item"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return openEquipmentItemForRender(page, 0); }},
      // The drill: its main photo on the card, its pictures in the attachments section.
      RenderEntry{QStringLiteral("equipment-item-photos"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return openEquipmentAttachments(page, 1); },
                  RenderCoverage::sheet},
      // The tent has no attachments: the empty view, with the button that adds the first.
      RenderEntry{QStringLiteral("equipment-item-no-attachments"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return openEquipmentAttachments(page, 0); },
                  RenderCoverage::sheet},
      // The main photo opened full size.
      RenderEntry{QStringLiteral("equipment-photo"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!openEquipmentItemForRender(page, 1)) return false;
                    wait(800);
                    if (!clickFirstOf(page->window(), "EquipmentMainPhoto")) return false;
                    wait(600);
                    return true;
                  },
                  RenderCoverage::sheet},
      // The group's add-item form and the item's loan form, from their main buttons.
      RenderEntry{QStringLiteral("equipment-group-add"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!activateRow(page, 0)) return false;
                    wait(800);
                    return clickButton(page->window(), QStringLiteral("Přidat položku"));
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("equipment-item-loan"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!openEquipmentItemForRender(page, 0)) return false;
                    wait(800);
                    return clickButton(page->window(), QStringLiteral("Půjčit"));
                  },
                  RenderCoverage::sheet},
  };
}
