#pragma once
// The views the dashboard places around its content: the status banners (update, offline,
// syncing), the camp summary card, the last-sync line, the header actions, the sign-out
// confirmation, the initial-sync view and the content list that lays the cards out in one or two
// columns. They keep nothing themselves: their owner hands in the values.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/auth/account_lifecycle.h"

class FormattedPoints;
class QAbstractButton;
class ProgressRing;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct Summary;

// The stack of strips above the content: the update banner when `showUpdate`, the offline strip
// when not `online`, the syncing strip with the step text when `syncing`; none takes no space.
class DashboardStatusBanners : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardStatusBanners(QWidget* updateBanner, QWidget* parent = nullptr);

  void setState(bool showUpdate, bool online, bool syncing, std::optional<QString> step);
  // The strips shown, top to bottom: "update", "offline", "syncing".
  QStringList shownStrips() const;
  // Made with the first syncing strip shown: none before.
  QLabel* syncingText() const { return _syncingText; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void _makeOffline();
  void _makeSyncing();

  QWidget* _update = nullptr;
  QWidget* _offline = nullptr;
  QLabel* _offlineText = nullptr;
  QWidget* _syncing = nullptr;
  QLabel* _syncingText = nullptr;
  std::optional<QString> _step;
};

// "Poslední synchronizace: d.M.yyyy HH:mm", or nothing without a time.
QString dashboardLastSyncText(const std::optional<QDateTime>& time);

class DashboardLastSyncText : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardLastSyncText(QWidget* parent = nullptr);
  void setTime(std::optional<QDateTime> time);
  QString text() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::optional<QDateTime> _time;
  QLabel* _label = nullptr;
};

class DashboardSummaryCard : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardSummaryCard(QWidget* parent = nullptr);
  void setSummary(const Summary& summary);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  QLabel* _heading = nullptr;
  QLabel* _personsLabel = nullptr;
  QLabel* _persons = nullptr;
  QLabel* _pointsLabel = nullptr;
  FormattedPoints* _points = nullptr;
  QLabel* _eventsLabel = nullptr;
  QLabel* _events = nullptr;
  QLabel* _updated = nullptr;
  QDateTime _updatedAt;
};

// The header's row: pending changes, notifications, sync, settings, sign out, each a button of its
// own, 48 high and at least 48 wide; the row's size hint is their widths together. Icons follow the
// theme; texts follow the language.
class DashboardPendingButton;
class DashboardAppBarActions : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> openPending, openNotifications, sync, openSettings, logout;
  };
  DashboardAppBarActions(Actions actions, QWidget* parent = nullptr);

  void setState(int pendingCount, qint64 unreadCount, bool syncing);
  QAbstractButton* pendingButton() const;
  QToolButton* notificationsButton() const { return _notifications; }
  QToolButton* syncButton() const { return _sync; }
  QToolButton* settingsButton() const { return _settings; }
  QToolButton* logoutButton() const { return _logout; }
  QLabel* unreadBadge() const { return _badge; }
  // The five, in the order shown.
  QList<QAbstractButton*> buttons() const;
  int pendingCount() const;
  // The pending count's colour: orange from one change up, else the text colour.
  QColor pendingColor() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void _applyColors();

  DashboardPendingButton* _pending = nullptr;
  QToolButton* _notifications = nullptr;
  QLabel* _badge = nullptr;
  QToolButton* _sync = nullptr;
  ProgressRing* _syncRing = nullptr;
  QToolButton* _settings = nullptr;
  QToolButton* _logout = nullptr;
  bool _syncing = false;
};

// The sign-out question, naming each kind of item that would be lost with its number.
QString dashboardLogoutMessage(const AccountItemCounts& lost);
// The same with changes alone.
QString dashboardLogoutMessage(int pendingCount);
// true: sign out; false or none otherwise.
QCoro::Task<std::optional<bool>> showDashboardLogoutConfirmationDialog(QWidget* context,
                                                                       AccountItemCounts lost);
QCoro::Task<std::optional<bool>> showDashboardLogoutConfirmationDialog(QWidget* context,
                                                                       int pendingCount);

// Shown while the very first data arrive: a spinner, "Synchronizace dat..." and the step text.
class DashboardInitialSyncScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardInitialSyncScreen(QWidget* parent = nullptr);
  void setStep(std::optional<QString> step);
  QLabel* stepLabel() const { return _step; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  std::optional<QString> _stepText;
  QLabel* _heading = nullptr;
  QLabel* _step = nullptr;
};

// The cards in one list, or, in landscape on a tablet-sized or larger window, in two columns
// (flex 5 and 6, 24 apart, at most 1200 wide together): left the personal statistics, quick
// actions and the user's karma; right the live karma, recent events, summary and last sync.
// Items 16 apart, 88 free below the last one for the floating button. Absent items are skipped.
class DashboardContentList : public QWidget {
  Q_OBJECT
 public:
  struct Items {
    QPointer<QWidget> personalStats, quickActions, karmaUser, liveKarma, recentEvents, summary,
        lastSync;
  };
  explicit DashboardContentList(QWidget* parent = nullptr);

  void setItems(Items items);
  // Where the items live: an item made there is not moved (and restyled) by setItems.
  QWidget* itemHost() const { return _row; }
  const Items& items() const { return _items; }
  bool isWide() const { return _wide; }
  // The items of the left column (all of them in the compact layout), then the right column's.
  QList<QWidget*> leftColumn() const;
  QList<QWidget*> rightColumn() const;
  // Lays out again when the window's size class changed.
  void relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Items _items;
  bool _wide = false;
  bool _laidOut = false;
  QWidget* _row = nullptr;
  QHBoxLayout* _columns = nullptr;
  QVBoxLayout* _left = nullptr;
  QVBoxLayout* _right = nullptr;
};
