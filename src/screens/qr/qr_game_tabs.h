#pragma once
// The checkpoints and progress tabs of the player's game page. Both read the loaded game from the
// QR holder and redraw when it notifies; neither shows hints or coordinates (the player finds the
// printed codes in the field).
//
// The checkpoints tab splits the checkpoints into those still to find and the found ones (a
// section under a header, collapsed at first), as a list or as a grid of tiles: one model, one
// delegate painting the rows and tiles from the theme. The progress tab counts the found ones and
// lists every checkpoint with its scan time or points.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/qr_game_models.h"
#include "widgets/qr/qr_picture_view.h"

class QLabel;
class QListView;
class QProgressBar;
class QToolButton;
class QrGamesProvider;

// The pictures of the checkpoints, loaded once each through the shared image cache.
class QrCheckpointPictures : public QObject {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };
  using Token = QrPictureToken;

  explicit QrCheckpointPictures(Token token, QObject* parent = nullptr);
  // Starts the load on the first question.
  State state(const QString& url);
  QImage image(const QString& url) const { return _images.value(url); }

 signals:
  void changed();

 private:
  QCoro::Task<void> _load(QString url);

  Token _token;
  QHash<QString, State> _states;
  QHash<QString, QImage> _images;
};

// The rows of either tab: checkpoints, and in the checkpoints tab the divider and found header.
class QrCheckpointItemsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { checkpoint, divider, foundHeader, progress };
  struct Item {
    Kind kind = Kind::checkpoint;
    QrCheckpoint checkpoint;
    int number = 0;
    bool found = false;
    QString title;
    QString subtitle;
    QString trailing;  // the progress row's "+<points> b."
  };
  enum Role { ItemRole = Qt::UserRole + 1 };

  using QAbstractListModel::QAbstractListModel;
  void setItems(QList<Item> items);
  const QList<Item>& items() const { return _items; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<Item> _items;
};
Q_DECLARE_METATYPE(QrCheckpointItemsModel::Item)

class QrCheckpointDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  QrCheckpointDelegate(QrCheckpointPictures* pictures, QObject* parent = nullptr);
  void setGrid(bool grid) { _grid = grid; }
  void setExpanded(bool expanded) { _expanded = expanded; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void _paintRow(QPainter* painter, const QRect& rect, const QrCheckpointItemsModel::Item& item,
                 bool disabled) const;
  void _paintTile(QPainter* painter, const QRect& rect, const QrCheckpointItemsModel::Item& item,
                  bool disabled) const;
  void _paintPicture(QPainter* painter, const QRect& rect, const QString& url) const;

  QPointer<QrCheckpointPictures> _pictures;
  bool _grid = false;
  bool _expanded = false;
};

class QrCheckpointsTab : public QWidget {
  Q_OBJECT
 public:
  using OpenViewer = std::function<void(const QStringList& urls, int start)>;

  QrCheckpointsTab(QrGamesProvider* games, QrGame game, QrCheckpointPictures* pictures,
                   OpenViewer openViewer, QWidget* parent = nullptr);

  bool isGrid() const { return _grid; }
  void setGrid(bool grid);
  bool isFoundExpanded() const { return _expanded; }
  QrCheckpointItemsModel* model() const { return _model; }
  QListView* view() const { return _view; }
  // A tap on a row or tile: the header flips the found section, a picture opens the viewer.
  void activate(int row);

  // "Checkpoint 4" when the checkpoint has no label.
  static QString labelOf(const QrCheckpoint& checkpoint);
  // The rows as the tab shows them: remaining, then (with any found) divider, header and, when
  // expanded, the found; numbered by `nOrder` in a chain game, else by place in the section.
  static QList<QrCheckpointItemsModel::Item> itemsFor(const QList<QrCheckpoint>& checkpoints,
                                                      const std::function<bool(qint64)>& found,
                                                      bool chain, bool expanded);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();

  QPointer<QrGamesProvider> _games;
  QrGame _game;
  OpenViewer _openViewer;
  bool _grid = false;
  bool _expanded = false;
  QToolButton* _toggle = nullptr;
  QLabel* _empty = nullptr;
  QListView* _view = nullptr;
  QrCheckpointItemsModel* _model = nullptr;
  QrCheckpointDelegate* _delegate = nullptr;
};

class QrProgressTab : public QWidget {
  Q_OBJECT
 public:
  QrProgressTab(QrGamesProvider* games, QrCheckpointPictures* pictures, QWidget* parent = nullptr);

  QProgressBar* bar() const { return _bar; }
  QLabel* countLabel() const { return _count; }
  QrCheckpointItemsModel* model() const { return _model; }

  // The rows: found from the progress entries (the later entry of an id wins), the points from
  // the entry when it has them, else the checkpoint's.
  static QList<QrCheckpointItemsModel::Item> itemsFor(const QList<QrCheckpoint>& checkpoints,
                                                      const QList<QrProgressEntry>& progress);
  // "HH:mm" of the scan in local time (a time sent with its zone is converted to it).
  static QString timeText(const QDateTime& time);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  QPointer<QrGamesProvider> _games;
  QLabel* _heading = nullptr;
  QProgressBar* _bar = nullptr;
  QLabel* _count = nullptr;
  QListView* _view = nullptr;
  QrCheckpointItemsModel* _model = nullptr;
};
