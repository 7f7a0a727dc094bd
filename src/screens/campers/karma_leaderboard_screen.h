#pragma once
// The karma leaderboard of the selected year ("/home/karma"): a year filter and a refresh button
// in the header, and below either the loading indicator, the offline view (a failed load), "Žádná
// karma data" or the ranked list, in that order of checks. It loads after its first frame; a
// choice of year sets the application's selected year (without waiting for it to be saved) and
// loads that year at once. A tap on a person opens their detail.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class KarmaLeaderboardContent;
class KarmaProvider;
class OfflineWidget;
class ProgressRing;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class SettingsProvider;

class KarmaLeaderboardScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    KarmaProvider* karma = nullptr;
    SettingsProvider* settings = nullptr;
    std::function<void(qint64 personId)> openPerson;
    static Services fromRegistry();
  };

  explicit KarmaLeaderboardScreen(Services services, QWidget* parent = nullptr);

  QToolButton* yearButton() const { return _yearButton; }
  QToolButton* refreshButton() const { return _refresh; }
  // Fills the year menu as it is when it opens (the current year from the clock).
  QMenu* prepareYearMenu();
  // Which body shows: "loading", "offline", "empty" or "list".
  QString bodyState() const;
  KarmaLeaderboardContent* content() const { return _content; }
  OfflineWidget* offlineView() const { return _offline; }

  // The choice of a year menu entry (none: all years).
  void chooseYear(std::optional<int> year);
  QCoro::Task<void> refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _updateYearButton();
  void _retranslate();
  // The header's icons, in the current scheme's colours.
  void _recolour();

  Services _services;
  QLabel* _title = nullptr;
  QToolButton* _yearButton = nullptr;
  QToolButton* _refresh = nullptr;
  QMenu* _yearMenu = nullptr;
  QStackedWidget* _stack = nullptr;
  ProgressRing* _loading = nullptr;
  OfflineWidget* _offline = nullptr;
  QLabel* _empty = nullptr;
  KarmaLeaderboardContent* _content = nullptr;
};
