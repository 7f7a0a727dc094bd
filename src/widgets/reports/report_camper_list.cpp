/*
 * Supplies, filters and paints the rows of a list of campers with ticks. The model is given the
 * rows, the ids with points and the selected ids from outside, and combines them whenever a row is
 * read. A tick goes round in a loop: the delegate turns a click or a key into setData, the model
 * emits `toggled` without changing itself, and the row changes once the owner calls setSelected.
 * The proxy stands between model and view and compares group ids.
 */
#include "widgets/reports/report_camper_list.h"
#include "widgets/common/check_indicator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

// A reset makes views drop their current row and read everything again. Ticks and marks are stored
// by camper id, not by row, so they still fit after the rows are replaced or reordered.
void ReportCamperModel::setCampers(QList<Row> rows) {
  beginResetModel();
  _rows = std::move(rows);
  endResetModel();
}

void ReportCamperModel::_changedAll(const QList<int>& roles) {
  // An empty list has no last row to name in the signal, so nothing is sent.
  if (!_rows.isEmpty()) emit dataChanged(index(0), index(int(_rows.size()) - 1), roles);
}

void ReportCamperModel::setWithPoints(QSet<qint64> withPoints) {
  _withPoints = std::move(withPoints);
  // The subtitle and the flag both depend on this set, so both are announced and the text and its
  // colour change together.
  _changedAll({SubtitleRole, NoPointsRole});
}

void ReportCamperModel::setSelected(QSet<qint64> selected) {
  // An owner that hands back an unchanged selection causes no repaint.
  if (selected == _selected) return;
  _selected = std::move(selected);
  _changedAll({Qt::CheckStateRole});
}

void ReportCamperModel::refreshTexts() { _changedAll({SubtitleRole}); }

int ReportCamperModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a row is asked for its children, and the rows of a flat list have none.
  return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ReportCamperModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const Row& row = _rows[index.row()];
  const bool noPoints = !_withPoints.contains(row.id);
  switch (role) {
    case Qt::DisplayRole:
      return row.name;
    case Qt::AccessibleTextRole:
      // A screen reader gets what the row paints: the name, then for example "Foxes • no events".
      return row.name + QStringLiteral(", ") + data(index, SubtitleRole).toString();
    case SubtitleRole:
      return noPoints ? row.groupName + AppLocalizations::pair(QString::fromUtf8(" • bez událostí"),
                                                               QStringLiteral(" • no events"))
                      : row.groupName;
    case NoPointsRole:
      return noPoints;
    case GroupIdRole:
      return row.groupId;
    case IdRole:
      return row.id;
    case Qt::CheckStateRole:
      return _selected.contains(row.id) ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

bool ReportCamperModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= _rows.size()) return false;
  // Nothing is stored here, and true means only that the request was passed on. A value other than
  // Qt::Checked counts as off.
  emit toggled(_rows[index.row()].id, value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ReportCamperModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void ReportCamperGroupProxy::setGroup(std::optional<qint64> groupId) {
  if (groupId == _group) return;
  _group = groupId;
  invalidateFilter();
}

bool ReportCamperGroupProxy::filterAcceptsRow(int sourceRow,
                                              const QModelIndex& sourceParent) const {
  if (!_group) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return index.data(ReportCamperModel::GroupIdRole).toLongLong() == *_group;
}

ReportCamperDelegate::ReportCamperDelegate(QObject* parent)
    : ThemedRowDelegate(kRowHeight, parent) {}

void ReportCamperDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QRect& rect, const QModelIndex& index,
                                    const ColorScheme& colors) const {
  constexpr int kTick = 20;
  // The box is centred on the row: with the centre at y = 26 it covers 16 to 35.
  const QRect tick(rect.left(), rect.center().y() - kTick / 2, kTick, kTick);
  paintCheckIndicator(painter, tick, index.data(Qt::CheckStateRole).toInt() == Qt::Checked, colors);

  const int left = tick.right() + 16;
  const int width = rect.right() - left;
  const QFont nameFont = Theme::font(TextStyle::BodyLarge);
  const QFont groupFont = Theme::font(TextStyle::BodySmall);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics groupMetrics(groupFont);
  // The two lines are centred as one block. Heights of 24 and 16 make 40, so the name starts 20
  // above the centre and the group follows right below it.
  const int top = rect.center().y() - (nameMetrics.height() + groupMetrics.height()) / 2;
  painter->setFont(nameFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
  painter->setFont(groupFont);
  painter->setPen(index.data(ReportCamperModel::NoPointsRole).toBool() ? colors.outline
                                                                       : colors.onSurfaceVariant);
  painter->drawText(QRect(left, top + nameMetrics.height(), width, groupMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    groupMetrics.elidedText(index.data(ReportCamperModel::SubtitleRole).toString(),
                                            Qt::ElideRight, width));
}

bool ReportCamperDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
  bool toggle = false;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    toggle = key == Qt::Key_Space || key == Qt::Key_Select;
  }
  // Events that flip nothing are reported as not handled, which leaves them to the view.
  if (!toggle) return false;
  const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  // The opposite of the tick shown now is asked for. The model here is the one the view uses; if
  // that is the proxy, it passes the call on to its source.
  return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
