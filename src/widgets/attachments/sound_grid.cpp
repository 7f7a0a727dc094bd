/*
 * Shows sounds as a grid of painted cells. The model holds the rows and the set of highlighted
 * ids, and answers the delegate through roles; a change of the set makes the view repaint, and the
 * delegate then asks each painted cell whether it is highlighted. The view computes the cell size
 * from its viewport on every resize, and the delegate reports that same size as its hint, so
 * layout and painting agree.
 */
#include "widgets/attachments/sound_grid.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "widgets/common/theme.h"

void SoundGridModel::setHighlighted(const QString& id) {
  setHighlighted(id.isEmpty() ? QSet<QString>() : QSet<QString>{id});
}

void SoundGridModel::setHighlighted(const QSet<QString>& ids) {
  if (ids == _highlighted) return;
  _highlighted = ids;
  // The whole range is announced because both the old and the new ids may sit in any row; an empty
  // model has no valid index to announce.
  if (!rows().isEmpty()) emit dataChanged(index(0), index(int(rows().size()) - 1));
}

QVariant SoundGridModel::data(const QModelIndex& index, int role) const {
  const SoundEntry* found = rowOf(index);
  if (!found) return {};
  const SoundEntry& sound = *found;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return sound.nameCs;
    case IdRole:
      return sound.id;
    case EmojiRole:
      return sound.emoji;
    case HighlightedRole:
      return _highlighted.contains(sound.id);
    default:
      return {};
  }
}

void SoundGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  const bool highlighted = index.data(SoundGridModel::HighlightedRole).toBool();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The 4 pixel inset on each side leaves an 8 pixel gap between neighbouring cells.
  const QRectF cell = QRectF(option.rect).adjusted(4, 4, -4, -4);
  QPainterPath shape;
  shape.addRoundedRect(cell, 12, 12);
  painter->fillPath(shape, highlighted ? colors.primaryContainer : colors.surfaceContainerHighest);
  if (highlighted) {
    painter->setPen(QPen(colors.primary, 2));
    painter->drawPath(shape);
  }
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(colors.outline, 1, Qt::DashLine));
    painter->drawPath(shape);
  }
  QFont emojiFont = option.font;
  emojiFont.setPointSize(28);
  painter->setFont(emojiFont);
  painter->setPen(colors.onSurface);
  const QRectF emojiRect(cell.left(), cell.top() + 4, cell.width(), cell.height() * 0.55);
  painter->drawText(emojiRect, Qt::AlignCenter, index.data(SoundGridModel::EmojiRole).toString());
  QFont nameFont = option.font;
  nameFont.setPointSize(11);
  nameFont.setBold(highlighted);
  painter->setFont(nameFont);
  const QRectF nameRect(cell.left() + 4, emojiRect.bottom(), cell.width() - 8,
                        cell.bottom() - emojiRect.bottom() - 2);
  const QFontMetrics metrics(nameFont);
  // Two lines at most, the second cut with an ellipsis.
  const QString name = index.data(Qt::DisplayRole).toString();
  // The budget is two line widths less 8 pixels, as word wrap can leave the end of the first line
  // unused. A grid cell 100 wide has a name area of 84, so the name is cut at 160.
  const QString shown = metrics.elidedText(name, Qt::ElideRight, int(nameRect.width()) * 2 - 8);
  painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
  painter->restore();
}

QSize SoundGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (const auto* view = qobject_cast<const QListView*>(option.widget)) return view->gridSize();
  return {90, 100};
}

SoundGridView::SoundGridView(QWidget* parent) : QListView(parent) {
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setWrapping(true);
  // Selection is off because the highlight comes from the model alone.
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  // The view does not own its delegate, so the parent is what deletes it.
  setItemDelegate(new SoundGridDelegate(this));
  updateGrid();
}

void SoundGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  updateGrid();
}

void SoundGridView::updateGrid() {
  // Taking one pixel off keeps four cells narrower than the viewport, so the fourth does not wrap:
  // 401 gives cells 100 wide and 111 high. The minimum of 40 keeps the grid size from being empty,
  // which would turn the grid layout off.
  const int width = std::max(40, viewport()->width() - 1) / 4;
  setGridSize(QSize(width, int(width / 0.9)));
}
