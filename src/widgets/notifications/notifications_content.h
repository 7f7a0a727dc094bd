#pragma once
// The content of the notifications screen: the filters (a row of chips, or in a wide landscape
// window an overview panel with counts per filter) and the list of the notifications the filter
// keeps. The screen owns the filter and the expanded entries and hands them in with the data; the
// content only shows them and reports what the user did through its callbacks.
//
// The list is model and view: the notifications in a NotificationListModel, the filter in a
// NotificationsFilterProxy, each row painted by NotificationRowDelegate, and the taps and swipes
// read by NotificationsListView. A change of the holder's state updates the rows in place.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "models/app_notification.h"
#include "widgets/common/horizontal_swipe.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/swipe_rows_view.h"
#include "widgets/common/themed_row_delegate.h"

class QLabel;
class QVBoxLayout;

enum class NotificationsFilter { all, unread, events, chat, games, security, other };

// The seven filters in their display order.
const QList<NotificationsFilter>& allNotificationsFilters();
QString notificationsFilterLabel(NotificationsFilter filter);
// `all` keeps everything, `unread` the unread entries, each category filter the entries of that
// category; the order stays.
QList<AppNotification> filterNotifications(const QList<AppNotification>& notifications,
                                           NotificationsFilter filter);

// Whether `filter` keeps `notification`: the rule of filterNotifications for one entry.
bool notificationMatchesFilter(const AppNotification& notification, NotificationsFilter filter);

// The loaded notifications in the server's order, with the expanded security entries. The
// screen hands in the whole state on every change: the same entries in the same order update
// the rows in place (the view keeps its scroll position and its rows), anything else resets.
class NotificationListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    NotificationRole = Qt::UserRole + 1,  // the AppNotification
    IdRole,
    ExpandedRole,
    // "Tap to mark as read" under an expanded, unread security entry; empty otherwise.
    MarkReadHintRole,
  };

  using QAbstractListModel::QAbstractListModel;

  void setNotifications(QList<AppNotification> notifications, QSet<qint64> expandedIds);
  const QList<AppNotification>& notifications() const { return _notifications; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QList<AppNotification> _notifications;
  QSet<qint64> _expanded;
};

// The filter the chips and the overview rows choose: keeps the rows of the current filter.
class NotificationsFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setFilter(NotificationsFilter filter);
  NotificationsFilter filter() const { return _filter; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  NotificationsFilter _filter = NotificationsFilter::all;
};

// One notification as a row: the type's icon in a tinted circle, the title (bold while unread),
// the body (two lines, or all of it while expanded), originator and relative time, the hint of an
// expanded unread security entry, and at the end an expand arrow (security) or an unread dot. The
// background is tinted with the type's colour while expanded and blue while unread. A row pulled
// aside (`setSwipe`) shows a check mark on green behind it.
class NotificationRowDelegate : public ThemedRowDelegate {
  Q_OBJECT
 public:
  explicit NotificationRowDelegate(QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The row at `index` is drawn `offset` pixels towards the end; an invalid index: none.
  void setSwipe(const QPersistentModelIndex& index, int offset);
  // Takes the rows' tints as they are now; a row whose tint changed since the last call fades
  // to its new one over kTintFadeMs.
  void rememberTints(const QAbstractItemModel& rows);
  // Whether a fade still runs (and the view must repaint).
  bool isFading();
  static constexpr int kTintFadeMs = 200;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override;

 private:
  struct Fade {
    QColor from;
    QElapsedTimer clock;
  };
  QColor fadedTint(qint64 id, const QColor& target) const;

  QPersistentModelIndex _swiped;
  int _swipeOffset = 0;
  QHash<qint64, QColor> _tints;
  QHash<qint64, Fade> _fades;
};

// The list of the notifications the filter keeps. A tap on a row (click, Enter or Space) reports
// its notification; an unread row can be swiped from the start edge towards the end edge with the
// shared swipe gesture, which uncovers a check mark on green and reports a swipe when let go past
// the threshold; read rows do not move. Shows a text over the empty list.
class NotificationsListView : public SwipeRowsView {
  Q_OBJECT
 public:
  explicit NotificationsListView(QWidget* parent = nullptr);

  static constexpr double kSwipeThreshold = 0.4;

  // What a swipe released past the threshold does; nothing for a read entry.
  void swipe(const QModelIndex& index);
  // The row pulled aside and how far (0 when none).
  QModelIndex swipedIndex() const { return _pressed; }
  QLabel* emptyLabel() const { return _empty; }
  // After any change of the rows: the text over an empty list, and the fades of the rows whose
  // state changed.
  void rowsChanged();

 signals:
  void tapped(const AppNotification& notification);
  void swiped(const AppNotification& notification);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Towards the end only, and only an unread row.
  void setOffset(int offset) override;
  bool followsSwipe(const QModelIndex& row) const override;

 private:
  void updateEmptyLabel();

  NotificationRowDelegate* _delegate;
  QLabel* _empty;
  QTimer _fadeTick;
};

class NotificationsContent : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const AppNotification&)> open;
    std::function<void(const AppNotification&)> securityTap;
    std::function<void(const AppNotification&)> markRead;
    std::function<void(NotificationsFilter)> filterChanged;
  };

  explicit NotificationsContent(Callbacks callbacks, QWidget* parent = nullptr);

  void setData(QList<AppNotification> notifications, qint64 unreadCount, NotificationsFilter filter,
               QSet<qint64> expandedIds);
  void setOnRefresh(PullToRefresh::Refresh refresh);

  // The wide form: a landscape window of at least tablet size.
  bool isWide() const { return _wide; }
  PullToRefresh* pullToRefresh() const { return _pull; }
  NotificationsListView* listView() const { return _list; }
  // The row of notification `id` in the list as filtered; invalid when the filter hides it.
  QModelIndex indexOf(qint64 id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _updateForm();
  QWidget* _buildChips();
  QWidget* _buildOverviewPanel();

  Callbacks _callbacks;
  QList<AppNotification> _notifications;
  qint64 _unreadCount = 0;
  NotificationsFilter _filter = NotificationsFilter::all;
  QSet<qint64> _expanded;
  bool _wide = false;
  QWidget* _side = nullptr;  // the chips row or the overview panel
  NotificationListModel* _model = nullptr;
  NotificationsFilterProxy* _proxy = nullptr;
  NotificationsListView* _list = nullptr;
  PullToRefresh* _pull = nullptr;
};
