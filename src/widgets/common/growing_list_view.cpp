/*
 * Lays out, paints and hit-tests a one-column list from two caches: the height of each row and the
 * running sum of those heights. Model signals and the delegate's word patch the caches in place
 * where the change is known in detail; otherwise the stale flag, or a row count or width that no
 * longer fits, makes _ensureMeasured measure afresh before the next reading. Since readers such as
 * visualRect are const and may trigger this, the caches are mutable. updateGeometries passes the
 * total height on to the scroll bar, whose value in pixels is the offset between content and
 * viewport coordinates.
 */
#include "widgets/common/growing_list_view.h"

#include <QEvent>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "widgets/common/list_rows.h"

namespace {

// The scroll bar's arrow step, as a line of text would scroll.
constexpr int kGrowingListStep = 20;

}  // namespace

GrowingListView::GrowingListView(QWidget* parent) : QAbstractItemView(parent) {
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Makes the viewport receive the hover events viewportEvent follows, with no button held.
  viewport()->setAttribute(Qt::WA_Hover);
}

void GrowingListView::setRolesKeepingHeight(QList<int> roles) {
  _rolesKeepingHeight = std::move(roles);
}

int GrowingListView::contentHeight() const {
  _ensureMeasured();
  return _tops.isEmpty() ? 0 : _tops.last();
}

void GrowingListView::setModel(QAbstractItemModel* model) {
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  // Emptied before the base class takes the model, because it calls back into this view, reset
  // included, while doing so.
  _heights.clear();
  _tops.clear();
  _stale = true;
  _pendingRemoval.reset();
  QAbstractItemView::setModel(model);
  if (model) {
    // The base class has a virtual for rows about to go, but none for rows gone, moved or laid out
    // anew, so these signals are taken here.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GrowingListView::_onRowsRemoved);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GrowingListView::_onLayoutChanged);
    connect(model, &QAbstractItemModel::rowsMoved, this, &GrowingListView::_onLayoutChanged);
  }
}

int GrowingListView::_rowCount() const {
  const QAbstractItemModel* m = model();
  return m ? m->rowCount(rootIndex()) : 0;
}

int GrowingListView::rowWidth() const {
  // A negative width means not known; resize, style and font events set it back to that.
  if (_rowWidth < 0) _rowWidth = listRowWidth(static_cast<const QAbstractScrollArea*>(this));
  return _rowWidth;
}

// Setting a delegate calls no virtual of this view, so the current one is compared at each need.
// The QPointer turns null when a delegate is destroyed, so a dead one is not disconnected, and a
// new one at the same address is still seen as new.
void GrowingListView::_watchDelegate() const {
  QAbstractItemDelegate* delegate = itemDelegate();
  if (delegate == _watchedDelegate) return;
  if (_watchedDelegate) disconnect(_watchedDelegate, nullptr, this, nullptr);
  _watchedDelegate = delegate;
  _stale = true;  // another delegate, other heights
  if (delegate) {
    connect(delegate, &QAbstractItemDelegate::sizeHintChanged, this,
            &GrowingListView::_onSizeHintChanged);
  }
}

void GrowingListView::_onSizeHintChanged(const QModelIndex& index) {
  // One row can be patched only if the caches match the model and the width; otherwise row numbers
  // and heights may not belong together. An invalid index speaks for all rows and takes the same
  // way out.
  if (!index.isValid() || index.parent() != rootIndex() || _stale ||
      _heights.size() != _rowCount() || _measuredWidth != rowWidth()) {
    _stale = true;
    scheduleDelayedItemsLayout();
    return;
  }
  const int row = index.row();
  const int height = _measure(row);
  if (height == _heights[row]) return;
  _heights[row] = height;
  _retop(row);
  updateGeometries();
  viewport()->update();
}

void GrowingListView::_ensureMeasured() const {
  _watchDelegate();
  // Comes before the size check below: a removal just carried out by the model would otherwise
  // look like an unexplained mismatch and cost a full measuring. While the counts still agree, the
  // model has not let the rows go and the removal waits.
  if (_pendingRemoval && _heights.size() != _rowCount()) _applyPendingRemoval();
  if (_stale || _heights.size() != _rowCount() || _measuredWidth != rowWidth()) {
    _measureAll();
  }
}

bool GrowingListView::_applyPendingRemoval() const {
  if (!_pendingRemoval) return false;
  const auto [start, end] = *_pendingRemoval;
  const int removed = end - start + 1;
  // With 10 heights known and rows 3 to 5 announced, the cut is made only once the model has 7
  // rows. If the numbers do not fit, the heights are left alone and their wrong count brings a
  // full measuring.
  if (start < 0 || end >= _heights.size() || _heights.size() - removed != _rowCount()) {
    return false;
  }
  _pendingRemoval.reset();
  _heights.remove(start, removed);
  _retop(start);
  return true;
}

void GrowingListView::_onLayoutChanged() {
  // A reordering keeps the row count, so the size check alone would not notice it.
  _stale = true;
  _pendingRemoval.reset();
}

void GrowingListView::_measureAll() const {
  const int rows = _rowCount();
  // Set before _measureOption, which takes its width from here.
  _measuredWidth = rowWidth();
  // Cleared before the delegates are asked, so that a word for all rows given during the measuring
  // marks the heights stale again.
  _stale = false;
  _pendingRemoval.reset();
  _heights.resize(rows);
  // The view's part of the options is the same for every row: made once, not once a row (it
  // was most of what measuring ten thousand rows cost).
  const QStyleOptionViewItem option = _measureOption();
  for (int row = 0; row < rows; ++row) _heights[row] = _measure(row, option);
  _retop(0);
}

QStyleOptionViewItem GrowingListView::_measureOption() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = QRect(0, 0, _measuredWidth, 0);
  return option;
}

int GrowingListView::_measure(int row) const { return _measure(row, _measureOption()); }

int GrowingListView::_measure(int row, const QStyleOptionViewItem& option) const {
  const QModelIndex index = model()->index(row, 0, rootIndex());
  QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
  if (!delegate) return 0;
  // A negative hint counts as 0. Heights below zero would make the tops descend, and _rowAt's
  // binary search needs them in ascending order.
  return std::max(0, delegate->sizeHint(option, index).height());
}

// Heights 20, 0 and 30 give the tops 0, 20, 20 and 50. The tops above `row` must still be right,
// as the sum goes on from the row before. `row` may equal the number of rows, after the last ones
// were removed: then just the end entry is written.
void GrowingListView::_retop(int row) const {
  _tops.resize(_heights.size() + 1);
  int top = row > 0 ? _tops[row - 1] + _heights[row - 1] : 0;
  for (qsizetype i = row; i < _heights.size(); ++i) {
    _tops[i] = top;
    top += _heights[i];
  }
  _tops[_heights.size()] = top;
}

int GrowingListView::_rowAt(int y) const {
  _ensureMeasured();
  if (_heights.isEmpty() || y < 0 || y >= _tops.last()) return -1;
  // The last top at or above y; rows of no height share their top with the next.
  const auto after = std::upper_bound(_tops.cbegin(), _tops.cend() - 1, y);
  // The search leaves out the end entry. With tops 0, 20, 20 and 50, y 19 gives row 0 and y 20
  // gives row 2, passing over the empty row 1; y 50 was turned away above.
  return static_cast<int>(after - _tops.cbegin()) - 1;
}

QRect GrowingListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) return {};
  _ensureMeasured();
  const int row = index.row();
  if (row < 0 || row >= _heights.size()) return {};
  // Content position less the scroll offset gives viewport coordinates. A row of height 0 yields a
  // rectangle that is not valid, which callers test for.
  return {0, _tops[row] - verticalOffset(), viewport()->width(), _heights[row]};
}

void GrowingListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const QRect rect = visualRect(index);
  if (!rect.isValid()) return;
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  int value = bar->value();
  switch (hint) {
    case EnsureVisible:
      // A row taller than the viewport is aligned by its top, so its beginning is seen.
      if (rect.top() < 0 || rect.height() > height) {
        value += rect.top();
      } else if (rect.bottom() >= height) {
        // QRect's bottom is its last pixel, hence the 1. In a viewport 400 high, a row of 50 at
        // 380 ends at 429, so the list scrolls by 30.
        value += rect.bottom() - height + 1;
      }
      break;
    case PositionAtTop:
      value += rect.top();
      break;
    case PositionAtBottom:
      value += rect.bottom() - height + 1;
      break;
    case PositionAtCenter:
      value += rect.center().y() - height / 2;
      break;
  }
  // No bounds are needed above, as the scroll bar holds the value within its range.
  bar->setValue(value);
}

QModelIndex GrowingListView::indexAt(const QPoint& point) const {
  if (!model() || point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = _rowAt(point.y() + verticalOffset());
  return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

void GrowingListView::doItemsLayout() {
  // Every view lays itself out again after its delegate says a row's height changed (put off to
  // the event loop, with no sender to tell it by); _onSizeHintChanged has measured that row
  // already. So rows are measured here only when the heights known may be stale.
  _watchDelegate();
  if (model()) _ensureMeasured();
  // The base class goes on to updateGeometries, where the new content height reaches the scroll
  // bar.
  QAbstractItemView::doItemsLayout();
}

void GrowingListView::reset() {
  _heights.clear();
  _tops.clear();
  _stale = true;
  _pendingRemoval.reset();
  _hover = QPersistentModelIndex();
  QAbstractItemView::reset();
  scheduleDelayedItemsLayout();
}

QModelIndex GrowingListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = _rowCount();
  if (rows == 0) return {};
  // With no current row, -1 makes a step down land on row 0; a step up is given row 0 outright.
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  int row = current;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row = current < 0 ? 0 : current - 1;
      break;
    case MoveDown:
    case MoveNext:
      row = current + 1;
      break;
    case MovePageUp:
    case MovePageDown: {
      const QRect rect = current < 0 ? QRect() : visualRect(currentIndex());
      const int step = action == MovePageUp ? -viewport()->height() : viewport()->height();
      // The rectangle is in viewport coordinates, so the offset is added back before _rowAt. From
      // a row centred at content y 1000, page down in a viewport of 400 looks for the row at 1400.
      const int y = (rect.isValid() ? rect.center().y() : 0) + verticalOffset() + step;
      _ensureMeasured();
      // _rowAt answers -1 beyond either end, so the upper end is told apart first; what remains is
      // past the last row.
      row = y < 0 ? 0 : (_rowAt(y) < 0 ? rows - 1 : _rowAt(y));
      break;
    }
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int GrowingListView::horizontalOffset() const { return 0; }

int GrowingListView::verticalOffset() const { return verticalScrollBar()->value(); }

bool GrowingListView::isIndexHidden(const QModelIndex&) const { return false; }

void GrowingListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
  if (!selectionModel() || !model()) return;
  const QRect area = rect.normalized();
  int first = _rowAt(area.top() + verticalOffset());
  int last = _rowAt(area.bottom() + verticalOffset());
  if (first < 0 && last < 0) {
    // An empty selection still carries the flags, so one that clears takes effect when no row is
    // touched.
    selectionModel()->select(QItemSelection(), flags);
    return;
  }
  if (first < 0) first = 0;
  // A drag from row 4 into the blank space below selects row 4 to the last row.
  if (last < 0) last = _rowCount() - 1;
  const QItemSelection selection(model()->index(first, 0, rootIndex()),
                                 model()->index(last, 0, rootIndex()));
  selectionModel()->select(selection, flags);
}

QRegion GrowingListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect area = viewport()->rect();
  for (const QItemSelectionRange& range : selection) {
    if (range.parent() != rootIndex()) continue;
    const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
    const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
    // Rows of a range lie one under the other, so its first and last rectangles span the whole
    // band.
    region += top.united(bottom).intersected(area);
  }
  return region;
}

void GrowingListView::paintEvent(QPaintEvent* event) {
  if (!model()) return;
  _ensureMeasured();
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int offset = verticalOffset();
  // Starts at the first row touching the area to repaint, and the loop stops at the first row
  // below it, so the cost follows what is visible and not the length of the list.
  int row = _rowAt(std::max(0, area.top() + offset));
  if (row < 0) return;
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const QModelIndex current = currentIndex();
  const bool focused = hasFocus() || viewport()->hasFocus();
  for (; row < _heights.size() && _tops[row] - offset <= area.bottom(); ++row) {
    if (_heights[row] == 0) continue;
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // A fresh copy for each row, or the selected, focus and hover states of one would carry over
    // to the next.
    QStyleOptionViewItem option = base;
    option.rect = QRect(0, _tops[row] - offset, viewport()->width(), _heights[row]);
    if (selectionModel() && selectionModel()->isSelected(index)) {
      option.state |= QStyle::State_Selected;
    }
    if (focused && index == current) option.state |= QStyle::State_HasFocus;
    if (index == _hover) option.state |= QStyle::State_MouseOver;
    if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index)) {
      delegate->paint(&painter, option, index);
    }
  }
}

void GrowingListView::resizeEvent(QResizeEvent* event) {
  // Forgotten before the base call, so that anything asked for during the resize sees the new
  // width.
  _rowWidth = -1;
  const bool widthChanged = event->oldSize().width() != event->size().width();
  QAbstractItemView::resizeEvent(event);
  // The heights follow the width: measured again once the resizing of this pass is done.
  if (widthChanged) scheduleDelayedItemsLayout();
}

void GrowingListView::changeEvent(QEvent* event) {
  // A style or font of other metrics gives the scroll bar another width.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
    _rowWidth = -1;
    _stale = true;  // and the delegate's texts other heights
    scheduleDelayedItemsLayout();
  }
  QAbstractItemView::changeEvent(event);
}

void GrowingListView::scrollContentsBy(int, int dy) {
  // The region waiting for a repaint has to shift along with the pixels. Scrolling the viewport
  // then moves what is already painted, index widgets included, and leaves the uncovered strip to
  // paintEvent.
  scrollDirtyRegion(0, dy);
  viewport()->scroll(0, dy);
}

void GrowingListView::updateGeometries() {
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(kGrowingListStep);
  bar->setPageStep(std::max(1, height));
  // Content of 1000 in a viewport of 400 scrolls from 0 to 600; content that fits gives an empty
  // range.
  bar->setRange(0, std::max(0, contentHeight() - height));
  horizontalScrollBar()->setRange(0, 0);
  // Called last, because it places editors by visualRect, which depends on the scroll value just
  // bounded.
  QAbstractItemView::updateGeometries();
}

bool GrowingListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      _rowWidth = -1;  // new margins or frame
      break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      _setHover(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      _setHover({});
      break;
    default:
      break;
  }
  return QAbstractItemView::viewportEvent(event);
}

void GrowingListView::_setHover(const QModelIndex& index) {
  if (QModelIndex(_hover) == index) return;
  // Read before _hover changes, so both the row left and the row entered are repainted. If the old
  // row was removed, its persistent index is invalid and so is this rectangle.
  const QRect old = visualRect(_hover);
  _hover = index;
  if (old.isValid()) viewport()->update(old);
  const QRect now = visualRect(index);
  if (now.isValid()) viewport()->update(now);
}

QSize GrowingListView::viewportSizeHint() const { return {viewport()->width(), contentHeight()}; }

void GrowingListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (parent == rootIndex()) {
    const int added = end - start + 1;
    // The old heights can be kept only if they were right before the insertion. With 50 known and
    // 2 rows appended, 50 + 2 matches the model's 52 and two rows are measured; any other count
    // leads to _measureAll.
    const bool known = !_stale && _measuredWidth == rowWidth();
    if (known && _heights.size() == _rowCount()) {
      // Someone asked for a rectangle before this view heard of the rows: they are measured.
    } else if (known && _heights.size() + added == _rowCount() && start >= 0 &&
               start <= _heights.size()) {
      QList<int> heights(added);
      const QStyleOptionViewItem option = _measureOption();
      for (int i = 0; i < added; ++i) heights[i] = _measure(start + i, option);
      // One gap is opened for the whole block, so the heights below shift once and not once a row.
      _heights.insert(start, added, 0);
      std::copy(heights.cbegin(), heights.cend(), _heights.begin() + start);
      _retop(start);
    } else {
      _measureAll();
    }
    updateGeometries();
    // The rows from the first new one down moved or are new.
    const QRect first = visualRect(model()->index(start, 0, rootIndex()));
    viewport()->update(QRect(0, first.top(), viewport()->width(), viewport()->height()));
  }
  QAbstractItemView::rowsInserted(parent, start, end);
}

void GrowingListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  if (parent == rootIndex()) {
    // Measured while the model still has the rows, so that the heights can later be cut instead of
    // asked for again.
    _ensureMeasured();
    _pendingRemoval = std::pair{start, end};
  }
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void GrowingListView::_onRowsRemoved(const QModelIndex& parent, int start, int end) {
  Q_UNUSED(start);
  Q_UNUSED(end);
  if (parent != rootIndex()) return;
  // Does nothing if a reading in between has already made the cut. A removal that did not fit is
  // dropped next, and updateGeometries then finds the wrong count and measures all rows.
  _applyPendingRemoval();
  _pendingRemoval.reset();
  updateGeometries();
  viewport()->update();
}

void GrowingListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
  // An empty role list means that anything may have changed, so it does not count as keeping the
  // height; neither does a list with even one role not named in _rolesKeepingHeight.
  const bool keepsHeight =
      !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [this](int role) {
        return _rolesKeepingHeight.contains(role);
      });
  const bool ours = topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex() &&
                    bottomRight.parent() == rootIndex();
  // Caches already out of step are not patched: the next reading measures all rows anyway.
  if (!keepsHeight && ours && !_stale && _heights.size() == _rowCount() &&
      _measuredWidth == rowWidth()) {
    const int first = std::max(0, topLeft.row());
    const int last = std::min(static_cast<int>(_heights.size()) - 1, bottomRight.row());
    int changedFrom = -1;
    for (int row = first; row <= last; ++row) {
      const int height = _measure(row);
      if (height == _heights[row]) continue;
      _heights[row] = height;
      if (changedFrom < 0) changedFrom = row;
    }
    if (changedFrom >= 0) {
      // Once for the whole range, from the first row that changed: if only row 4 of rows 3 to 5
      // grew, the tops up to row 4 stay.
      _retop(changedFrom);
      updateGeometries();
      viewport()->update();
    }
  }
  if (!ours || topLeft == bottomRight) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  // The base class would ask for the rectangle of every row in the range (a whole room for a
  // read receipt); the band they cover is two look-ups. The rows here have no editors of their
  // own to update.
  const QRect top = visualRect(topLeft);
  // Asked for in column 0, since visualRect has no rectangle for other columns and the range may
  // end in one.
  const QRect bottom = visualRect(model()->index(bottomRight.row(), 0, rootIndex()));
  if (top.isValid() && bottom.isValid()) {
    viewport()->update(top.united(bottom).intersected(viewport()->rect()));
  }
}
