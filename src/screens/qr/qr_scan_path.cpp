#include "screens/qr/qr_scan_path.h"

#include <QPointer>
#include <QScopeGuard>
#include <cstdlib>
#include <exception>

#include "l10n/app_localizations.h"
#include "services/diagnostics/file_log.h"
#include "utils/error_utils.h"

QrScanPath::QrScanPath(qint64 gameId, WhileBusy whileBusy, Steps steps, QObject* parent)
    : QObject(parent), _gameId(gameId), _whileBusy(whileBusy), _steps(std::move(steps)) {}

QString QrScanPath::waitingText(const QStringList& codes) {
  return tr2("Čeká na předchozí sken: ", "Waiting for the previous scan: ") +
         codes.join(QStringLiteral(", "));
}

QString QrScanPath::queuedText() {
  return tr2("Sken uložen offline, synchronizuje se po připojení",
             "Scan saved offline, will sync when connected");
}

QString QrScanPath::clockText(std::chrono::milliseconds difference) {
  const qint64 minutes = std::llabs(static_cast<long long>(difference.count())) / 60000;
  return tr2("Čas tvého telefonu se liší od serveru o %1 minut.\n\nV řetězové stopované to "
             "nelze povolit — uprav si čas v nastavení zařízení a zkus znovu.",
             "Your phone's clock differs from the server by %1 minutes.\n\nThis is not allowed "
             "in chain mode — adjust your device time in settings and try again.")
      .arg(minutes);
}

void QrScanPath::_log(const QString& event, const QString& code, const QString& why) const {
  QString detail = QStringLiteral("gameId=%1 code=%2").arg(_gameId).arg(code);
  if (!why.isEmpty()) detail += QStringLiteral(": ") + why;
  QrLog::log(event, detail);
}

QCoro::Task<QrScanPath::Outcome> QrScanPath::submit(QString code) {
  if (_current) {
    if (_whileBusy == WhileBusy::ignore) co_return Outcome::ignored;
    if (*_current == code || _waiting.contains(code)) {
      _log(QStringLiteral("scan-dropped"), code, QStringLiteral("read twice"));
      co_return Outcome::repeat;
    }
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
    _log(QStringLiteral("scan-waiting"), code);
    emit waitingChanged();
    co_return Outcome::waiting;
  }
  QPointer<QrScanPath> self(this);
  _current = code;
  emit busyChanged(true);
  Outcome first = Outcome::answered;
  bool isFirst = true;
  QString next = code;
  // A step that throws (a sheet that could not be shown) still ends the road's turn: left busy,
  // every later code would wait behind it for good and none would be sent.
  auto freeRoad = qScopeGuard([this, self] {
    if (!self) return;
    _current.reset();
    _waiting.clear();
    emit waitingChanged();
    emit busyChanged(false);
  });
  while (true) {
    const Outcome outcome = co_await _run(next);
    if (!self) co_return outcome;
    if (isFirst) first = outcome;
    isFirst = false;
    if (_steps.done) _steps.done(next, outcome);
    if (!self) co_return first;
    if (_waiting.isEmpty()) break;
    next = _waiting.takeFirst();
    _current = next;
    emit waitingChanged();
    if (!self) co_return first;
  }
  freeRoad.dismiss();
  _current.reset();
  emit busyChanged(false);
  co_return first;
}

QCoro::Task<QrScanPath::Outcome> QrScanPath::_run(QString code) {
  QPointer<QrScanPath> self(this);
  // Copies: a step's function must not go while its call is suspended.
  const auto scan = _steps.scan;
  const auto offline = _steps.offline;
  const auto showResult = _steps.showResult;
  const auto message = _steps.message;
  _sending = true;
  emit sendingChanged(true);
  std::optional<QrScanResult> result;
  std::exception_ptr failure;
  try {
    if (scan) result = co_await scan(code);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self) co_return Outcome::failed;
  _sending = false;
  emit sendingChanged(false);
  if (!self) co_return Outcome::failed;
  if (result) {
    if (showResult) co_await showResult(*result);
    co_return Outcome::answered;
  }
  if (failure) _log(QStringLiteral("scan-online-error"), code, describeError(failure));
  // Without an answer: the offline step, still on the road, so a second Enter cannot run it again.
  std::optional<std::chrono::milliseconds> difference;
  try {
    if (offline) difference = co_await offline(code);
  } catch (const std::exception&) {
    const QString why = describeError(std::current_exception());
    if (!self) co_return Outcome::failed;
    _log(QStringLiteral("scan-enqueue-error"), code, why);
    if (message) {
      message(tr2("Sken se nepodařilo uložit: ", "The scan could not be saved: ") + why, true);
    }
    co_return Outcome::failed;
  }
  if (!self) co_return Outcome::failed;
  if (!difference) {
    if (message) message(queuedText(), true);
    co_return Outcome::queued;
  }
  if (message) message(clockText(*difference), false);
  co_return Outcome::clockRefused;
}
