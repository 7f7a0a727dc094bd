#pragma once
// The middle tab of the player's game page: the standings the server computed, one row per player
// or, for a team scoreboard, per team, in the order received (the client neither scores nor
// sorts). Which list shows follows the scoreboard's own mode; offline (data from the cache, which
// holds no standings) only a message shows.

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "models/qr_game_models.h"
#include "widgets/common/row_list_model.h"

class QLabel;
class QListView;
class QrGamesProvider;

// One row of the standings: a player's or a team's.
struct QrScoreRow {
  int place = 0;
  QString title;
  QString subtitle;
  qint64 points = 0;
  qint64 scans = 0;
  std::optional<QColor> teamColor;  // a team row's colour
};

class QrScoreRowsModel : public RowListModel<QrScoreRow> {
  Q_OBJECT
 public:
  using Row = QrScoreRow;
  enum Role { RowRole = Qt::UserRole + 1 };

  using RowListModel::RowListModel;
  QVariant data(const QModelIndex& index, int role) const override;
};
Q_DECLARE_METATYPE(QrScoreRowsModel::Row)

class QrScoreRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class QrScoreboardTab : public QWidget {
  Q_OBJECT
 public:
  explicit QrScoreboardTab(QrGamesProvider* games, QWidget* parent = nullptr);

  QrScoreRowsModel* model() const { return _model; }
  QListView* view() const { return _view; }
  // The message shown instead of a list ("Scoreboard is empty", the offline text), else empty.
  QString message() const;
  bool showsLiveBadge() const;

  // The rows of the scoreboard's own mode, places counted from 1 in the order received.
  static QList<QrScoreRowsModel::Row> rowsFor(const QrScoreboardResponse& scoreboard);
  // A team's colour: the first "#" dropped, "FF" put before the digits and the lowest 32 bits read
  // as alpha, red, green, blue: six digits opaque, eight with their own alpha ("#80E53935" half
  // transparent), three doubled first; anything else blue.
  static QColor teamColor(const QString& text);
  // The colours of places 1 to 3 (amber, grey 400, brown 300); none after.
  static std::optional<QColor> medalColor(int place);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  QPointer<QrGamesProvider> _games;
  QLabel* _live = nullptr;
  QLabel* _message = nullptr;
  QListView* _view = nullptr;
  QrScoreRowsModel* _model = nullptr;
};
