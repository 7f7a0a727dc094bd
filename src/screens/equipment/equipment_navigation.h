#pragma once
// How the equipment pages open one another: the navigator that shows a page, and the pushes of
// the group detail, the item detail and the photo viewer that every list shares.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

#include "models/equipment/equipment_records.h"

class AppNavigator;

// The nearest navigator above `widget`, else the application's.
AppNavigator* equipmentNavigatorOf(QWidget* widget);

// Pushes the group's detail (filtered to `locationId` when given) on `from`'s navigator.
void pushEquipmentGroupDetail(QWidget* from, const EquipmentGroup& group,
                              std::optional<qint64> locationId = std::nullopt);

// Pushes the barcode search started with `code` on `from`'s navigator.
void pushEquipmentBarcodeSearch(QWidget* from, const QString& code);

// Pushes the black full-screen viewer of the picture at the media `path` on `from`'s navigator:
// requested with the bearer header when `token` is known (and only at the current server).
void pushEquipmentPhoto(QWidget* from, const QString& path, const std::optional<QString>& token);

// Pushes the item's detail and waits for it: true when something was changed there.
QCoro::Task<bool> pushEquipmentItemDetail(QWidget* from, EquipmentItem item, bool canEdit,
                                          EquipmentGroup group);
