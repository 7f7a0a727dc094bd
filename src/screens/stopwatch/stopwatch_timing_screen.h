#pragma once
// The timing of one discipline (the state holder's active one). A standard discipline times one
// camper at a time with laps and shows the discipline's five best campers; a race starts all its
// participants at once and records each finish by a tap on the participant's card.
//
// The display follows the holder's clock at every frame (a 16 ms precise timer) only while a timing
// started here runs, or from the first frame when the screen opens on a running one; such a tick
// repaints the time alone, while any other change of the holder rebuilds the screen.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/camper.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ProgressRing;
class StopwatchAvatarImages;
class StopwatchLapListView;
class StopwatchLapModel;
class StopwatchParticipantListView;
class StopwatchParticipantModel;
class StopwatchProvider;
class StopwatchTimerDisplay;

class StopwatchTimingScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    StopwatchProvider* stopwatch = nullptr;
    // The local camper list (DataProvider::campers).
    std::function<QList<Camper>()> campers;
    // The access token for the campers' photos.
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    // The pickers; by default the bottom sheets.
    std::function<QCoro::Task<std::optional<Camper>>(QWidget*, QList<Camper>)> pickCamper;
    std::function<QCoro::Task<std::optional<QList<qint64>>>(QWidget*, QList<Camper>, QList<qint64>)>
        pickParticipants;
    // Opens a location; by default through the router.
    std::function<void(const QString&)> open;
    static Services fromRegistry();
  };

  StopwatchTimingScreen(QString eventId, Services services, QWidget* parent = nullptr);

  const QString& eventId() const { return _eventId; }
  bool isTicking() const { return _ticker.isActive(); }
  // The widgets the tests and the renderer find.
  QLabel* titleLabel() const { return _title; }
  QLabel* measurementsLabel() const { return _measurements; }
  QToolButton* resultsButton() const { return _resultsButton; }
  StopwatchTimerDisplay* display() const;
  QWidget* camperChip() const { return _camperChip; }
  StopwatchLapModel* lapModel() const { return _lapModel; }
  StopwatchParticipantListView* participantList() const { return _participants; }
  StopwatchParticipantModel* participantModel() const { return _participantModel; }
  QLabel* noParticipants() const { return _noParticipants; }
  QWidget* leaderboard() const { return _leaderboard; }
  // The names and times of the mini leaderboard's rows, "Name=01:00.00".
  QStringList leaderboardRows() const;
  QPushButton* showAllButton() const { return _showAll; }
  QPushButton* button(const char* name) const;
  // Rebuilds of the whole screen so far (ticks repaint the time alone).
  int rebuilds() const { return _rebuilds; }

  QCoro::Task<void> save();
  QCoro::Task<void> saveRace();
  QCoro::Task<void> pickCamper();
  QCoro::Task<void> editParticipants();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _firstFrame();
  void _onHolderChanged();
  void _rebuild();
  void _rebuildLeaderboard();
  void _startTicker();
  void _stopTicker();
  QList<Camper> _campers() const;
  QList<qint64> _participantIds() const;

  QString _eventId;
  Services _services;
  QPointer<StopwatchProvider> _stopwatch;
  QTimer _ticker;
  quint64 _builtRevision = ~quint64(0);
  int _rebuilds = 0;
  StopwatchAvatarImages* _avatars = nullptr;

  QLabel* _title = nullptr;
  QLabel* _measurements = nullptr;
  QToolButton* _resultsButton = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _standard = nullptr;
  QWidget* _race = nullptr;
  StopwatchTimerDisplay* _standardDisplay = nullptr;
  StopwatchTimerDisplay* _raceDisplay = nullptr;
  QWidget* _camperChip = nullptr;
  QLabel* _camperName = nullptr;
  StopwatchLapListView* _laps = nullptr;
  StopwatchLapModel* _lapModel = nullptr;
  QWidget* _leaderboard = nullptr;
  QLabel* _leaderboardTitle = nullptr;
  QWidget* _leaderboardRows = nullptr;
  QPushButton* _showAll = nullptr;
  StopwatchParticipantListView* _participants = nullptr;
  StopwatchParticipantModel* _participantModel = nullptr;
  QLabel* _noParticipants = nullptr;
  QStackedWidget* _participantPages = nullptr;
  ProgressRing* _standardBusy = nullptr;
  ProgressRing* _raceBusy = nullptr;
  QHash<QString, QPushButton*> _buttons;
};
