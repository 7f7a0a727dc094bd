// The equipment detail's card rows: a hovered or focused row tints its card, never a band wider
// than the card.

#include "widgets/equipment/equipment_detail_rows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

QImage paintedRow(QStyle::State state) {
  EquipmentDetailRowsModel model;
  EquipmentDetailRow row;
  row.icon = QStringLiteral("build");
  row.title = QStringLiteral("Stan");
  model.setRows({row, row});  // the first: the last row's card leaves room below it
  QListView view;
  EquipmentThumbnails thumbnails(&view);
  EquipmentDetailRowDelegate delegate(&thumbnails);
  QImage image(400, 72, QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  QStyleOptionViewItem option;
  option.rect = image.rect();
  option.state = QStyle::State_Enabled | state;
  QPainter painter(&image);
  delegate.paint(&painter, option, model.index(0));
  return image;
}

}  // namespace

TEST(EquipmentDetailRows, AHoveredOrFocusedRowTintsItsCardNotABandBesideIt) {
  const ColorScheme& colors = Theme::instance().colors();
  const QImage plain = paintedRow({});
  for (const QStyle::State state : {QStyle::State_MouseOver, QStyle::State_HasFocus}) {
    SCOPED_TRACE(int(state));
    const QImage tinted = paintedRow(state);
    // Beside the card (its side padding) the list's surface stays as it is.
    EXPECT_EQ(tinted.pixel(4, 36), colors.surface.rgb());
    // Inside the card, right of its texts: the tint.
    EXPECT_NE(tinted.pixel(360, 36), plain.pixel(360, 36));
    EXPECT_NE(tinted.pixel(360, 36), colors.surface.rgb());
  }
}
