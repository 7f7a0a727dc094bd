#pragma once
// The race stopwatch's one state holder: the disciplines, the active discipline with its results,
// the timing of one camper at a time (with laps), the mass-start race (each finish recorded by a
// tap) and the save and send flags. Lives as long as the application; a timing goes on while no
// screen shows it.
//
// Time comes only from a monotonic clock (MonotonicClock, a fake in tests): a start begins
// counting, a stop ends it, and the display's ticks, a lap, a finish and a stop each read the clock
// at that moment; the wall clock moves nothing. Stored milliseconds are the clock's microseconds
// truncated.
//
// Every operation notifies; so does each tick while a timing runs. `revision` moves with every
// change except a tick, so a screen rebuilds its lists only when they may have changed and a tick
// repaints the time alone.
//
// A race finish keeps the camper's name with the time, so a camper who left the camper list
// meanwhile (a sync) is still saved. A save resets the timing as soon as its store has succeeded,
// before the send, so a timing started while the send goes on is never touched by it. A save
// whose store fails leaves the stopped timing (or the race's finishes not stored) in place for
// another try, clears `isSaving` and reaches the caller.
//
// While `hold` answers true (a user switch not yet answered) a save only stores and nothing is
// sent, by a save or by syncPending: the queue may still hold the previous user's results.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/data_owner.h"
#include "models/diary/camper.h"
#include "models/stopwatch/stopwatch_records.h"
#include "utils/change_notifier.h"

class MonotonicClock;
class StopwatchService;

class StopwatchProvider;

// Calls `react` (while `context` lives) at every change of `holder` but its ticks, which move no
// revision: for screens that show its lists and counts rather than its running time, which would
// otherwise be rebuilt at every frame of a timing.
void onStopwatchChanges(StopwatchProvider* holder, QObject* context, std::function<void()> react);

enum class StopwatchTimerState { idle, personSelected, running, stopped };
// "StopwatchTimerState." and the value's name.
QString stopwatchTimerStateText(StopwatchTimerState state);

struct StopwatchFinish {
  qint64 camperId = 0;
  qint64 milliseconds = 0;
  QString camperName;  // sName, a blank and sSurname when the finish was recorded
};

class StopwatchProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Loads the disciplines at once. `clock` null: the machine's monotonic clock.
  explicit StopwatchProvider(StopwatchService* service, const MonotonicClock* clock = nullptr,
                             QObject* parent = nullptr);

  StopwatchService* service() const { return _service; }
  // The signed-in account's person id: stamped on every result measured, and whose results are
  // counted. None by default.
  void setSignedInPerson(std::function<std::optional<qint64>()> person) {
    _signedInPerson = std::move(person);
  }
  void setHold(std::function<bool()> hold) { _hold = std::move(hold); }
  // The signed-in (server, user), none while nobody is: a timing or race belongs to whoever was
  // signed in when its clock started, and only they can save it. None by default (then every
  // timing is everyone's).
  void setSignedInOwner(std::function<std::optional<DataOwner>()> owner) {
    _signedInOwner = std::move(owner);
  }
  // What is measured and not saved yet, of `owner` (none: of anyone): the timing of one camper
  // and each finish of a race.
  int unsavedCount(const std::optional<DataOwner>& owner) const;
  // Forgets that (a clear of the owner's items); nothing when it is another's.
  void discardUnsaved(const std::optional<DataOwner>& owner);
  // The signed-in account changed: counts and lists are another's (a new revision).
  void ownerChanged() { _changed(); }

  const QList<std::shared_ptr<StopwatchEvent>>& events() const { return _events; }
  const QList<std::shared_ptr<StopwatchResult>>& results() const { return _results; }
  const std::shared_ptr<StopwatchEvent>& activeEvent() const { return _activeEvent; }
  StopwatchTimerState state() const { return _state; }
  const std::optional<Camper>& selectedCamper() const { return _selectedCamper; }
  // The time shown, in microseconds.
  qint64 elapsedMicroseconds() const { return _elapsed; }
  // Lap marks: microseconds since the start, cumulative.
  QList<qint64> lapSplits() const { return _laps; }
  // Finishes of the running race, in the order they came.
  QList<StopwatchFinish> raceFinishes() const { return _finishes; }
  std::optional<qint64> finishMsOf(qint64 camperId) const;
  bool raceStarted() const { return _raceStarted; }
  bool isSaving() const { return _isSaving; }
  bool isSyncing() const { return _isSyncing; }
  const std::optional<QString>& lastSyncError() const { return _lastSyncError; }
  // Unsent results of the signed-in account.
  int pendingCount() const;
  quint64 revision() const { return _revision; }

  void loadEvents();
  void selectEvent(std::shared_ptr<StopwatchEvent> event);
  QCoro::Task<void> createEvent(QString name, bool isRaceMode);
  QCoro::Task<void> deleteEvent(QString id);

  void selectCamper(const Camper& camper);
  void startTimer();
  void tick();
  void recordLap();
  void stopTimer();
  // Stores the stopped timing and sends; the shared empty outcome without a camper or a
  // discipline (then nothing changes and nothing notifies). A failing store keeps the timing
  // stopped and reaches the caller.
  QCoro::Task<StopwatchSyncResult> saveAndReset();
  void discardAndReset();

  void setRaceParticipants(QList<qint64> ids);
  void startRace();
  // The first tap wins; nothing before the start or after the stop.
  void finishParticipant(const Camper& camper);
  void stopRace();
  void discardRace();
  // One result per finish: the participants' in the given order, then any finisher no longer
  // among them, in the order they finished; all are stored, then sent in one pass. A store that
  // fails keeps the race stopped with the finishes not stored and reaches the caller.
  QCoro::Task<StopwatchSyncResult> saveRaceResults(QList<Camper> participants);

  QCoro::Task<StopwatchSyncResult> syncPending();

 private:
  qint64 _clockNow() const;
  void _changed();
  void _resetTimer();
  void _reloadResults();
  std::optional<qint64> _person() const;
  bool _held() const { return _hold && _hold(); }
  // Whether the timing in memory may be saved under the account signed in now.
  bool _timingIsSignedIns() const;
  void _claimTiming();
  // The send after a save's store: none while held; its first failure becomes lastSyncError.
  QCoro::Task<StopwatchSyncResult> _sendAfterSave();

  StopwatchService* _service;
  const MonotonicClock* _clock;
  std::function<std::optional<qint64>()> _signedInPerson;
  std::function<bool()> _hold;
  std::function<std::optional<DataOwner>()> _signedInOwner;
  // Who was signed in when the clock of the timing or race in memory started.
  std::optional<DataOwner> _timingOwner;
  QList<std::shared_ptr<StopwatchEvent>> _events;
  QList<std::shared_ptr<StopwatchResult>> _results;
  std::shared_ptr<StopwatchEvent> _activeEvent;
  StopwatchTimerState _state = StopwatchTimerState::idle;
  std::optional<Camper> _selectedCamper;
  qint64 _elapsed = 0;
  // The stopwatch: made at the first start, dropped at a reset. Counted time of earlier runs plus,
  // while running, the time since `_runningSince`.
  bool _hasClock = false;
  qint64 _counted = 0;
  std::optional<qint64> _runningSince;
  QList<qint64> _laps;
  QList<StopwatchFinish> _finishes;
  bool _raceStarted = false;
  bool _isSaving = false;
  bool _isSyncing = false;
  std::optional<QString> _lastSyncError;
  quint64 _revision = 0;
};
