#pragma once
// The gallery's list: one model of the attachments, a proxy for the kind filter, and a grid and a
// list delegate painting the cards (preview, title, linked events). In a wide landscape window a
// filter panel and the grid; otherwise filter chips above the list. Holds nothing but the list and
// the chosen filter; taps go back through the operations it was given.

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/attachment.h"
#include "platform/image_cache/image_cache.h"
#include "services/attachments/attachment_gallery_rules.h"
#include "widgets/common/row_list_model.h"

class QAbstractButton;
class QLabel;
class QListView;
class PullToRefresh;
class QStackedWidget;
class QVBoxLayout;

class AttachmentsModel : public RowListModel<Attachment> {
  Q_OBJECT
 public:
  enum Role { AttachmentRole = Qt::UserRole + 1 };
  using RowListModel::RowListModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

class AttachmentsFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setFilter(AttachmentTypeFilter filter);
  AttachmentTypeFilter filter() const { return _filter; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  AttachmentTypeFilter _filter = AttachmentTypeFilter::all;
};

// The pictures of the cards, fetched through the image cache (buildMediaRequest: the token goes
// only to the current server). Kept by their address on the current server.
class AttachmentPreviewImages : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void setToken(std::optional<QString> token) { _token = std::move(token); }
  // The picture of the server media `path` when loaded; starts its load (once) otherwise.
  std::optional<QPixmap> picture(const QString& path);
  // True when the load failed, or the path was refused (it named another server).
  bool failed(const QString& path) const;

 signals:
  void loaded();

 private:
  static QCoro::Task<void> _load(QPointer<AttachmentPreviewImages> self, QString url,
                                 HttpHeaders headers);
  QHash<QString, QPixmap> _pictures;
  QSet<QString> _loading;
  QSet<QString> _failed;
  std::optional<QString> _token;
};

struct AttachmentCardActions {
  std::function<void(const Attachment&)> openAttachment;
  std::function<void(const AttachmentEvent&)> openEvent;
};

// Paints one card; the grid's tiles list at most one linked event, the list's all of them.
class AttachmentCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  AttachmentCardDelegate(AttachmentPreviewImages* images, AttachmentCardActions actions,
                         std::optional<int> maxEvents, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  void setTileSize(QSize size) { _tile = size; }
  // Puts a card's inline player (an index widget) over its place in the card.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // Where the parts of a card lie within `card`.
  struct Layout {
    QRect preview;  // empty for a voice comment
    QRect title;
    QRect player;  // the inline player of a voice comment, else empty
    QList<QRect> eventRows;
    QRect moreEvents;  // empty when every event is listed
  };
  Layout layoutFor(const Attachment& attachment, const QRect& card) const;
  int listedEvents(const Attachment& attachment) const;

 private:
  AttachmentPreviewImages* _images;
  AttachmentCardActions _actions;
  std::optional<int> _maxEvents;
  QSize _tile;
};

class AttachmentsListContent : public QWidget {
  Q_OBJECT
 public:
  AttachmentsListContent(AttachmentCardActions actions, QWidget* parent = nullptr);

  void setAttachments(QList<Attachment> attachments);
  void setToken(std::optional<QString> token);
  void selectFilter(AttachmentTypeFilter filter);
  AttachmentTypeFilter filter() const { return _proxy->filter(); }

  // For tests and the screen.
  bool usesGrid() const { return _usesGrid; }
  int gridColumns() const { return _columns; }
  QSize tileSize() const { return _tileSize; }
  AttachmentTypeCounts counts() const { return _counts; }
  QListView* view() const;
  // Pulling the shown list down from its top runs `refresh`.
  PullToRefresh* pullToRefresh() const;
  void setOnRefresh(std::function<QCoro::Task<void>()> refresh);
  AttachmentsFilterProxy* proxy() const { return _proxy; }
  AttachmentCardDelegate* gridDelegate() const { return _gridDelegate; }
  AttachmentCardDelegate* listDelegate() const { return _listDelegate; }
  QAbstractButton* filterButton(AttachmentTypeFilter filter, bool panel) const;
  QLabel* emptyFilterLabel() const { return _emptyFilter; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _relayout();
  void _refreshLabels();
  // An AudioCommentPlayer on every shown audio card that has none yet.
  void _attachAudioPlayers();

  AttachmentsModel* _model;
  AttachmentsFilterProxy* _proxy;
  AttachmentPreviewImages* _images;
  AttachmentCardDelegate* _gridDelegate;
  AttachmentCardDelegate* _listDelegate;
  QStackedWidget* _modes = nullptr;
  QWidget* _panelPage = nullptr;
  QWidget* _chipsPage = nullptr;
  QListView* _grid = nullptr;
  QListView* _list = nullptr;
  PullToRefresh* _gridPull = nullptr;
  PullToRefresh* _listPull = nullptr;
  QLabel* _emptyFilter = nullptr;
  QLabel* _emptyFilterNarrow = nullptr;
  QList<QAbstractButton*> _chips;
  QList<QAbstractButton*> _panelTiles;
  AttachmentTypeCounts _counts;
  bool _usesGrid = false;
  int _columns = 0;
  QSize _tileSize;
  std::optional<QString> _token;
};
