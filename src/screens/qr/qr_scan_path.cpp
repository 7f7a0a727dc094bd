/*
 * Carries one checkpoint code at a time through the online try and, without an answer, the offline
 * step. submit settles a code at once while the road is busy; otherwise it becomes the loop that
 * drives _run for its own code and then for those that lined up behind it. _current marks the road
 * as busy, _waiting keeps the order, and _taken holds the tickets and accounts of the codes. The
 * object can be deleted during a suspension or by a slot or callback, so the coroutines keep a
 * QPointer to it and test that before touching members again.
 */
#include "screens/qr/qr_scan_path.h"

#include <QPointer>
#include <QScopeGuard>
#include <cstdlib>
#include <exception>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "services/auth/data_owners.h"
#include "services/diagnostics/file_log.h"
#include "utils/error_utils.h"

QrScanPath::QrScanPath(qint64 gameId, WhileBusy whileBusy, Steps steps, QObject* parent)
    : QObject(parent), _gameId(gameId), _whileBusy(whileBusy), _steps(std::move(steps)) {}

QrScanPath::~QrScanPath() {
  // The page goes while codes are on the road: they are the holder's, and each goes into the
  // offline queue now. The one in flight keeps its ticket until its answer or failure comes.
  QrGamesProvider* holder = _steps.holder;
  if (!holder) return;
  QList<quint64> tickets;
  // _taken covers the code on the road as well as those waiting, so one call hands over both.
  for (const Taken& taken : std::as_const(_taken)) tickets << taken.ticket;
  if (tickets.isEmpty()) return;
  holder->queueScansOnTheirWay(tickets);
  for (const QString& code : std::as_const(_waiting)) {
    _log(QStringLiteral("scan-left"), code, QStringLiteral("queued offline: the page closed"));
    // No _run will start for a waiting code any more, so its ticket is given back here. The ticket
    // of the code in flight is given back by the guard in its own _run, which still needs it when
    // the answer comes.
    holder->releaseScan(_taken.value(code).ticket);
  }
  if (_current) {
    _log(QStringLiteral("scan-left"), *_current,
         QStringLiteral("queued offline: the page closed before the answer"));
  }
}

// Records who scanned the code before anything is sent. Without a holder the ticket stays 0, which
// the rest of the class reads as "no ticket", and the account is the one signed in at this moment.
void QrScanPath::_take(const QString& code) {
  Taken taken;
  if (QrGamesProvider* holder = _steps.holder) {
    taken.ticket = holder->takeScan(code, _gameId, _steps.latitude, _steps.longitude);
    taken.owner = holder->scanOwner(taken.ticket);
  } else if (const std::optional<DataOwners> owners = installedDataOwners()) {
    taken.owner = owners->signedIn;
  }
  _taken.insert(code, taken);
}

// Runs while the failed code is still in _current, and only empties the line behind it. The list
// is copied first because the page's message names the codes after _waiting has been cleared.
void QrScanPath::_leaveWaiting(const QString& why) {
  if (_waiting.isEmpty()) return;
  const QStringList codes = _waiting;
  QrGamesProvider* holder = _steps.holder;
  QList<quint64> tickets;
  for (const QString& code : codes) tickets << _taken.value(code).ticket;
  const QStringList queued = holder ? holder->queueScansOnTheirWay(tickets) : QStringList();
  for (const QString& code : codes) {
    // A code may already have been in the queue before this call and so be absent from the
    // returned list; its ticket is asked as well.
    const bool kept =
        queued.contains(code) || (holder && holder->isScanQueued(_taken[code].ticket));
    // Logged before the entry leaves _taken, since _log looks up the scanning account there.
    _log(kept ? QStringLiteral("scan-left") : QStringLiteral("scan-dropped"), code,
         (kept ? QStringLiteral("queued offline: ") : QStringLiteral("not taken: ")) + why);
    if (holder) holder->releaseScan(_taken.value(code).ticket);
    _taken.remove(code);
  }
  _waiting.clear();
  emit waitingChanged();
  if (!_steps.message) return;
  const QString list = codes.join(QStringLiteral(", "));
  if (holder) {
    _steps.message(tr2("Skenování se přerušilo; kódy %1 byly uloženy offline a odešlou se po "
                       "připojení.",
                       "Scanning broke off; the codes %1 were saved offline and sync when "
                       "connected.")
                       .arg(list),
                   true);
  } else {
    _steps.message(tr2("Skenování se přerušilo; kódy %1 nebyly přijaty. Naskenuj je znovu.",
                       "Scanning broke off; the codes %1 were not taken. Scan them again.")
                       .arg(list),
                   true);
  }
}

QString QrScanPath::waitingText(const QStringList& codes) {
  return tr2("Čeká na předchozí sken: ", "Waiting for the previous scan: ") +
         codes.join(QStringLiteral(", "));
}

QString QrScanPath::queuedText() {
  return tr2("Sken uložen offline, synchronizuje se po připojení",
             "Scan saved offline, will sync when connected");
}

QString QrScanPath::clockText(std::chrono::milliseconds difference) {
  // The sign is dropped, so a phone that is behind reads the same as one ahead: -150000 ms gives
  // 150000 / 60000 = 2 minutes.
  const qint64 minutes = std::llabs(static_cast<long long>(difference.count())) / 60000;
  return tr2("Čas tvého telefonu se liší od serveru o %1 minut.\n\nV řetězové stopované to "
             "nelze povolit — uprav si čas v nastavení zařízení a zkus znovu.",
             "Your phone's clock differs from the server by %1 minutes.\n\nThis is not allowed "
             "in chain mode — adjust your device time in settings and try again.")
      .arg(minutes);
}

void QrScanPath::_log(const QString& event, const QString& code, const QString& why) const {
  // A repeat finds the entry of its first reading and is logged under that account. A code refused
  // because the line is full was never taken, so the account signed in now is used.
  const auto taken = _taken.constFind(code);
  std::optional<DataOwner> owner;
  if (taken != _taken.constEnd()) {
    owner = taken->owner;
  } else if (const std::optional<DataOwners> owners = installedDataOwners()) {
    owner = owners->signedIn;
  }
  _logFor(owner, _gameId, event, code, why);
}

// Static, with the owner and game passed in, so that _run can still write its line after the road
// has been deleted. Game 7, code AB12 and reason "read twice" give "gameId=7 code=AB12: read
// twice".
void QrScanPath::_logFor(const std::optional<DataOwner>& owner, qint64 gameId, const QString& event,
                         const QString& code, const QString& why) {
  QString detail = QStringLiteral("gameId=%1 code=%2").arg(gameId).arg(code);
  if (!why.isEmpty()) detail += QStringLiteral(": ") + why;
  // The scanning account's line, whoever is signed in once a wait has ended.
  QrLog::logFor(owner, event, detail);
}

QCoro::Task<QrScanPath::Outcome> QrScanPath::submit(QString code) {
  if (_current) {
    if (_whileBusy == WhileBusy::ignore) co_return Outcome::ignored;
    if (*_current == code || _waiting.contains(code)) {
      _log(QStringLiteral("scan-dropped"), code, QStringLiteral("read twice"));
      co_return Outcome::repeat;
    }
    // The limit counts only the line: with the code on the road, 21 codes can be held at once.
    if (_waiting.size() >= kWaitingLimit) {
      _log(QStringLiteral("scan-dropped"), code, QStringLiteral("too many waiting"));
      if (_steps.message) {
        _steps.message(tr2("Čeká příliš mnoho kódů, kód %1 nebyl přijat. Naskenuj ho znovu "
                           "později.",
                           "Too many codes are waiting; %1 was not taken. Scan it again later.")
                           .arg(code),
                       true);
      }
      co_return Outcome::full;
    }
    _waiting << code;
    // Taken before the log line and the signal, so that the log finds the owner and a page closing
    // from here on finds the ticket.
    _take(code);
    _log(QStringLiteral("scan-waiting"), code);
    emit waitingChanged();
    co_return Outcome::waiting;
  }
  QPointer<QrScanPath> self(this);
  // Set before busyChanged, so a slot that submits another code already meets a busy road.
  _current = code;
  _take(code);
  emit busyChanged(true);
  Outcome first = Outcome::answered;
  bool isFirst = true;
  QString next = code;
  // A step that throws (a sheet that could not be shown) still ends the road's turn: left busy,
  // every later code would wait behind it for good and none would be sent. The codes waiting
  // behind it go to the queue, and the page says which.
  auto freeRoad = qScopeGuard([this, self] {
    // After the page has gone there is nothing left to reset, and the members must not be touched.
    if (!self) return;
    _current.reset();
    _taken.clear();
    _waiting.clear();
    emit waitingChanged();
    emit busyChanged(false);
  });
  try {
    // With A on the road and B and C in line, this runs A, B, C in that order, yet the caller that
    // brought A gets A's outcome, kept in first.
    while (true) {
      const Outcome outcome = co_await _run(next);
      if (!self) co_return outcome;
      _taken.remove(next);
      if (isFirst) first = outcome;
      isFirst = false;
      // _current still holds the finished code here. In waitInLine mode a different code submitted
      // from within done therefore joins the line, and the check below picks it up.
      if (_steps.done) _steps.done(next, outcome);
      if (!self) co_return first;
      if (_waiting.isEmpty()) break;
      next = _waiting.takeFirst();
      _current = next;
      emit waitingChanged();
      if (!self) co_return first;
    }
  } catch (const std::exception&) {
    // _run turns failures of scan and offline into outcomes; a throw from the sheet, the message
    // or done ends up here. The waiting codes must be handed over before the rethrow, because
    // freeRoad clears _waiting and _taken while unwinding.
    if (self) {
      _log(QStringLiteral("scan-step-error"), next, describeError(std::current_exception()));
      _leaveWaiting(QStringLiteral("a step before it failed"));
    }
    throw;
  }
  // On the normal way out the line is already empty, so only _current and the busy signal remain
  // to be settled.
  freeRoad.dismiss();
  _current.reset();
  emit busyChanged(false);
  co_return first;
}

QCoro::Task<QrScanPath::Outcome> QrScanPath::_run(QString code) {
  QPointer<QrScanPath> self(this);
  // Copies: a step's function must not go while its call is suspended, and the page (with this
  // road) may go while the network hangs; the code's ticket is the holder's.
  const auto scan = _steps.scan;
  const auto offline = _steps.offline;
  const auto showResult = _steps.showResult;
  const auto message = _steps.message;
  const QPointer<QrGamesProvider> holder = _steps.holder;
  const Taken taken = _taken.value(code);
  const qint64 gameId = _gameId;
  // Gives the ticket back on every way out, exceptions included. It holds its own copies and so
  // works without the road.
  auto release = qScopeGuard([holder, taken] {
    if (holder && taken.ticket) holder->releaseScan(taken.ticket);
  });
  const auto queuedByHolder = [holder, taken] {
    return holder && taken.ticket && holder->isScanQueued(taken.ticket);
  };
  _sending = true;
  emit sendingChanged(true);
  std::optional<QrScanResult> result;
  std::exception_ptr failure;
  // A thrown error is kept instead of passed on: it and an empty result both mean "no answer" and
  // lead to the same offline handling.
  try {
    if (scan) result = co_await scan(code);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // Answered after the page queued it: the queue's copy goes, or the server would get it twice.
  if (result && holder && taken.ticket) holder->scanAnswered(taken.ticket);
  // The page closed during the send: no sheet, message or signal is possible, and the offline step
  // is not run. Whether the code counts as queued depends on what the holder did with its ticket.
  if (!self) {
    if (failure) {
      _logFor(taken.owner, gameId, QStringLiteral("scan-online-error"), code,
              describeError(failure));
    }
    if (result) co_return Outcome::answered;
    co_return queuedByHolder() ? Outcome::queued : Outcome::failed;
  }
  _sending = false;
  emit sendingChanged(false);
  // A slot of sendingChanged may have deleted the road.
  if (!self) co_return Outcome::failed;
  if (result) {
    if (showResult) co_await showResult(*result);
    co_return Outcome::answered;
  }
  if (failure) _log(QStringLiteral("scan-online-error"), code, describeError(failure));
  // Queued by an exit while it hung: once is enough.
  if (queuedByHolder()) {
    if (message) message(queuedText(), true);
    co_return Outcome::queued;
  }
  // Without an answer: the offline step, still on the road, so a second Enter cannot run it again.
  std::optional<std::chrono::milliseconds> difference;
  try {
    if (offline) difference = co_await offline(code);
  } catch (const std::exception&) {
    // The text is taken and logged before the check for the road, so a scan that could not be
    // stored leaves its line even when the page has closed.
    const QString why = describeError(std::current_exception());
    _logFor(taken.owner, gameId, QStringLiteral("scan-enqueue-error"), code, why);
    if (!self) co_return Outcome::failed;
    if (message) {
      message(
          tr2("Sken %1 se nepodařilo uložit: ", "The scan %1 could not be saved: ").arg(code) + why,
          true);
    }
    co_return Outcome::failed;
  }
  // The offline step has finished either way; without the page only its message is left out. A
  // difference means the clock check refused the scan, none means it was queued.
  if (!self) co_return difference ? Outcome::clockRefused : Outcome::queued;
  if (!difference) {
    if (message) message(queuedText(), true);
    co_return Outcome::queued;
  }
  if (message) message(clockText(*difference), false);
  co_return Outcome::clockRefused;
}
