/*
 * Maps the route names to functions that build a fresh screen on each call. Both builders look for
 * the registry when the route is opened, not when the list is made, and fall back to a placeholder
 * named after the real screen.
 */
#include "screens/equipment/equipment_routes.h"

#include <QPushButton>
#include <QTabWidget>

#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_groups_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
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
                 // Read before the registry test because both branches use it. The placeholder
                 // shows a missing code as "none", while the real screen receives the optional
                 // itself.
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
