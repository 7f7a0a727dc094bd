#pragma once
// "Statistiky průzkumníku": the signed-in user's score with its split by travel mode, the
// explorers' leaderboard and the progress in regions, on three tabs that also change by swiping.
// The screen fetches nothing itself: it reads the explorer's holder, so that what the explorer's
// sync already fetched shows at once, asks it to refresh the three once per opening (the score
// first, then the regions and the leaderboard together) and draws what it keeps; the two lists
// refresh again on a pull, and a refresh of the regions reaches the map's percentages too. All
// texts read the same in both languages.

#include <QCoro/QCoroTask>
#include <QWidget>

class ExplorerLeaderboardModel;
class ExplorerRegionsModel;
class PullToRefresh;
class QLabel;
class QListView;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class WorldExplorerProvider;

class WorldExplorerStatsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    WorldExplorerProvider* stats = nullptr;
    static Services fromRegistry();
  };

  explicit WorldExplorerStatsScreen(Services services, QWidget* parent = nullptr);

  QTabBar* tabBar() const { return _tabBar; }
  QStackedWidget* pages() const { return _pages; }
  // Each tab's state: "loading", "empty" or "list" ("score" for the score tab once it has one).
  QString scoreState() const;
  QString leaderboardState() const;
  QString regionsState() const;
  // The score tab's texts from top to bottom.
  QStringList scoreTexts() const;
  QListView* leaderboardList() const { return _leaderboardList; }
  QListView* regionsList() const { return _regionsList; }
  PullToRefresh* leaderboardPull() const { return _leaderboardPull; }
  PullToRefresh* regionsPull() const { return _regionsPull; }
  ExplorerRegionsModel* regionsModel() const { return _regionsModel; }
  ExplorerLeaderboardModel* leaderboardModel() const { return _leaderboardModel; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _buildScoreTab();
  QWidget* _buildListTab(QListView** list, PullToRefresh** pull, QStackedWidget** stack,
                         const QString& emptyText);
  QCoro::Task<void> _loadAll();
  QCoro::Task<void> _loadLeaderboard();
  QCoro::Task<void> _loadRegions();
  void _update();
  void _updateScore();
  void _watchSwipes(QWidget* surface);

  Services _services;
  QTabBar* _tabBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QStackedWidget* _scoreStack = nullptr;
  QVBoxLayout* _scoreRows = nullptr;
  QWidget* _scoreContent = nullptr;
  QStackedWidget* _leaderboardStack = nullptr;
  QStackedWidget* _regionsStack = nullptr;
  QListView* _leaderboardList = nullptr;
  QListView* _regionsList = nullptr;
  PullToRefresh* _leaderboardPull = nullptr;
  PullToRefresh* _regionsPull = nullptr;
  ExplorerLeaderboardModel* _leaderboardModel = nullptr;
  ExplorerRegionsModel* _regionsModel = nullptr;
  bool _loadingRegions = false;
  bool _loadingLeaderboard = false;
  QPoint _swipeFrom;
  bool _swiping = false;
};
