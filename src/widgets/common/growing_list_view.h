#pragma once
// A top-to-bottom list of rows of their own heights that stays cheap as it grows: a row's height is
// asked of its delegate when the row arrives, when its data changes and when the width changes,
// never again for the rows that stayed. (A QListView lays every row out anew at each insertion, so
// a chat room of 10,000 rows measured 10,000 rows for each message that came.)
// A delegate whose heights changed says so with sizeHintChanged (for one row, or for all with an
// invalid index). doItemsLayout measures every row only when the heights known may be stale
// (another model, delegate, width, style or font, a reset, a word for all rows): Qt calls it
// after every word for one row too.
//
// The rows fill the viewport's width (delegates answer listRowHint, widgets/common/list_rows.h) and
// the list scrolls by pixels. Index widgets, selection, the current row, keyboard moves and
// fetchMore work as in any item view.

#include <QAbstractItemView>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <optional>
#include <utility>

class GrowingListView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit GrowingListView(QWidget* parent = nullptr);

  // Roles whose change leaves a row's height as it was (a delivery tick): a change of only these
  // repaints the rows and measures none.
  void setRolesKeepingHeight(QList<int> roles);

  // The height of all rows together, in pixels.
  int contentHeight() const;
  // The width rows are measured and laid out at: the viewport's widest less a scroll bar that may
  // come (listRowWidth), so the bar coming or going measures nothing again.
  int rowWidth() const;

  void setModel(QAbstractItemModel* model) override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;
  void reset() override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  bool viewportEvent(QEvent* event) override;
  QSize viewportSizeHint() const override;

 protected slots:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  int _rowCount() const;
  // Follows the delegate's word that one row's height changed (it measures that row only).
  void _watchDelegate() const;
  void _onSizeHintChanged(const QModelIndex& index);
  // Measures every row when the rows known here are not the model's (before the first layout,
  // after a reset or a change this view was not told of in detail).
  void _ensureMeasured() const;
  void _measureAll() const;
  int _measure(int row) const;
  int _measure(int row, const QStyleOptionViewItem& option) const;
  // The options a row is measured with, at the measured width.
  QStyleOptionViewItem _measureOption() const;
  // Recomputes the tops of the rows from `row` on.
  void _retop(int row) const;
  // Takes rows announced as going out of the heights once the model has let them go (anything
  // asking for a rectangle in between sees the model's rows).
  bool _applyPendingRemoval() const;
  void _onRowsRemoved(const QModelIndex& parent, int start, int end);
  void _onLayoutChanged();
  // The row whose band holds the content's `y`, or -1 beyond the rows.
  int _rowAt(int y) const;
  void _setHover(const QModelIndex& index);

  mutable QList<int> _heights;
  mutable QList<int> _tops;  // _tops[i] is row i's top in the content; one more entry: the end
  mutable int _measuredWidth = -1;
  mutable int _rowWidth = -1;  // rowWidth, until the view's size or style changes
  // The rows were reordered or replaced without detail: all are measured at the next need.
  mutable bool _stale = true;
  mutable std::optional<std::pair<int, int>> _pendingRemoval;
  QList<int> _rolesKeepingHeight;
  QPersistentModelIndex _hover;
  mutable QPointer<QAbstractItemDelegate> _watchedDelegate;
};
