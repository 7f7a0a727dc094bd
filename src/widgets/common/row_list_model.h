#pragma once
// A list model whose rows are a list of values the owner hands over whole: each value one row. A
// model of one kind of row derives from it and adds only its roles (`data`) and what is its own.

#include <QAbstractListModel>
#include <QList>
#include <utility>

template <class Row>
class RowListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces every row (a reset).
  void setRows(QList<Row> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
  }
  const QList<Row>& rows() const { return _rows; }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
  }

 protected:
  // The row `index` stands for, or nullptr when it stands for none of this model's rows.
  const Row* rowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) return nullptr;
    return &_rows[index.row()];
  }
  // Takes one row away; false when there is no such row.
  bool removeRowAt(qsizetype row) {
    if (row < 0 || row >= _rows.size()) return false;
    beginRemoveRows({}, int(row), int(row));
    _rows.removeAt(row);
    endRemoveRows();
    return true;
  }

 private:
  QList<Row> _rows;
};
