/*
 * Opens equipment pages on the navigator found from the calling widget. Each push looks the
 * navigator up first and gives up quietly without one. The pages that take their services from the
 * registry also need its instance, while the photo viewer does not. Only the item detail is
 * awaited, so that its caller learns whether something changed.
 */
#include "screens/equipment/equipment_navigation.h"

#include "config/media_request.h"
#include "config/outside_address.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_barcode_search_screen.h"
#include "screens/equipment/equipment_group_detail_screen.h"
#include "screens/equipment/equipment_item_detail_screen.h"
#include "widgets/common/fullscreen_image_page.h"

AppNavigator* equipmentNavigatorOf(QWidget* widget) {
  // The walk starts at the widget itself. A null widget skips the loop and gets the application's
  // navigator.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return appNavigatorKey();
}

void pushEquipmentGroupDetail(QWidget* from, const EquipmentGroup& group,
                              std::optional<qint64> locationId) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  // Tested before the page is built, so fromRegistry runs only when a registry exists.
  if (!navigator || !AppProviderRegistry::instance()) return;
  navigator->push(new EquipmentGroupDetailScreen(
      EquipmentGroupDetailScreen::Services::fromRegistry(), group, locationId));
}

void pushEquipmentBarcodeSearch(QWidget* from, const QString& code) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  if (!navigator || !AppProviderRegistry::instance()) return;
  navigator->push(new EquipmentBarcodeSearchScreen(
      EquipmentBarcodeSearchScreen::Services::fromRegistry(), code));
}

void pushEquipmentPhoto(QWidget* from, const QString& path, const std::optional<QString>& token) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  if (!navigator) return;
  auto* viewer = new FullScreenImagePage(outside_address::equipmentPhoto.read(path, token));
  viewer->setObjectName(QStringLiteral("EquipmentPhotoViewer"));
  navigator->push(viewer);
}

// The item and group are taken by value, so the coroutine keeps its own copies while it waits. The
// raw `from` is used only before the co_await.
QCoro::Task<bool> pushEquipmentItemDetail(QWidget* from, EquipmentItem item, bool canEdit,
                                          EquipmentGroup group) {
  AppNavigator* navigator = equipmentNavigatorOf(from);
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page = new EquipmentItemDetailScreen(EquipmentItemDetailScreen::Services::fromRegistry(),
                                             std::move(item), canEdit, std::move(group));
  // A page that closes without a result gives nullopt, which counts as unchanged.
  const std::optional<bool> changed = co_await pushForResult<bool>(navigator, page);
  co_return changed.value_or(false);
}
