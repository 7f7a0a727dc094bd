/*
 * Lets the user search a list of campers and tick some of them. The model owns the ticks as a set
 * of ids, the proxy decides which rows show for the current search text, and the delegate paints a
 * row and turns clicks and keys into a check state change. That change goes through the view's
 * model to setData, which updates the set and then announces it. Because ticks belong to ids and
 * not to visible rows, they survive filtering.
 */
#include "widgets/diary/camper_picker.h"
#include "widgets/common/check_indicator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "widgets/common/theme.h"

bool camperMatchesSearch(const Camper& camper, const QString& needle) {
  if (needle.isEmpty()) return true;
  // Only the camper's side is lowered here, so a needle with a capital letter would match nothing:
  // "nov" finds "Jan Novák", "Nov" does not.
  return camper.fullName().toLower().contains(needle) ||
         camper.sNickname.toLower().contains(needle) ||
         camper.sGroupName.toLower().contains(needle);
}

CamperPickerModel::CamperPickerModel(QList<std::shared_ptr<Camper>> campers, QObject* parent)
    : QAbstractListModel(parent), _campers(std::move(campers)) {}

int CamperPickerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(_campers.size());
}

QVariant CamperPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _campers.size()) return {};
  // Dereferenced without a check, so the list must hold no null pointers.
  const Camper& camper = *_campers[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return camper.fullName();
    case GroupRole:
      return camper.sGroupName;
    case InitialRole:
      return camper.fullName().left(1).toUpper();
    case IdRole:
      return camper.nId;
    case Qt::CheckStateRole:
      return _selected.contains(camper.nId) ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

// Changes one tick. The set is updated before either signal goes out, so a listener that calls
// isSelected already sees the new state.
bool CamperPickerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= _campers.size()) {
    return false;
  }
  const std::shared_ptr<Camper>& camper = _campers[index.row()];
  // Any value other than Checked, including PartiallyChecked, counts as unticking.
  const bool on = value.toInt() == Qt::Checked;
  // Asking for the state the row already has succeeds without signals, so listeners hear about
  // real changes only.
  if (on == _selected.contains(camper->nId)) return true;
  if (on) {
    _selected.insert(camper->nId);
  } else {
    _selected.remove(camper->nId);
  }
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit toggled(camper, on);
  return true;
}

Qt::ItemFlags CamperPickerModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// Replaces the ticks without emitting toggled, so a caller that applies its own selection here is
// not told of it as if the user had clicked. One dataChanged spans all rows; an empty list is
// skipped because it has no first or last index to name.
void CamperPickerModel::setSelectedIds(QSet<qint64> ids) {
  _selected = std::move(ids);
  if (!_campers.isEmpty()) {
    emit dataChanged(index(0), index(int(_campers.size()) - 1), {Qt::CheckStateRole});
  }
}

void CamperSearchProxy::setSearch(const QString& text) {
  // Lowered once here, as camperMatchesSearch expects, rather than for each row that
  // invalidateFilter tests again.
  _needle = text.toLower();
  invalidateFilter();
}

bool CamperSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const auto* model = qobject_cast<const CamperPickerModel*>(sourceModel());
  // The row number is already the source model's, so it indexes the campers directly. With a
  // source of another type the cast gives null and every row is hidden.
  return model && camperMatchesSearch(*model->camperAt(sourceRow), _needle);
}

namespace {
constexpr int kRowHeight = 56;
constexpr int kBadge = 36;
constexpr int kTick = 20;

// Places the tick at the row's end, centred vertically. For a rect 300 wide and 56 high at the
// origin it covers x 279 to 298 and y 17 to 36.
QRect tickRect(const QRect& rect) {
  return QRect(rect.right() - kTick, rect.center().y() - kTick / 2, kTick, kTick);
}
}  // namespace

CamperRowDelegate::CamperRowDelegate(QObject* parent) : ThemedRowDelegate(kRowHeight, parent) {}

void CamperRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QRect& rect, const QModelIndex& index,
                                 const ColorScheme& colors) const {
  const QRect badge(rect.left(), rect.center().y() - kBadge / 2, kBadge, kBadge);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colors.primaryContainer);
  painter->drawEllipse(badge);
  painter->setPen(colors.onPrimaryContainer);
  painter->setFont(Theme::font(TextStyle::TitleMedium));
  painter->drawText(badge, Qt::AlignCenter, index.data(CamperPickerModel::InitialRole).toString());

  const QRect tick = tickRect(rect);
  const int textLeft = badge.right() + 16;
  // The texts fill the space between badge and tick. In a rect 300 wide from 0, the badge ends at
  // 35, so they start at 35 + 16 = 51 and are 279 - 12 - 51 = 216 wide; longer names and groups
  // are elided to that.
  const QRect texts(textLeft, rect.top() + 8, tick.left() - 12 - textLeft, rect.height() - 16);
  const QFont nameFont = Theme::font(TextStyle::BodyLarge);
  const QFont groupFont = Theme::font(TextStyle::BodySmall);
  const QFontMetrics nameMetrics(nameFont);
  painter->setFont(nameFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(texts.left(), texts.top(), texts.width(), nameMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                           texts.width()));
  painter->setFont(groupFont);
  painter->setPen(colors.onSurfaceVariant);
  const QFontMetrics groupMetrics(groupFont);
  painter->drawText(
      QRect(texts.left(), texts.top() + nameMetrics.height(), texts.width(), groupMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      groupMetrics.elidedText(index.data(CamperPickerModel::GroupRole).toString(), Qt::ElideRight,
                              texts.width()));

  paintCheckIndicator(painter, tick, index.data(Qt::CheckStateRole).toInt() == Qt::Checked, colors);
}

// Handles the events itself instead of using the base class, whose check box hit area would not
// match the painted tick. The whole row is the target.
bool CamperRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  bool toggle = false;
  if (event->type() == QEvent::MouseButtonRelease) {
    // Acts on release, and only while the pointer is still over the row, so dragging off before
    // letting go cancels the click.
    toggle = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
             option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    toggle = key == Qt::Key_Space || key == Qt::Key_Select;
  }
  if (!toggle) return false;
  const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  // Asks the model for the opposite of its current state and paints nothing here; the repaint
  // follows from the model's dataChanged.
  return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
