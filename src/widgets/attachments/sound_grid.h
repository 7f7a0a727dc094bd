#pragma once
// The grid of library sounds used by the sound picker and the library screen: 4 columns, each cell
// 0.9 times as wide as high, the emoji above the name. One sound may be highlighted (the one
// previewed or playing).

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "models/sound_entry.h"
#include "widgets/common/row_list_model.h"

class SoundGridModel : public RowListModel<SoundEntry> {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, EmojiRole, HighlightedRole };
  using RowListModel::RowListModel;

  // The highlighted sound; an empty id highlights none.
  void setHighlighted(const QString& id);
  void setHighlighted(const QSet<QString>& ids);
  QString idAt(int row) const {
    return row >= 0 && row < rows().size() ? rows()[row].id : QString();
  }

  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QSet<QString> _highlighted;
};

// Paints a cell from the theme at paint time.
class SoundGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list view in icon mode whose grid keeps four columns at any width.
class SoundGridView : public QListView {
  Q_OBJECT
 public:
  explicit SoundGridView(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateGrid();
};
