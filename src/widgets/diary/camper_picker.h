#pragma once
// The camper picker's list as model and view: every camper of the camp as one row (name, group,
// initial badge and a tick), a proxy that keeps the rows whose name, nickname or group contains
// the search text, and the row delegate. Typing filters the rows the view shows; no row is built
// again.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <memory>

#include "models/diary/camper.h"
#include "widgets/common/themed_row_delegate.h"

// Whether `camper` matches the search text `needle`, which is already lower case: its full name,
// nickname or group contains it. The empty text matches every camper.
bool camperMatchesSearch(const Camper& camper, const QString& needle);

class CamperPickerModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { GroupRole = Qt::UserRole + 1, InitialRole, IdRole };

  explicit CamperPickerModel(QList<std::shared_ptr<Camper>> campers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Only the tick changes (Qt::CheckStateRole); the model then emits `toggled`.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::shared_ptr<Camper>& camperAt(int row) const { return _campers[row]; }
  // The ticks: the ids of the selected campers. Sets them all at once (select all, remove all).
  void setSelectedIds(QSet<qint64> ids);
  bool isSelected(qint64 id) const { return _selected.contains(id); }

 signals:
  // A row's tick was changed by the user.
  void toggled(std::shared_ptr<Camper> camper, bool selected);

 private:
  QList<std::shared_ptr<Camper>> _campers;
  QSet<qint64> _selected;
};

class CamperSearchProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setSearch(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString _needle;
};

// A row: the initial in a round badge, the name over the group, the tick at the end. A click or
// Space on the row changes the tick.
class CamperRowDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  explicit CamperRowDelegate(QObject* parent = nullptr);

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};
