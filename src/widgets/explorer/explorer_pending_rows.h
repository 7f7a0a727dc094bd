#pragma once
// The explorer's records that wait to be sent, as rows of a list: the unsynced cells, newest first,
// then the unsynced revisits, newest first, then the finished unsynced trails. A row: the travel
// mode's icon (a runner, a car, else a walker; a trail's route icon), the cell index in a monospace
// font, under it "<d.M. HH:mm:ss> · <mode>" and " · <n> kroků" when steps were counted, and at the
// end an upload icon for a cell or a trail, a refresh icon for a revisit. The pending-changes
// screen and the explorer's pending-records page show them.

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "widgets/common/growing_list_view.h"
#include "widgets/common/row_list_model.h"

struct ExplorerPendingRow {
  bool revisit = false;
  QString h3Index;
  QDateTime at;  // explored or visited (a trail: ended), local time
  QString travelMode;
  std::optional<qint64> steps;
  // A finished trail instead of a cell: "Trasa" over "<d.M. HH:mm:ss> · <n> bodů".
  bool trail = false;
  int points = 0;
};

namespace explorer_pending_rows {
enum Role {
  RowRole = Qt::UserRole + 1,  // ExplorerPendingRow
  SubtitleRole,                // the second line's text
};
// The cells, newest first, then the revisits, newest first, then the trails, newest first.
QList<ExplorerPendingRow> ordered(QList<ExplorerPendingRow> cells,
                                  QList<ExplorerPendingRow> revisits,
                                  QList<ExplorerPendingRow> trails = {});
}  // namespace explorer_pending_rows

Q_DECLARE_METATYPE(ExplorerPendingRow)

class ExplorerPendingModel : public RowListModel<ExplorerPendingRow> {
  Q_OBJECT
 public:
  // `modeLabel` names a travel mode in the shown language.
  explicit ExplorerPendingModel(std::function<QString(const QString&)> modeLabel,
                                QObject* parent = nullptr);
  QString subtitle(const ExplorerPendingRow& row) const;

  // DisplayRole: the cell index ("Trasa" for a trail).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::function<QString(const QString&)> _modeLabel;
};

class ExplorerPendingRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kRowHeight = 52;
  // "directions_run", "directions_car" or "directions_walk".
  static QString modeIcon(const QString& mode);
  // Amber for a run, indigo for a vehicle, green for walking.
  static QColor modeColor(const QString& mode);

  // The explorer's own page: the modes in their colours, the index at 13 px and a small orange
  // upload icon on every row, cell or revisit, since each waits to be sent.
  void setPageLook(bool pageLook) { _pageLook = pageLook; }
  bool pageLook() const { return _pageLook; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool _pageLook = false;
};

// The rows inside a page that scrolls itself: as high as its rows, never scrolling on its own.
class ExplorerPendingListView : public GrowingListView {
  Q_OBJECT
 public:
  explicit ExplorerPendingListView(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void setModel(QAbstractItemModel* model) override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};
