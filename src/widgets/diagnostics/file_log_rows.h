#pragma once
// The rows of a diagnostic log's list: a model holding the entries in the order shown and the
// delegate that paints one entry from the theme at paint time.
//
// A row: a first line with the time (small, muted), the source in a small tag on a slightly
// darker background and the event name in semi-bold; below it, when the detail is not empty, the
// detail in small type, wrapped. An entry counting as an error (FileLogEntry::isError) draws its
// event and detail in the error colour; otherwise the event takes the normal text colour and the
// detail the muted one. The detail can be selected and copied in the row's read-only editor
// (double click, or Enter on the row).

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include "services/diagnostics/file_log.h"

struct ColorScheme;

namespace file_log_rows {
enum Role {
  EntryRole = Qt::UserRole + 1,  // FileLogEntry
};
}  // namespace file_log_rows

Q_DECLARE_METATYPE(FileLogEntry)

class FileLogModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces every row (a reset).
  void setEntries(QList<FileLogEntry> entries);
  const QList<FileLogEntry>& entries() const { return _entries; }

  int rowCount(const QModelIndex& parent = {}) const override;
  // DisplayRole: the row as one line of the copied log; EntryRole: the entry.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QList<FileLogEntry> _entries;
};

class FileLogRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr int kVerticalPadding = 6;

  // The colours a row draws its event and its detail in.
  static QColor eventColor(const FileLogEntry& entry, const ColorScheme& colors);
  static QColor detailColor(const FileLogEntry& entry, const ColorScheme& colors);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The read-only editor that lets the detail be selected and copied.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
};
