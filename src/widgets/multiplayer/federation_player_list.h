#pragma once
// The players of other servers the create-game dialog offers as an opponent (the ones played with
// and a search's hits): a list of rows, each a name with an optional second line and a radio mark
// on the one chosen. A click, or Space or Enter on the row the keyboard is on, chooses a row.
//
// The list is as tall as its rows and never scrolls by itself: it lies in the dialog's scrolling
// page among the other choices.

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QString>

#include "widgets/common/themed_row_delegate.h"

struct FederationPlayerRow {
  QString name;
  QString subtitle;  // empty: a row of one line
  bool chosen = false;
};

class FederationPlayerModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { SubtitleRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  void setRows(QList<FederationPlayerRow> rows);
  const QList<FederationPlayerRow>& rows() const { return _rows; }

  int rowCount(const QModelIndex& parent = {}) const override;
  // The name (display and accessible text), the second line (SubtitleRole and the accessible
  // description) and the mark as a check state, so a screen reader says which one is chosen.
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<FederationPlayerRow> _rows;
};

class FederationPlayerDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  FederationPlayerDelegate(int rowHeight, QObject* parent);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;
};

class FederationPlayerList : public QListView {
  Q_OBJECT
 public:
  // Rows with a second line are taller.
  static constexpr int kRowHeight = 44;
  static constexpr int kTwoLineRowHeight = 56;

  FederationPlayerList(QList<FederationPlayerRow> rows, bool twoLines, QWidget* parent);

  FederationPlayerModel* rowsModel() const { return _model; }
  // Whether the last row chosen was chosen with the keyboard (the dialog keeps the keyboard on it).
  bool choseByKeyboard() const { return _byKeyboard; }

 signals:
  void chosen(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FederationPlayerModel* _model;
  bool _byKeyboard = false;
};
