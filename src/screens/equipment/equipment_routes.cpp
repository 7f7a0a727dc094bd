#include "screens/equipment/equipment_routes.h"

#include "app/app_provider_registry.h"
#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> equipmentRoutes() {
  return {
      AppRoute{QStringLiteral("equipment"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("EquipmentGroupsScreen"));
                 }
                 return new EquipmentGroupsScreen(EquipmentGroupsScreen::Services::fromRegistry());
               },
               {}},
      AppRoute{QStringLiteral("barcode"),
               [](const RouteState& state) -> QWidget* {
                 const std::optional<QString> code = state.queryParam(QStringLiteral("code"));
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(
                       QStringLiteral("EquipmentBarcodeSearchScreen"),
                       {{QStringLiteral("code"), code.value_or(QStringLiteral("none"))}});
                 }
                 return new EquipmentBarcodeSearchScreen(
                     EquipmentBarcodeSearchScreen::Services::fromRegistry(), code);
               },
               {}},
  };
}

namespace {

// Opens the first group, then its first item; false when either is not there.
bool openFirstEquipmentItem(QWidget* page) {
  using namespace render_steps;
  if (!activateRow(page, 0)) return false;
  wait(800);
  QWidget* window = page->window();
  return activateRow(window->findChild<QWidget*>(QStringLiteral("EquipmentGroupDetailScreen")),
                     0) ||
         activateRow(window, 0);
}

}  // namespace

QList<RenderEntry> equipmentRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("equipment-group"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return activateRow(page, 0); }},
      RenderEntry{QStringLiteral("equipment-item"),
                  QStringLiteral("/home/equipment"),
                  RenderAccount::leader,
                  {},
                  openFirstEquipmentItem},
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
                    if (!openFirstEquipmentItem(page)) return false;
                    wait(800);
                    return clickButton(page->window(), QStringLiteral("Půjčit"));
                  },
                  RenderCoverage::sheet},
  };
}
