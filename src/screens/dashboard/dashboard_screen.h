#pragma once
// The home page. So far only the recent events card, the places reachable from here and signing
// out; the other cards come with the dashboard itself. Once the check below has passed, its first
// showing syncs the selected year, so a fresh start shows the server's data. After a switch of user
// with changes of the previous user still queued it asks whether to sign out again or delete them;
// until the question is answered no sync run starts, and each time the dashboard is shown again it
// asks again.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <memory>

#include "models/diary/event_reactions.h"

class AuthProvider;
class AuthService;
class AvatarImages;
class DashboardRecentEvents;
struct Event;
class QLabel;
class QPushButton;
class QShowEvent;

class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(AuthProvider* auth, QWidget* parent = nullptr);
  ~DashboardScreen() override;

  DashboardRecentEvents* recentEvents() const { return _recentEvents; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _retranslate();
  // Asks what to do with the previous user's queued changes after a switch of user.
  QCoro::Task<void> _handleUserSwitch();
  // The first sync of the selected year, once the user-switch check let it through.
  void _syncOnce();
  void _afterFirstPaint();
  void _checkUserSwitchSoon();
  void _updateRecentEvents();
  void _fetchMissingReactions(const QList<std::shared_ptr<Event>>& events);
  QCoro::Task<void> _fetchReactions(qint64 eventId);
  QCoro::Task<void> _readToken(AuthService* auth);

  AuthProvider* _auth;
  QLabel* _title = nullptr;
  QPushButton* _logout = nullptr;
  bool _askingUserSwitch = false;  // the dialog is open
  bool _synced = false;            // the first sync has been asked for
  bool _painted = false;           // the first frame is out: the stored data may be read from now
  std::unique_ptr<AvatarImages> _images;
  DashboardRecentEvents* _recentEvents = nullptr;
  QSet<qint64> _reactionsLoading;
  QHash<qint64, ReactionCounts> _reactions;
};
