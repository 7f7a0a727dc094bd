#pragma once
// The compact rows of the quiz lists (the attempt history, a set's topics): a round badge with an
// icon, a title and a line under it, and at the end a text or a chevron. A model of plain values
// and the delegate that paints them from the theme at paint time.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "widgets/common/themed_row_delegate.h"

struct QuizRow {
  qint64 id = 0;
  QString title;
  QString subtitle;
  QString icon;
  // The badge's and the end text's colour; none: the primary colour.
  std::optional<QColor> tint;
  QString trailing;  // empty: a chevron when `chevron`, else nothing
  bool chevron = false;
};

class QuizRowModel : public QAbstractListModel {
 public:
  enum Role { RowRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  // Keeps the view's place when the rows did not change.
  void setRows(QList<QuizRow> rows);
  const QList<QuizRow>& rows() const { return _rows; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<QuizRow> _rows;
};

class QuizRowDelegate : public ThemedRowDelegate {
 public:
  explicit QuizRowDelegate(QObject* parent) : ThemedRowDelegate(64, parent) {}

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};
