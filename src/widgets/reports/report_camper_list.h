#pragma once
// The reports screen's list of campers to pick: a row per camper with its tick, its name and its
// group, the group greyed and marked " • bez událostí" when the camper has no points in the
// period. A proxy narrows the rows to one group.
//
// The marks are handed in (`setWithPoints`) only when the period or the local data changed; the
// rows read them at paint time, so a redraw works nothing out again.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <optional>

#include "widgets/common/themed_row_delegate.h"

struct Camper;

class ReportCamperModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { SubtitleRole = Qt::UserRole + 1, NoPointsRole, GroupIdRole, IdRole };

  using QAbstractListModel::QAbstractListModel;

  struct Row {
    qint64 id = 0;
    qint64 groupId = 0;
    QString name;
    QString groupName;
  };
  void setCampers(QList<Row> rows);
  void setWithPoints(QSet<qint64> withPoints);
  void setSelected(QSet<qint64> selected);
  // Repaints every row (the mark's text follows the language).
  void refreshTexts();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Only the tick changes (Qt::CheckStateRole); the model then emits `toggled` and leaves the
  // tick to the owner of the selection.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void toggled(qint64 camperId, bool selected);

 private:
  void _changedAll(const QList<int>& roles);

  QList<Row> _rows;
  QSet<qint64> _withPoints;
  QSet<qint64> _selected;
};

// Lets through the campers of one group, or all of them.
class ReportCamperGroupProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setGroup(std::optional<qint64> groupId);
  const std::optional<qint64>& group() const { return _group; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  std::optional<qint64> _group;
};

class ReportCamperDelegate : public ThemedRowDelegate {
 public:
  static constexpr int kRowHeight = 52;
  explicit ReportCamperDelegate(QObject* parent = nullptr);

  // A click anywhere on the row, or Space on it, flips its tick.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};
