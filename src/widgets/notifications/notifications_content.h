#pragma once
// The content of the notifications screen: the filters (a row of chips, or in a wide landscape
// window an overview panel with counts per filter) and the list of the notifications the filter
// keeps. The screen owns the filter and the expanded entries and hands them in with the data; the
// content only shows them and reports what the user did through its callbacks.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

#include "models/app_notification.h"
#include "widgets/common/horizontal_swipe.h"
#include "widgets/common/pull_to_refresh.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

enum class NotificationsFilter { all, unread, events, chat, games, security, other };

// The seven filters in their display order.
const QList<NotificationsFilter>& allNotificationsFilters();
QString notificationsFilterLabel(NotificationsFilter filter);
// `all` keeps everything, `unread` the unread entries, each category filter the entries of that
// category; the order stays.
QList<AppNotification> filterNotifications(const QList<AppNotification>& notifications,
                                           NotificationsFilter filter);
// A symbol standing for a Material glyph name (the application ships no icon font).
QString notificationGlyph(const QString& glyphName);

// One entry of the list, named "notification_<id>". A tap (click, Enter or Space) reports itself;
// an unread entry can be swiped from the start edge towards the end edge, which uncovers a check
// mark on green and reports a swipe; read entries do not move.
class NotificationTile : public QWidget {
  Q_OBJECT
 public:
  NotificationTile(const AppNotification& notification, bool expanded, QWidget* parent = nullptr);

  const AppNotification& notification() const { return _notification; }
  bool isExpanded() const { return _expanded; }
  bool isSwipeable() const { return !_notification.bRead; }
  QColor backgroundColor() const { return _background; }
  int offset() const { return _offset; }

  // What a swipe released past the threshold does; nothing for a read entry.
  void swipe();

  static constexpr double kSwipeThreshold = 0.4;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 signals:
  void tapped();
  void swiped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _setOffset(int offset);
  QColor _targetBackground() const;

  AppNotification _notification;
  bool _expanded;
  QWidget* _body = nullptr;
  QColor _background;
  QVariantAnimation* _fade = nullptr;
  int _offset = 0;
  // Towards the end only; a move of up to 8 pixels is still a tap.
  HorizontalSwipe _swipe{kSwipeThreshold, 8};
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
  QScrollArea* scrollArea() const { return _scroll; }
  NotificationTile* tile(qint64 id) const;
  QList<NotificationTile*> tiles() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _updateForm();
  QWidget* _buildChips();
  QWidget* _buildOverviewPanel();
  QWidget* _buildList();

  Callbacks _callbacks;
  QList<AppNotification> _notifications;
  qint64 _unreadCount = 0;
  NotificationsFilter _filter = NotificationsFilter::all;
  QSet<qint64> _expanded;
  bool _wide = false;
  QWidget* _side = nullptr;  // the chips row or the overview panel
  QVBoxLayout* _column = nullptr;
  QScrollArea* _scroll = nullptr;
  PullToRefresh* _pull = nullptr;
  QWidget* _listHost = nullptr;
};
