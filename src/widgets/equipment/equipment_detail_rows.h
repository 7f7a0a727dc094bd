#pragma once
// The equipment lists of cards (an item's loans, service records and attachments, the barcode
// search's results) as one kind of view: a
// model of cards, a delegate that paints each from the theme at paint time (an avatar with the
// icon or a thumbnail, the title, a line under it, chips of small facts, a shaded note), and a
// holder that shows a progress ring while its list loads, a grey text when it is empty and the
// cards otherwise. A card with actions has a menu button at its end; the holder reports the chosen
// action.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "widgets/common/row_list_model.h"
#include "widgets/common/themed_row_delegate.h"

class EquipmentThumbnails;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QListView;
class QStackedWidget;

struct EquipmentRowAction {
  QString id;
  QString label;
  bool destructive = false;  // shown in red
};

struct EquipmentDetailRow {
  bool heading = false;  // a section heading: only the title, no card
  QString icon;          // Material icon name in the avatar
  bool accent = true;    // the avatar on the primary container; false: on a neutral surface
  QString title;
  QString subtitle;  // one small line per "\n"-separated part
  QStringList chips;
  QString note;  // trimmed; empty: no note box
  QList<EquipmentRowAction> actions;
  // A rounded square of this size in place of the round avatar (0: the avatar), with the icon on
  // it, or the server's picture at `picture` (a media path) through the list's thumbnails.
  int pictureSize = 0;
  bool errorTone = false;  // the square on the error container (a document)
  QString picture;
  // What the square shows until the picture is there: a spinner (true) or only its shade; and
  // the icon a picture that failed shows instead (empty: `icon`).
  bool pictureSpinner = false;
  QString pictureFailedIcon;
};

class EquipmentDetailRowsModel : public RowListModel<EquipmentDetailRow> {
  Q_OBJECT
 public:
  enum Roles { RowRole = Qt::UserRole + 1 };
  using RowListModel::RowListModel;

  // Display: the title; accessible text: every line of the card joined by " · ".
  QVariant data(const QModelIndex& index, int role) const override;
};

class EquipmentDetailRowDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  explicit EquipmentDetailRowDelegate(EquipmentThumbnails* thumbnails, QObject* parent = nullptr);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The menu button's place in a card's rect.
  static QRect menuRect(const QRect& row);

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  void _paintLead(QPainter* painter, const EquipmentDetailRow& row, const QRect& card,
                  const ColorScheme& colors) const;

  EquipmentThumbnails* _thumbnails;
};

class EquipmentDetailList : public QWidget {
  Q_OBJECT
 public:
  EquipmentDetailList(const QString& emptyText, QWidget* parent = nullptr);

  // While `loading` only the ring shows, even over rows of an earlier load.
  void show(bool loading, QList<EquipmentDetailRow> rows);
  // The grey text of an empty list (a page retranslating sets it again).
  void setEmptyText(const QString& text);
  // A large grey icon above the empty text (none: no icon); drawn again by redrawEmptyIcon after
  // a switch of the scheme.
  void setEmptyIcon(const QString& icon);
  void redrawEmptyIcon();
  // A button below the empty text, centred; the list takes it over. The empty view never
  // reloads by pulling: the button is its one action.
  void setEmptyAction(QPushButton* action);
  // "loading", "empty" or "list".
  QString state() const;
  QListView* view() const { return _view; }
  EquipmentDetailRowsModel* model() const { return _model; }
  // Opens the card's menu at the card's menu button.
  void openMenu(int row);
  // Cards that open on a click or Enter (rowActivated); otherwise Enter opens the card's menu.
  void setOpensRows(bool opens) { _opensRows = opens; }
  // The rows' pictures; their token comes from the page.
  EquipmentThumbnails* thumbnails() const { return _thumbnails; }

 signals:
  void actionChosen(int row, const QString& action);
  void rowActivated(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStackedWidget* _stack = nullptr;
  QWidget* _emptyPage = nullptr;
  QLabel* _emptyIcon = nullptr;
  QString _emptyIconName;
  QLabel* _empty = nullptr;
  QHBoxLayout* _emptyActionRow = nullptr;
  QListView* _view = nullptr;
  EquipmentDetailRowsModel* _model = nullptr;
  EquipmentThumbnails* _thumbnails = nullptr;
  bool _opensRows = false;
};
