#pragma once
// The home page of the signed-in user: status banners, then the cards of the selected year built
// from the local data (personal statistics, quick actions, karma, recent events, summary, last
// sync), the header's actions and the floating speed dial.
//
// Nothing reads the stored data or the network before the first frame: the page first paints its
// recent-events card in its loading state, then runs its first-frame work once: it listens for
// regained connectivity, checks for an update, takes the server's quick-action and game policy
// from "/data/me", refreshes the karma cards, reads the access token and, after a switch of user
// with changes of the previous user still queued, asks whether to sign out again or delete them.
// A switch is another user, or the same user id on another server; from another server, what is
// cached goes too, also when nothing is queued.
// The first sync of the selected year starts as soon as no such question is open: until it is
// answered no sync run sends anything, and each time the dashboard is shown again it asks again.
// Signing out discards every queued change (the warning names them all) and their files.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/diary/event_reactions.h"
#include "models/diary/summary.h"

class DataProvider;
struct Camper;
class AuthProvider;
class AuthService;
class AvatarImages;
class CollapsibleHeaderScaffold;
class ConnectivityProvider;
class DashboardAppBarActions;
class DashboardContentList;
class DashboardInitialSyncScreen;
class DashboardKarmaUserCard;
class DashboardLastSyncText;
class DashboardQuickActions;
class DashboardRecentEvents;
class DashboardSpeedDial;
class DashboardStatusBanners;
class DashboardSummaryCard;
class DashboardUpdateBanner;
struct Event;
class QLabel;
class QShowEvent;
class QStackedWidget;

// What the cards show for the selected year and the signed-in user, read from the local data: the
// user's camper (none when the user id names none), their summary row, how many events concern
// them (none without a user id; a user id that is no number counts as 0) and the recent events.
struct DashboardContentData {
  std::shared_ptr<Camper> camper;
  std::optional<PersonSummary> personSummary;
  int ownEvents = 0;
  QList<std::shared_ptr<Event>> recentEvents;
};
DashboardContentData dashboardContentData(const DataProvider& data, std::optional<int> year,
                                          const std::optional<QString>& userId);

class DashboardKarmaSection;
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(AuthProvider* auth, QWidget* parent = nullptr);
  ~DashboardScreen() override;

  // Tests hand in their own connectivity holder (null: the registry's).
  static void setConnectivityForTests(ConnectivityProvider* connectivity);

  CollapsibleHeaderScaffold* scaffold() const { return _scaffold; }
  DashboardRecentEvents* recentEvents() const { return _recentEvents; }
  DashboardQuickActions* quickActions() const { return _quickActions; }
  DashboardContentList* content() const { return _content; }
  DashboardStatusBanners* banners() const { return _banners; }
  DashboardAppBarActions* appBarActions() const { return _actions; }
  DashboardSpeedDial* speedDial() const { return _speedDial; }
  // The user's own karma card; null without a registry.
  DashboardKarmaUserCard* karmaUserCard() const;
  QLabel* emptyLabel() const { return _empty; }
  // The shown part: "content", "initialSync" or "empty".
  QString shownBody() const;
  const QHash<qint64, ReactionCounts>& reactions() const { return _reactions; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _retranslate();
  void _afterFirstPaint();
  // What the page asks of the server and of the account (the first sync, the server's quick
  // actions, the update check, the karma cards, the token, the user-switch question): at once, or
  // once the keyring has confirmed a remembered account, never for one it did not.
  void _startAccountWorkWhenConfirmed();
  void _startAccountWork();
  void _checkUserSwitchSoon();
  // Asks what to do with the previous user's queued changes after a switch of user.
  QCoro::Task<void> _handleUserSwitch();
  // The first sync of the selected year, once no user-switch question holds it back.
  void _syncOnce();
  void _onConnectivityChanged();
  QCoro::Task<void> _fetchServerQuickActions();
  void _refreshKarmaData(std::optional<int> year);
  QCoro::Task<void> _readToken(AuthService* auth);
  QCoro::Task<void> _handleManualSync();
  QCoro::Task<void> _handleLogout();
  void _toggleSpeedDial();
  void _openAddEvent();
  void _openAddCamper();

  // The places of the karma cards of the user and of the whole camp; empty until they exist.
  void _placeKarmaCards();

  void _updateHeader();
  void _updateBanners();
  void _updateContent();
  void _updateQuickActions();
  void _fetchMissingReactions(const QList<std::shared_ptr<Event>>& events);
  QCoro::Task<void> _fetchReactions(qint64 eventId);

  AuthProvider* _auth;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  DashboardAppBarActions* _actions = nullptr;
  DashboardSpeedDial* _speedDial = nullptr;
  QWidget* _enrollment = nullptr;
  QLabel* _enrollmentText = nullptr;
  DashboardUpdateBanner* _updateBanner = nullptr;
  DashboardStatusBanners* _banners = nullptr;
  QStackedWidget* _stack = nullptr;
  DashboardContentList* _content = nullptr;
  DashboardInitialSyncScreen* _initialSync = nullptr;
  QLabel* _empty = nullptr;
  QWidget* _personalStats = nullptr;
  DashboardQuickActions* _quickActions = nullptr;
  // Loads the karma cards and makes the personal statistics card; hidden itself.
  DashboardKarmaSection* _karma = nullptr;
  QWidget* _karmaUserCard = nullptr;
  QWidget* _liveKarmaCard = nullptr;
  DashboardRecentEvents* _recentEvents = nullptr;
  DashboardSummaryCard* _summary = nullptr;
  DashboardLastSyncText* _lastSync = nullptr;

  QPointer<ConnectivityProvider> _connectivity;
  bool _wasOnline = true;
  bool _speedDialOpen = false;
  bool _askingUserSwitch = false;  // a switch is being asked about or cleared
  bool _synced = false;            // the first sync has been asked for
  bool _painted = false;           // the first frame is out: the stored data may be read from now
  QMetaObject::Connection _accountConfirmation;
  std::optional<QString> _accessToken;
  std::unique_ptr<AvatarImages> _images;
  QSet<qint64> _reactionsLoading;
  QHash<qint64, ReactionCounts> _reactions;
};
