/*
 * Turns readings of a monotonic clock into single timings and race finishes, keeps them in memory,
 * and hands them to the service to be stored and then sent. Both modes share one clock
 * (`_hasClock`, `_counted`, `_runningSince`) and one state value, so a race and a single timing
 * cannot run side by side. A single save takes `_elapsed`, which a stop brings up to date, while a
 * race save takes `_finishes`. The coroutines suspend while the service works, so they hold a
 * QPointer to the provider and test it before touching members again.
 */
#include "providers/stopwatch/stopwatch_provider.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <exception>

#include "services/stopwatch/stopwatch_service.h"
#include "utils/clock.h"
#include "utils/error_utils.h"
#include "utils/monotonic_clock.h"

namespace {

// Without noquote() the line would be printed in quotes with its line breaks escaped, which would
// spoil the stack texts logged after a newline.
void stopkyLog(const QString& line) {
  qInfo().noquote() << QStringLiteral("[StopkyProvider] ") + line;
}

// What is known of where a failure arose (a request line and a stage); empty otherwise.
QString stopkyStack(const std::exception_ptr& failure) {
  // Rethrowing is how the type behind an exception_ptr is found; the catch-all keeps it from
  // escaping. `failure` must not be null, which holds for callers that pass what they have just
  // caught.
  try {
    std::rethrow_exception(failure);
  } catch (const DescribedFailure& described) {
    return described.stackText();
  } catch (...) {
    return {};
  }
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Ids 3 and 7 give "[3, 7]"; an empty list gives "[]".
QString idListText(const QList<qint64>& ids) {
  QStringList parts;
  for (const qint64 id : ids) parts << QString::number(id);
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace

void onStopwatchChanges(StopwatchProvider* holder, QObject* context, std::function<void()> react) {
  if (!holder) return;
  // The revision at connection is the baseline: connected at 5, a tick still shows 5 and is
  // skipped, a lap makes it 6 and `react` runs once for it.
  auto seen = std::make_shared<quint64>(holder->revision());
  QPointer<StopwatchProvider> watched(holder);
  QObject::connect(holder, &ChangeNotifier::changed, context,
                   [watched, seen, react = std::move(react)] {
                     if (!watched || watched->revision() == *seen) return;
                     *seen = watched->revision();
                     // The new revision is already remembered here, so a notification that `react`
                     // itself causes without a further change does not call it again.
                     react();
                   });
}

QString stopwatchTimerStateText(StopwatchTimerState state) {
  // There is no default branch, so a compiler can warn when a new state is left out; the empty
  // text below is for a value outside the enumerators.
  switch (state) {
    case StopwatchTimerState::idle:
      return QStringLiteral("StopwatchTimerState.idle");
    case StopwatchTimerState::personSelected:
      return QStringLiteral("StopwatchTimerState.personSelected");
    case StopwatchTimerState::running:
      return QStringLiteral("StopwatchTimerState.running");
    case StopwatchTimerState::stopped:
      return QStringLiteral("StopwatchTimerState.stopped");
  }
  return {};
}

// `service` and `clock` are kept as plain pointers and not deleted here, so both must outlive
// their use by the provider. A null service is accepted and leaves the list of events empty.
StopwatchProvider::StopwatchProvider(StopwatchService* service, const MonotonicClock* clock,
                                     QObject* parent)
    : ChangeNotifier(parent), _service(service), _clock(clock ? clock : &MonotonicClock::system()) {
  try {
    loadEvents();
  } catch (const std::exception& error) {
    // The box is not there (the database's start failed): no disciplines, and the next load tries
    // again.
    stopkyLog(QStringLiteral("loadEvents CHYBA: ") + describeError(error));
  }
}

// Microseconds counted so far, read fresh from the clock. After a first run of 2,000,000 and a
// restart 500,000 ago it gives 2,500,000; while stopped it gives `_counted` alone.
qint64 StopwatchProvider::_clockNow() const {
  if (!_hasClock) return 0;
  return _counted + (_runningSince ? _clock->nowMicroseconds() - *_runningSince : 0);
}

void StopwatchProvider::_changed() {
  // The revision moves before listeners hear of it; the other way round, onStopwatchChanges would
  // take the change for a tick and drop it.
  ++_revision;
  notifyListeners();
}

std::optional<qint64> StopwatchProvider::_person() const {
  return _signedInPerson ? _signedInPerson() : std::nullopt;
}

int StopwatchProvider::pendingCount() const {
  if (!_service) return 0;
  try {
    return _service->pendingCount(_person());
  } catch (const std::exception& error) {
    // A box that cannot be read holds nothing that could be sent either; the screens that show
    // the count keep working.
    stopkyLog(QStringLiteral("pendingCount CHYBA: ") + describeError(error));
    return 0;
  }
}

// An empty answer means no finish, which is distinct from a finish at 0 ms.
std::optional<qint64> StopwatchProvider::finishMsOf(qint64 camperId) const {
  for (const StopwatchFinish& finish : _finishes) {
    if (finish.camperId == camperId) return finish.milliseconds;
  }
  return std::nullopt;
}

void StopwatchProvider::loadEvents() {
  if (!_service) return;
  // If the read throws, the assignment does not happen: the earlier list stays, nothing is
  // notified and the exception goes to the caller.
  _events = _service->getEvents();
  _changed();
}

// Does not notify, so callers follow it with `_changed()` or loadEvents(). Without an active event
// or a service the list becomes empty.
void StopwatchProvider::_reloadResults() {
  _results = _activeEvent && _service ? _service->getResultsForEvent(_activeEvent->id)
                                      : QList<std::shared_ptr<StopwatchResult>>();
}

bool StopwatchProvider::_timingIsSignedIns() const {
  if (!_hasClock || !_timingOwner || !_signedInOwner) return true;
  // Both sides may be compared as optionals: when nobody is signed in now, a timing that has an
  // owner does not match.
  return _signedInOwner() == _timingOwner;
}

// Must run before `_hasClock` is set, or the owner would not be recorded. A restart after a stop
// finds the clock already there and keeps the first owner.
void StopwatchProvider::_claimTiming() {
  if (!_hasClock) _timingOwner = _signedInOwner ? _signedInOwner() : std::nullopt;
}

int StopwatchProvider::unsavedCount(const std::optional<DataOwner>& owner) const {
  if (!_hasClock) return 0;
  // Another owner's timing is left out only when both owners are known; a timing without a
  // recorded owner matches whoever is asked for.
  if (owner && _timingOwner && *owner != *_timingOwner) return 0;
  if (_raceStarted) return static_cast<int>(_finishes.size());
  return _selectedCamper ? 1 : 0;
}

void StopwatchProvider::discardUnsaved(const std::optional<DataOwner>& owner) {
  if (!_hasClock) return;
  if (owner && _timingOwner && *owner != *_timingOwner) return;
  _finishes.clear();
  _raceStarted = false;
  _resetTimer();
  _changed();
}

// Leaves `_finishes` and `_raceStarted` alone and does not notify, so callers that drop a race
// clear those two themselves. Dropping the owner together with the clock lets the next start claim
// the timing anew.
void StopwatchProvider::_resetTimer() {
  _timingOwner.reset();
  _hasClock = false;
  _counted = 0;
  _runningSince.reset();
  _elapsed = 0;
  _selectedCamper.reset();
  _laps.clear();
  _state = StopwatchTimerState::idle;
}

void StopwatchProvider::selectEvent(std::shared_ptr<StopwatchEvent> event) {
  _activeEvent = std::move(event);
  // Has to follow the assignment above, because the results are looked up by the active event's
  // id. A null event is allowed and gives no results.
  _reloadResults();
  _finishes.clear();
  _raceStarted = false;
  _resetTimer();
  _changed();
}

// The name is taken by value so that it lives in the coroutine frame, whatever becomes of the
// caller's string during the store.
QCoro::Task<void> StopwatchProvider::createEvent(QString name, bool isRaceMode) {
  QPointer<StopwatchProvider> self(this);
  StopwatchService* service = _service;
  try {
    stopkyLog(QStringLiteral("createEvent start: name=\"%1\" isRaceMode=%2")
                  .arg(name, boolText(isRaceMode)));
    const QString id = QString::number(Clock::instance().nowMs());
    auto event =
        std::make_shared<StopwatchEvent>(id, name.trimmed(), Clock::instance().now(), isRaceMode);
    stopkyLog(QStringLiteral("createEvent: StopwatchEvent vytvořen id=") + id);
    co_await service->createEvent(event);
    stopkyLog(QStringLiteral("createEvent: uloženo do Qorm, volám _loadEvents"));
    // The event is stored by now; with the provider gone there is just no list left to reload.
    if (!self) co_return;
    loadEvents();
    stopkyLog(QStringLiteral("createEvent: hotovo, events=%1").arg(_events.size()));
  } catch (const std::exception&) {
    const std::exception_ptr failure = std::current_exception();
    stopkyLog(QStringLiteral("createEvent CHYBA: ") + describeError(failure) + u'\n' +
              stopkyStack(failure));
    throw;
  }
}

QCoro::Task<void> StopwatchProvider::deleteEvent(QString id) {
  QPointer<StopwatchProvider> self(this);
  co_await _service->deleteEvent(id);
  if (!self) co_return;
  // Compared after the await, so it is the event active now that counts, not the one active when
  // the deletion was asked for. Its unsaved timing and finishes go with it.
  if (_activeEvent && _activeEvent->id == id) {
    _activeEvent.reset();
    _results.clear();
    _finishes.clear();
    _raceStarted = false;
    _resetTimer();
  } else {
    _reloadResults();
  }
  // Also supplies the notification for both branches above.
  loadEvents();
}

void StopwatchProvider::selectCamper(const Camper& camper) {
  _selectedCamper = camper;
  _state = StopwatchTimerState::personSelected;
  _changed();
}

void StopwatchProvider::startTimer() {
  _claimTiming();
  _hasClock = true;
  // A start while already running keeps the original start time; a start after a stop opens a new
  // run on top of `_counted`.
  if (!_runningSince) _runningSince = _clock->nowMicroseconds();
  _state = StopwatchTimerState::running;
  _changed();
}

// Nothing here schedules ticks: whoever shows the time calls this, and between calls `_elapsed`
// stays at the last value.
void StopwatchProvider::tick() {
  if (_state != StopwatchTimerState::running) return;
  _elapsed = _clockNow();
  notifyListeners();  // the time alone: no new revision
}

void StopwatchProvider::recordLap() {
  if (_state != StopwatchTimerState::running) return;
  if (_activeEvent && _activeEvent->isRaceMode) return;
  // Read from the clock rather than from `_elapsed`, which is only as fresh as the last tick.
  _laps << _clockNow();
  _changed();
}

void StopwatchProvider::stopTimer() {
  // The total is taken before `_runningSince` is cleared, or the current run would be lost. A
  // second stop finds no run open and keeps the same total.
  _counted = _clockNow();
  _runningSince.reset();
  _elapsed = _counted;
  _state = StopwatchTimerState::stopped;
  _changed();
}

QCoro::Task<StopwatchSyncResult> StopwatchProvider::saveAndReset() {
  if (!_selectedCamper || !_activeEvent) co_return StopwatchSyncResult::empty();
  // Another account's time is never stored under this one's name; it waits for its owner's
  // answer at the user switch.
  if (!_timingIsSignedIns()) {
    stopkyLog(QStringLiteral("saveAndReset: měření jiného účtu, neukládám"));
    co_return StopwatchSyncResult::empty();
  }
  QPointer<StopwatchProvider> self(this);
  StopwatchService* service = _service;
  _isSaving = true;
  _changed();
  QList<qint64> laps;
  // Each cumulative mark is truncated by itself, so errors do not add up: 1,500,900 and 3,000,200
  // become 1500 and 3000.
  for (const qint64 mark : _laps) laps << mark / 1000;
  // Built before the first suspension, so a camper or event chosen during the store cannot alter
  // it. An `_elapsed` of 12,345,678 is stored as 12345 ms.
  auto result = std::make_shared<StopwatchResult>(_activeEvent->id, _selectedCamper->nId,
                                                  _selectedCamper->fullName(), _elapsed / 1000,
                                                  Clock::instance().now(), false, laps, _person());
  // The failure is kept rather than thrown at once, because `_isSaving` must first be cleared, and
  // that only if the provider still exists.
  std::exception_ptr failure;
  try {
    co_await service->storeResult(result);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return StopwatchSyncResult::empty();
  }
  _isSaving = false;
  // A store can throw after the record has reached the box. isInBox() decides, so such a result
  // counts as saved and is not stored twice by another try.
  if (failure && !result->isInBox()) {
    // Not stored: the stopped timing stays for another try.
    _changed();
    std::rethrow_exception(failure);
  }
  // Stored: the timing is done with, whatever the send makes of it.
  _reloadResults();
  _resetTimer();
  _changed();
  co_return co_await _sendAfterSave();
}

// Shared by both saves. A std::exception from the send ends up in `_lastSyncError` instead of
// being thrown, since a caller would otherwise read it as a failed store.
QCoro::Task<StopwatchSyncResult> StopwatchProvider::_sendAfterSave() {
  QPointer<StopwatchProvider> self(this);
  StopwatchService* service = _service;
  if (_held()) {
    _lastSyncError.reset();
    _changed();
    co_return StopwatchSyncResult::empty();
  }
  StopwatchSyncResult outcome;
  std::optional<QString> failure;
  try {
    outcome = co_await service->sendStored();
  } catch (const std::exception&) {
    // The result is stored; what kept it from going is the sync error, as a failed post is.
    failure = describeError(std::current_exception());
  }
  if (!self) co_return outcome;
  _reloadResults();
  _lastSyncError = outcome.errors.isEmpty() ? std::nullopt : std::optional(outcome.errors.first());
  // After a throw `outcome` is still the default one, so the caught text takes the place of
  // whatever the line above chose.
  if (failure) _lastSyncError = failure;
  _changed();
  co_return outcome;
}

void StopwatchProvider::discardAndReset() {
  _resetTimer();
  _changed();
}

void StopwatchProvider::setRaceParticipants(QList<qint64> ids) {
  stopkyLog(QStringLiteral("setRaceParticipants: %1 účastníků, activeEvent=%2")
                .arg(ids.size())
                .arg(_activeEvent ? _activeEvent->id : QStringLiteral("null")));
  if (!_activeEvent) return;
  _activeEvent->participantIds = std::move(ids);
  stopkyLog(QStringLiteral("setRaceParticipants: volám .save() na QormObject isInBox=") +
            boolText(_activeEvent->isInBox()));
  try {
    // This save is a plain call with no suspension, so no check that the provider still exists is
    // needed.
    _activeEvent->save();
  } catch (const std::exception&) {
    const std::exception_ptr failure = std::current_exception();
    stopkyLog(QStringLiteral("setRaceParticipants CHYBA: ") + describeError(failure) + u'\n' +
              stopkyStack(failure));
    throw;
  }
  stopkyLog(QStringLiteral("setRaceParticipants: uloženo"));
  _changed();
}

void StopwatchProvider::startRace() {
  stopkyLog(QStringLiteral("startRace: participantIds=") +
            (_activeEvent ? idListText(_activeEvent->participantIds) : QStringLiteral("null")));
  _claimTiming();
  _hasClock = true;
  // As with a single timing, a race started again after a stop goes on from the counted time, and
  // the finishes already recorded stay.
  if (!_runningSince) _runningSince = _clock->nowMicroseconds();
  _raceStarted = true;
  _state = StopwatchTimerState::running;
  _changed();
}

void StopwatchProvider::finishParticipant(const Camper& camper) {
  stopkyLog(QStringLiteral("finishParticipant: camperId=%1 raceStarted=%2 state=%3")
                .arg(camper.nId)
                .arg(boolText(_raceStarted), stopwatchTimerStateText(_state)));
  if (!_raceStarted || _state != StopwatchTimerState::running) return;
  // Keeps `_finishes` to one entry per camper, which the lookup in saveRaceResults relies on.
  if (finishMsOf(camper.nId)) return;
  // Truncated to milliseconds: 61,234,567 on the clock is recorded as 61234.
  const qint64 ms = _clockNow() / 1000;
  _finishes << StopwatchFinish{camper.nId, ms, camper.sName + u' ' + camper.sSurname};
  stopkyLog(QStringLiteral("finishParticipant: zaznameno %1ms, celkem doběhlo %2")
                .arg(ms)
                .arg(_finishes.size()));
  _changed();
}

// Closes the clock as stopTimer does but leaves `_finishes` in place, for saveRaceResults to store
// or discardRace to drop.
void StopwatchProvider::stopRace() {
  _counted = _clockNow();
  _runningSince.reset();
  _elapsed = _counted;
  _raceStarted = false;
  _state = StopwatchTimerState::stopped;
  _changed();
}

void StopwatchProvider::discardRace() {
  _finishes.clear();
  _raceStarted = false;
  _resetTimer();
  _changed();
}

QCoro::Task<StopwatchSyncResult> StopwatchProvider::saveRaceResults(QList<Camper> participants) {
  stopkyLog(QStringLiteral("saveRaceResults: %1 účastníků, doběhlo=%2")
                .arg(participants.size())
                .arg(_finishes.size()));
  if (!_activeEvent) {
    stopkyLog(QStringLiteral("saveRaceResults: activeEvent je null, vracím prázdný výsledek"));
    co_return StopwatchSyncResult::empty();
  }
  if (!_timingIsSignedIns()) {
    stopkyLog(QStringLiteral("saveRaceResults: závod jiného účtu, neukládám"));
    co_return StopwatchSyncResult::empty();
  }
  QPointer<StopwatchProvider> self(this);
  StopwatchService* service = _service;
  // The event id, finishes and person are copied before the first suspension, since the members
  // may change while the stores are awaited.
  const QString eventId = _activeEvent->id;
  const QList<StopwatchFinish> finishes = _finishes;
  const std::optional<qint64> person = _person();
  _isSaving = true;
  _changed();

  // Who is saved, in order: the participants as given, then finishers no longer among them.
  QList<StopwatchFinish> toSave;
  QList<qint64> listed;
  for (const Camper& camper : participants) {
    // Listed whether or not the camper finished. With participants 1, 2, 3 and finishes in the
    // order 3, 1, 9, the saved order is 1, 3, 9.
    listed << camper.nId;
    const auto finish = std::find_if(finishes.cbegin(), finishes.cend(),
                                     [&](const auto& f) { return f.camperId == camper.nId; });
    if (finish == finishes.cend()) {
      stopkyLog(QStringLiteral("saveRaceResults: %1 %2 nedoběhl, přeskakuji")
                    .arg(camper.sName, camper.sSurname));
      continue;
    }
    toSave << *finish;
  }
  for (const StopwatchFinish& finish : finishes) {
    if (!listed.contains(finish.camperId)) toSave << finish;
  }

  qsizetype stored = 0;
  std::exception_ptr failure;
  // Stored one after another, ending at the first failure, so `stored` is both the count of saved
  // finishes and the index of the first one not saved.
  for (const StopwatchFinish& finish : toSave) {
    stopkyLog(QStringLiteral("saveRaceResults: ukládám %1 → %2ms")
                  .arg(finish.camperName)
                  .arg(finish.milliseconds));
    auto result = std::make_shared<StopwatchResult>(eventId, finish.camperId, finish.camperName,
                                                    finish.milliseconds, Clock::instance().now(),
                                                    false, QList<qint64>{}, person);
    try {
      co_await service->storeResult(result);
    } catch (...) {
      failure = std::current_exception();
      stopkyLog(QStringLiteral("saveRaceResults CHYBA: ") + describeError(failure) + u'\n' +
                stopkyStack(failure));
      // The store threw but the record is in the box, so this finish counts as saved and is not
      // put back for another try.
      if (result->isInBox()) ++stored;
      break;
    }
    ++stored;
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return StopwatchSyncResult::empty();
  }
  _isSaving = false;
  if (failure) {
    // The finishes not stored stay with the stopped race for another save; the ones stored go
    // with the next send.
    _finishes.clear();
    // If the third of five fails without reaching the box, `stored` is 2 and the entries at
    // indexes 2 to 4 return to `_finishes`.
    for (qsizetype i = stored; i < toSave.size(); ++i) _finishes << toSave.at(i);
    // A second exception here would replace the store's failure, which is the one the caller has
    // to see.
    try {
      _reloadResults();
    } catch (const std::exception&) {
      // The box that refused the store may refuse the read too: the list stays as it was.
    }
    _changed();
    std::rethrow_exception(failure);
  }
  _reloadResults();
  _finishes.clear();
  _raceStarted = false;
  _state = StopwatchTimerState::idle;
  _hasClock = false;
  _counted = 0;
  _runningSince.reset();
  _elapsed = 0;
  stopkyLog(QStringLiteral("saveRaceResults: hotovo, celkem výsledků=%1").arg(_results.size()));
  // With nobody to save no send is attempted, so an earlier send's error is cleared here instead
  // of by _sendAfterSave().
  if (toSave.isEmpty()) _lastSyncError.reset();
  _changed();
  if (toSave.isEmpty()) co_return StopwatchSyncResult::empty();
  co_return co_await _sendAfterSave();
}

QCoro::Task<StopwatchSyncResult> StopwatchProvider::syncPending() {
  QPointer<StopwatchProvider> self(this);
  StopwatchService* service = _service;
  // The queue may still hold the previous user's results until the switch is answered.
  if (!service || _held()) co_return StopwatchSyncResult::empty();
  _isSyncing = true;
  _lastSyncError.reset();
  _changed();
  StopwatchSyncResult outcome;
  std::exception_ptr failure;
  try {
    outcome = co_await service->syncPending();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
  }
  // Cleared on success and failure alike, before the rethrow below, so the flag cannot stay set
  // after a failed run.
  _isSyncing = false;
  if (failure) {
    _lastSyncError = describeError(failure);
  } else if (!outcome.errors.isEmpty()) {
    _lastSyncError = outcome.errors.first();
  }
  _changed();
  // Unlike the send after a save, a failure here is both kept in `_lastSyncError` and passed to
  // the caller, once listeners have been told.
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}
