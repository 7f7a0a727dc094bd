#pragma once
// The polls screen's list: one row per poll (its question and vote total) and, for managers, a
// menu button at the row's end. The rows are painted from the theme at paint time.

#include <QAbstractListModel>
#include <QList>
#include <functional>

#include "models/diary/poll.h"
#include "widgets/common/themed_row_delegate.h"

class PollListModel : public QAbstractListModel {
 public:
  enum Role { SubtitleRole = Qt::UserRole + 1, ClosedRole, HasMenuRole };

  using QAbstractListModel::QAbstractListModel;

  // Replaces the rows; `withMenu` gives every row the manager's menu button.
  void setPolls(QList<Poll> polls, bool withMenu);
  // Repaints every row (the texts follow the language).
  void refreshTexts();
  const Poll& pollAt(int row) const { return _polls[row]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // "Uzavřeno · 3 hlasů celkem" for a closed poll, "3 hlasů celkem" for an open one.
  static QString subtitleFor(const Poll& poll);

 private:
  QList<Poll> _polls;
  bool _withMenu = false;
};

class PollRowDelegate : public ThemedRowDelegate {
 public:
  // Called with the row whose menu button was pressed (by mouse, or the menu key on the row).
  using OpenMenu = std::function<void(int row, const QRect& button)>;
  explicit PollRowDelegate(OpenMenu openMenu, QObject* parent = nullptr);

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // Where a row's menu button lies.
  static QRect menuButtonRect(const QRect& row);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  OpenMenu _openMenu;
};
