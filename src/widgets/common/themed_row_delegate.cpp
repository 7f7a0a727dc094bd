/*
 * Paints the shared frame of a list row: it fills the background, tinted unless the rows are
 * cards, then hands the padded rectangle to the subclass's paintRow between a save and a restore
 * of the painter.
 */
#include "widgets/common/themed_row_delegate.h"

#include <QPainter>

#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

ThemedRowDelegate::ThemedRowDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), _rowHeight(rowHeight) {}

void ThemedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(option.rect,
                    _tintsCards ? colors.surface : tinted(colors.surface, option, colors));
  const QRect content = option.rect.adjusted(kSidePadding, 0, -kSidePadding, 0);
  paintRow(painter, option, content, index, colors);
  painter->restore();
}

QColor ThemedRowDelegate::tinted(const QColor& fill, const QStyleOptionViewItem& option,
                                 const ColorScheme& colors) {
  // The tints stack: a row both hovered and focused takes 8 % and then 12 % of onSurface, about 19
  // % in all (1 - 0.92 × 0.88).
  QColor color = fill;
  if (option.state & QStyle::State_MouseOver) color = Theme::blend(color, colors.onSurface, 0.08);
  if (option.state & QStyle::State_HasFocus) color = Theme::blend(color, colors.onSurface, 0.12);
  return color;
}

QSize ThemedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return listRowHint(option, _rowHeight);
}
